#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "kit/gui/camera.h"

namespace testsupport {

// A camera that shows and takes one fixed picture (a 64 x 48 orange frame).
class FakeCamera : public kit::gui::Camera {
 public:
  static QImage picture() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(255, 128, 0));
    return image;
  }
  bool start() override {
    active_ = true;
    ++starts;
    return true;
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }
  QWidget* createView(QWidget* parent) override {
    auto* view = new QLabel(parent);
    view->setPixmap(QPixmap::fromImage(picture()));
    return view;
  }
  void capture(std::function<void(const QImage&)> done) override { done(active_ ? picture() : QImage()); }

  int starts = 0;

 private:
  bool active_ = false;
};

// While it lives, every camera the program opens is a fake one (or none).
class FakeCameras {
 public:
  explicit FakeCameras(bool present = true) {
    kit::gui::setCameraFactory([present]() -> std::unique_ptr<kit::gui::Camera> {
      if (!present) return nullptr;
      return std::make_unique<FakeCamera>();
    });
  }
  ~FakeCameras() { kit::gui::setCameraFactory({}); }
  FakeCameras(const FakeCameras&) = delete;
  FakeCameras& operator=(const FakeCameras&) = delete;
};

}  // namespace testsupport
