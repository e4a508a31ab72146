#pragma once

#include <QString>
#include <map>

// The program's help index: the help topic that F1 opens over each screen
// whose code gives it none of its own (kit/gui/help.h). A screen opened from
// one of these, and not named here, has the topic of the screen below it.
namespace shell {

const std::map<QString, int>& helpTopics();

// Gives the index to the kit and makes F1 work in every window.
void registerHelpTopics();

}  // namespace shell
