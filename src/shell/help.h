#pragma once

#include <QString>
#include <map>

#include "kit/gui/help.h"

// The program's help index (kit/gui/help.h): the place in the help that F1
// opens over each screen whose code gives it no topic of its own, and, where
// one topic's page serves several screens, each screen's section of it. A
// screen opened from one of these, and not named here, has the help of the
// screen below it.
namespace shell {

const std::map<QString, kit::gui::HelpPlace>& helpTopics();

// Gives the index to the kit and makes F1 work in every window.
void registerHelpTopics();

}  // namespace shell
