#include "fuzz_run.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sql/core/api/statement.hpp"
#include "statement_splitter.hpp"

namespace quorl::fuzz {

namespace {

constexpr std::size_t kMaxRows = 5000;
constexpr auto kStatementTime = std::chrono::seconds(1);

// One thread for the process that interrupts the statement running past its time.
class Watchdog {
 public:
  Watchdog() : thread_([this] { watch(); }) { thread_.detach(); }

  void start(core::vdbe::ProgramState* state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    deadline_ = std::chrono::steady_clock::now() + kStatementTime;
  }
  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = nullptr;
  }

 private:
  void watch() {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::lock_guard<std::mutex> lock(mutex_);
      if (state_ && std::chrono::steady_clock::now() > deadline_) state_->interrupt_requested.store(true);
    }
  }

  std::mutex mutex_;
  core::vdbe::ProgramState* state_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

Watchdog& watchdog() {
  static Watchdog* w = new Watchdog();  // never destroyed: its thread runs until the process ends
  return *w;
}

struct Watched {
  explicit Watched(core::vdbe::ProgramState& s) { watchdog().start(&s); }
  ~Watched() { watchdog().stop(); }
};

}  // namespace

void run_statement(Connection& connection, std::string_view sql) {
  auto prepared = connection.query(sql);
  if (!prepared.ok() || !*prepared) return;
  Statement& s = **prepared;
  Watched watched(s.state());
  std::size_t rows = 0;
  for (;;) {
    auto step = s.step();
    if (!step.ok()) return;
    switch (*step) {
      case StepResult::Row:
        for (std::size_t i = 0; i < s.column_count(); ++i) (void)s.row_value(i).kind();
        if (++rows >= kMaxRows) return;
        break;
      case StepResult::IO:
        if (!s.run_once().ok()) return;
        break;
      default: return;
    }
  }
}

void run_script(Connection& connection, std::string_view sql) {
  for (const shell::ScriptPiece& piece : shell::split_statements(sql)) {
    if (piece.kind == shell::ScriptPiece::Kind::Statement) run_statement(connection, piece.text);
  }
}

}  // namespace quorl::fuzz
