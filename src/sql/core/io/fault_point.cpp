#include "sql/core/io/fault_point.hpp"

#include <signal.h>

#include <atomic>

namespace quorl::core {

namespace {

struct Armed {
  std::atomic<bool> on{false};
  std::string name;
  FaultAction action = FaultAction::Kill;
  std::function<void()> act;  // when set, run at every pass instead of the action
  std::atomic<int> skip{0};
};

Armed& armed() {
  static Armed* a = new Armed();  // never destroyed: a place may be passed while the process exits
  return *a;
}

}  // namespace

void arm_fault_point(std::string name, FaultAction action, int after) {
  Armed& a = armed();
  a.on.store(false);
  a.name = std::move(name);
  a.action = action;
  a.act = nullptr;
  a.skip.store(after);
  a.on.store(true, std::memory_order_release);
}

void arm_fault_point(std::string name, std::function<void()> act) {
  Armed& a = armed();
  a.on.store(false);
  a.name = std::move(name);
  a.act = std::move(act);
  a.skip.store(0);
  a.on.store(true, std::memory_order_release);
}

void disarm_fault_point() { armed().on.store(false); }

void fault_point(std::string_view name) {
  Armed& a = armed();
  if (!a.on.load(std::memory_order_acquire) || a.name != name) return;
  if (a.act) {
    a.act();
    return;
  }
  if (a.skip.fetch_sub(1) > 0) return;
  // Once: a process stopped here and continued goes on past this place the next times.
  a.on.store(false);
  ::raise(a.action == FaultAction::Kill ? SIGKILL : SIGSTOP);
}

}  // namespace quorl::core
