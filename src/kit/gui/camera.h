#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

class QWidget;

namespace kit::gui {

// A webcam: started and stopped, with a live view and still pictures.
class Camera {
 public:
  virtual ~Camera() = default;
  // Connects the device; false when it cannot be used.
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  // The live view, owned by `parent`.
  virtual QWidget* createView(QWidget* parent) = 0;
  // Takes a still picture; `done` receives it (a null image when it failed).
  virtual void capture(std::function<void(const QImage&)> done) = 0;
};

using CameraFactory = std::function<std::unique_ptr<Camera>()>;

// The computer's default camera; null when it has none.
std::unique_ptr<Camera> openCamera();
// Replaces where cameras come from (tests); an empty factory puts the device back.
void setCameraFactory(CameraFactory factory);

}  // namespace kit::gui
