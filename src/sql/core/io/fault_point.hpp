// Named places in commit, checkpoint, log restart and open where a test can make this process stop or end
// at once, as a kill or a power cut would end it there, or hold the thread that passes one: the tests of
// processes that share a database file arm one in a child process and check how the others carry on.
// Nothing is armed in normal use, and an unarmed place costs one relaxed load.
// Thread-safety: arm before the threads that may pass the place start; passing it is safe anywhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorl::core {

enum class FaultAction {
  Kill,  // the process ends at once (SIGKILL): no close, no unlock, nothing flushed
  Stop,  // the process stops (SIGSTOP) until it is continued or killed
};

// Arms the place `name`: the next process that passes it (this one, or a child made by fork after this
// call) acts. `after` passes go by first.
void arm_fault_point(std::string name, FaultAction action, int after = 0);
// Arms the place `name` with `act`, which every thread that passes it runs there (in this process, and in a
// child made by fork after this call) until it is disarmed: a test holds a thread at the place, or learns
// that one is there. requires: `act` outlives the arming.
void arm_fault_point(std::string name, std::function<void()> act);
void disarm_fault_point();
// The place `name`: acts when it is the armed one.
void fault_point(std::string_view name);

}  // namespace quorl::core
