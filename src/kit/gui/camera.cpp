/*
 * Opens a webcam behind the Camera interface. By default this is a DeviceCamera that wires a
 * QCamera and a QImageCapture into one capture session. When a factory has been set, it is
 * whatever that factory makes.
 */
#include "kit/gui/camera.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoWidget>

namespace kit::gui {

namespace {

class DeviceCamera : public Camera {
 public:
  explicit DeviceCamera(const QCameraDevice& device) : camera_(device) {
    session_.setCamera(&camera_);
    session_.setImageCapture(&capture_);
    QObject::connect(&capture_, &QImageCapture::imageCaptured, &capture_, [this](int, const QImage& image) {
      // done_ is taken out before it is called, so a picture or an error reaches each callback
      // once, and a later signal finds nothing to call.
      if (auto done = std::exchange(done_, {})) done(image);
    });
    QObject::connect(&capture_, &QImageCapture::errorOccurred, &capture_, [this](int, QImageCapture::Error, const QString&) {
      if (auto done = std::exchange(done_, {})) done(QImage());
    });
  }
  bool start() override {
    camera_.start();
    return camera_.error() == QCamera::NoError;
  }
  void stop() override { camera_.stop(); }
  bool isActive() const override { return camera_.isActive(); }
  QWidget* createView(QWidget* parent) override {
    auto* view = new QVideoWidget(parent);
    view->setAspectRatioMode(Qt::KeepAspectRatio);
    // Each new view replaces the session's previous video output.
    session_.setVideoOutput(view);
    return view;
  }
  void capture(std::function<void(const QImage&)> done) override {
    if (!capture_.isReadyForCapture()) {
      // When capture is not ready, nothing is captured: the callback gets a null image at once,
      // before capture returns.
      done(QImage());
      return;
    }
    done_ = std::move(done);
    capture_.capture();
  }

 private:
  QCamera camera_;
  QImageCapture capture_;
  QMediaCaptureSession session_;
  std::function<void(const QImage&)> done_;
};

CameraFactory& factory() {
  static CameraFactory f;
  return f;
}

}  // namespace

std::unique_ptr<Camera> openCamera() {
  // A set factory is used instead of the device even when it returns null.
  if (factory()) return factory()();
  const QCameraDevice device = QMediaDevices::defaultVideoInput();
  if (device.isNull()) return nullptr;
  return std::make_unique<DeviceCamera>(device);
}

void setCameraFactory(CameraFactory f) { factory() = std::move(f); }

}  // namespace kit::gui
