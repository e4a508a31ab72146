#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

// Elapsed time and timers. All timing of the program (inactivity, keep-alive,
// self-closing boxes) reads this monotonic clock, never the wall clock, so it
// holds across midnight and tests can put a clock of their own in its place.
namespace kit::gui {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed start; never goes back.
  virtual qint64 elapsedMs() const = 0;
  // A clock that moves only when told also drives the timers: they fire when
  // it calls clockMoved(), not by the system's timer service.
  virtual bool drivesTimers() const { return false; }
};

// nullptr puts the system's monotonic clock back.
void setClock(Clock* clock);
Clock& clock();
inline qint64 now() { return clock().elapsedMs(); }

// Called by a timer-driving clock after its time moved: due timers fire, each
// as many times as its interval fits into the step.
void clockMoved();

// A window timer: delivered by whatever event loop runs, owned by a window
// (or any object) and gone with it.
class Timer : public QObject {
  Q_OBJECT
 public:
  Timer(QObject* owner, int intervalMs, std::function<void()> action, bool singleShot = false);
  ~Timer() override;

  void start();
  void stop();
  bool isActive() const { return active_; }
  int interval() const { return interval_; }
  void setInterval(int ms);

 private:
  friend void clockMoved();
  void fire();

  int interval_;
  bool singleShot_;
  bool active_ = false;
  bool driven_ = false;   // by a hand-moved clock
  qint64 due_ = 0;
  std::function<void()> action_;
  QTimer timer_;
};

}  // namespace kit::gui
