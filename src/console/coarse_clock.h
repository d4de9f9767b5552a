// A steady clock read at a few nanoseconds a time, to a few milliseconds:
// the screen asks it after every print, to bound how often it refreshes.
// A test gives the screen a clock of its own instead, which moves only when
// the test moves it.
#pragma once

#include <time.h>

#include <chrono>

namespace mirnovet {

struct CoarseClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<CoarseClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
  }
};

// A source of the time other than CoarseClock, for a screen that must not
// depend on how fast the machine is (tests).
class RefreshClock {
 public:
  virtual ~RefreshClock() = default;
  virtual CoarseClock::time_point Now() = 0;
};

}  // namespace mirnovet
