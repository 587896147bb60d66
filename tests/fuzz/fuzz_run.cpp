/*
 * Steps SQL statements on a connection to their end and turns each outcome into an Answer, where
 * an error is recorded as data. A script is split into pieces, and its statements run one after
 * another through the same path as a single one. While a statement runs, a background thread
 * shared by the whole process holds a pointer to its program state and asks it to stop once its
 * time is up. That thread tracks one statement at a time, so runs must not overlap.
 */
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
  // Once this returns, the thread can no longer touch the state, because it reads and uses the
  // pointer under the same mutex.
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
  // Declared last so that the mutex, pointer and deadline are initialised before the thread starts
  // using them.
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

Answer run_statement(Connection& connection, std::string_view sql, bool keep_rows) {
  Answer answer;
  auto prepared = connection.query(sql);
  if (!prepared.ok()) {
    answer.error = prepared.error();
    return answer;
  }
  if (!*prepared) {
    answer.complete = true;
    return answer;
  }
  Statement& s = **prepared;
  // Declared after `prepared`, so on every return the watch ends before the statement is
  // destroyed.
  Watched watched(s.state());
  std::size_t rows = 0;
  for (;;) {
    auto step = s.step();
    if (!step.ok()) {
      answer.error = step.error();
      return answer;
    }
    switch (*step) {
      case StepResult::Row: {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < s.column_count(); ++i) {
          const core::Value& v = s.row_value(i);
          if (!keep_rows) {
            (void)v.kind();
            continue;
          }
          // Integer 42 gives "142" and text 42 gives "342", so values that print alike still
          // differ by kind.
          std::string& text = row.emplace_back(1, static_cast<char>('0' + static_cast<int>(v.kind())));
          v.fmt_display(text);
        }
        if (keep_rows) answer.rows.push_back(std::move(row));
        // The 5000th row ends the run with `complete` false, even if no row would have followed.
        if (++rows >= kMaxRows) return answer;
        break;
      }
      case StepResult::IO:
        if (auto io = s.run_once(); !io.ok()) {
          answer.error = io.error();
          return answer;
        }
        break;
      case StepResult::Done: answer.complete = true; return answer;
      default: return answer;
    }
  }
}

void run_script(Connection& connection, std::string_view sql,
                const std::function<void(std::string_view, const Answer&)>& check) {
  for (const shell::ScriptPiece& piece : shell::split_statements(sql)) {
    if (piece.kind != shell::ScriptPiece::Kind::Statement) continue;
    const Answer answer = run_statement(connection, piece.text);
    if (check) check(piece.text, answer);
  }
}

std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // An inner quote is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace quorl::fuzz
