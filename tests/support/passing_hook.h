#pragma once
// A user hook that stands in for the one installed before it while it
// lives, and hands that one every box, dialog and window it does not take
// itself: a test's own answers laid over the fault helper's user.
#include "kit/gui/hook.h"

namespace testsupport {

class PassingHook : public kit::gui::UserHook {
 public:
  PassingHook() : previous_(kit::gui::userHook()) { kit::gui::setUserHook(this); }
  ~PassingHook() override { kit::gui::setUserHook(previous_); }
  PassingHook(const PassingHook&) = delete;
  PassingHook& operator=(const PassingHook&) = delete;

  void boxOpened(const kit::gui::BoxEvent& event) override {
    if (previous_) previous_->boxOpened(event);
  }
  void dialogOpened(kit::gui::Dialog& dialog) override {
    if (previous_) previous_->dialogOpened(dialog);
  }
  void windowOpened(kit::gui::Window& window) override {
    if (previous_) previous_->windowOpened(window);
  }
  void fileDialogOpened(QFileDialog& dialog) override {
    if (previous_) previous_->fileDialogOpened(dialog);
  }

 private:
  kit::gui::UserHook* previous_;
};

}  // namespace testsupport
