#include "kit/gui/clock.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace kit::gui {
namespace {

class SystemClock : public Clock {
 public:
  SystemClock() { timer_.start(); }
  qint64 elapsedMs() const override { return timer_.elapsed(); }

 private:
  QElapsedTimer timer_;
};

Clock& systemClock() {
  static SystemClock system;
  return system;
}

Clock*& current() {
  static Clock* clock = &systemClock();
  return clock;
}

std::vector<QPointer<Timer>>& drivenTimers() {
  static std::vector<QPointer<Timer>> timers;
  return timers;
}

}  // namespace

void setClock(Clock* clock) { current() = clock ? clock : &systemClock(); }
Clock& clock() { return *current(); }

void clockMoved() {
  const qint64 t = clock().elapsedMs();
  // A timer action may open a dialog whose timers join the list, or close
  // one whose timers leave it: work on a snapshot and re-check each entry.
  bool fired = true;
  while (fired) {
    fired = false;
    auto timers = drivenTimers();
    for (auto& p : timers) {
      Timer* timer = p.data();
      if (!timer || !timer->active_ || !timer->driven_ || timer->due_ > t) continue;
      timer->due_ += std::max(1, timer->interval_);
      timer->fire();
      fired = true;
    }
  }
}

Timer::Timer(QObject* owner, int intervalMs, std::function<void()> action, bool singleShot)
    : QObject(owner), interval_(intervalMs), singleShot_(singleShot), action_(std::move(action)) {
  timer_.setSingleShot(singleShot);
  connect(&timer_, &QTimer::timeout, this, &Timer::fire);
}

Timer::~Timer() {
  auto& timers = drivenTimers();
  std::erase_if(timers, [this](const QPointer<Timer>& p) { return p.isNull() || p.data() == this; });
}

void Timer::start() {
  active_ = true;
  driven_ = clock().drivesTimers();
  if (driven_) {
    timer_.stop();
    due_ = clock().elapsedMs() + interval_;
    auto& timers = drivenTimers();
    if (std::none_of(timers.begin(), timers.end(), [this](const QPointer<Timer>& p) { return p == this; }))
      timers.emplace_back(this);
  } else {
    timer_.start(interval_);
  }
}

void Timer::stop() {
  active_ = false;
  timer_.stop();
}

void Timer::setInterval(int ms) {
  interval_ = ms;
  if (active_) start();
}

void Timer::fire() {
  if (!active_) return;
  if (singleShot_) stop();
  // The action may close the window that owns this timer; copy it first.
  auto action = action_;
  if (action) action();
}

}  // namespace kit::gui
