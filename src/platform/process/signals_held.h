// Holds back a set of signals while it lives, for work that a signal must
// not cut in two; one that comes meanwhile is taken as soon as it ends.
#pragma once

#include <signal.h>

#include <initializer_list>
#include <span>

namespace mirnovet {

class SignalsHeld {
 public:
  explicit SignalsHeld(std::span<const int> signals, std::initializer_list<int> more = {}) {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : signals) sigaddset(&held, signal);
    for (const int signal : more) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  explicit SignalsHeld(std::initializer_list<int> signals)
      : SignalsHeld(std::span<const int>(signals.begin(), signals.size())) {}
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // The signals that were held back already before.
  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t previous_;
};

}  // namespace mirnovet
