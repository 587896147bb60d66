// PeerWait: how a process waits out a moment of another process in the state of a database file they
// share: a commit being published, the log being restarted. Such a moment lasts microseconds, unless that
// process was stopped inside it (SIGSTOP, a debugger, a frozen container): it is not dead, so nothing of it
// can be taken over, and it may go on at any time. The waiter yields a few times, then sleeps, each sleep
// twice the one before up to kLongestSleep, so that a stopped process costs it next to no processor time
// and one that goes on (or ends, and is taken over) is seen within one such sleep. Past its limit the wait
// is over, and the caller answers busy.
// Thread-safety: one object per wait, used by one thread.
#pragma once

#include <chrono>

namespace quorl::core {

class PeerWait {
 public:
  // How long a process waits for another that is in the middle of a publication before it answers busy.
  static constexpr std::chrono::milliseconds kLimit{2000};
  static constexpr std::chrono::microseconds kLongestSleep{2000};

  explicit PeerWait(std::chrono::steady_clock::duration limit = kLimit);

  // Whether the limit has passed.
  bool expired() const;
  // Waits a little before the next look: a yield at first, then a sleep.
  void pause();

 private:
  static constexpr int kYields = 16;
  static constexpr std::chrono::microseconds kFirstSleep{20};

  std::chrono::steady_clock::time_point deadline_;
  int pauses_ = 0;
  std::chrono::microseconds sleep_ = kFirstSleep;
};

}  // namespace quorl::core
