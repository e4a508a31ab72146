#pragma once
// Closes every box at once and keeps what it said: the saves of a loop
// fail now and then, each with its box; no dialog is to open.
#include <QMessageBox>
#include <QString>
#include <gtest/gtest.h>

#include <vector>

#include "kit/gui/hook.h"

namespace testsupport {

class BoxCloser : public kit::gui::UserHook {
 public:
  BoxCloser() : previous_(kit::gui::userHook()) { kit::gui::setUserHook(this); }
  ~BoxCloser() override { kit::gui::setUserHook(previous_); }
  void boxOpened(const kit::gui::BoxEvent& event) override {
    texts.push_back(event.text);
    if (auto* box = qobject_cast<QMessageBox*>(event.box)) box->done(QMessageBox::Ok);
  }
  void dialogOpened(kit::gui::Dialog&) override { ADD_FAILURE() << "no dialog opens here"; }
  void windowOpened(kit::gui::Window&) override {}
  void fileDialogOpened(QFileDialog&) override {}
  std::vector<QString> texts;

 private:
  kit::gui::UserHook* previous_;
};

}  // namespace testsupport
