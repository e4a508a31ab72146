#pragma once

#include <QString>
#include <map>

class QWidget;

// Help: the help window and the help key. F1 opens the help of the window in
// front: the topic a dialog was given (the one its right click or its help
// button opens), else the topic the program's index gives its screen, else
// the help of the window under it. Where one topic's page serves several
// screens, the index also names each screen's section of the page, and the
// page opens there.
namespace kit::gui {

// A place in the help: a topic's page, at one of its sections (an anchor
// of the page, <a name="...">) or, without one, at its top.
struct HelpPlace {
  int topic = -1;
  QString section;

  HelpPlace() = default;
  HelpPlace(int topic, QString section = QString()) : topic(topic), section(std::move(section)) {}
  bool operator==(const HelpPlace&) const = default;
};

// The program's index of screens: a screen's name (its dialog's resource
// name, a window's object name, or the name setScreenName() gave it) to its
// place in the help. For a dialog that has a topic of its own, an entry of
// the same topic gives the section.
void setScreenTopics(std::map<QString, HelpPlace> topics);
const std::map<QString, HelpPlace>& screenTopics();

// Names the screen a window is, for the index, where one template serves
// several screens (or one screen in several modes).
void setScreenName(QWidget& window, const QString& name);
QString screenName(const QWidget& window);

// The place F1 opens over the window; topic -1 when neither it nor a window
// under it has one.
HelpPlace screenHelp(const QWidget* window);

// Help topic n: resources/help/<n>.html in the help window at its top.
void showHelp(int topic);
// The text the help window shows for a missing topic.
QString missingTopicText(int topic);
// The help window at the place: the topic's page (resources/help/<n>.html)
// scrolled to the section; a topic that does not exist says so there. The
// window keeps the pages it showed: "Atrás" goes back after a link, and
// "Índice" shows the index of every page.
void showHelp(const HelpPlace& place);
// The help of the screen the window is (F1, a right click, a help button).
void showScreenHelp(const QWidget* window);

// The resource of the help's index page.
QString helpIndexPath();

// Makes F1 work in every window of the program. Dialogs and windows of the
// kit install it as they are made; installing it again does nothing.
void installHelpKey();

}  // namespace kit::gui
