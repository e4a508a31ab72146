#pragma once

#include <QString>
#include <map>

class QWidget;

// The help key. F1 opens the help topic of the window in front: the topic a
// dialog was given (the one its right click or its help button opens), else
// the topic the program's index gives its screen, else the topic of the
// window under it.
namespace kit::gui {

// The program's index of screens: a dialog's resource name, or a window's
// object name, to its help topic.
void setScreenTopics(std::map<QString, int> topics);
const std::map<QString, int>& screenTopics();

// The topic F1 opens over the window; -1 when neither it nor a window under
// it has one.
int screenTopic(const QWidget* window);

// Makes F1 work in every window of the program. Dialogs and windows of the
// kit install it as they are made; installing it again does nothing.
void installHelpKey();

}  // namespace kit::gui
