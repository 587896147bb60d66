// Child processes of the engine API tests: a body run in a process of its own, how it ended, the pipes
// that carry signals and numbers between them, and statements retried while the database is busy.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl::testing {

// A connection to the database file at `path`, opened by this process.
inline std::shared_ptr<Connection> open_connection(const std::string& path) {
  return connect(Database::open_file(std::make_shared<core::FileIo>(), path));
}

// Runs `body` in a child process, which ends with its result (0: success) without running anything of
// the parent's at exit.
inline pid_t spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int status = 1;
    try {
      status = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    std::fflush(nullptr);
    ::_exit(status);
  }
  return pid;
}

// The child's exit status, or 128 plus the number of the signal that ended it.
inline int exit_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The state of a child: stopped by a signal, ended (with its status), or still running.
enum class ChildState { Running, Stopped, Ended };
inline ChildState child_state(pid_t pid, int* status = nullptr) {
  int st = 0;
  const pid_t r = ::waitpid(pid, &st, WNOHANG | WUNTRACED);
  if (r == 0) return ChildState::Running;
  if (WIFSTOPPED(st)) return ChildState::Stopped;
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return ChildState::Ended;
}

// Waits up to ten seconds for the child to stop (at a fault place it passed) or end.
inline ChildState stopped_or_ended(pid_t pid, int* status = nullptr) {
  ChildState state = ChildState::Running;
  for (int i = 0; i < 20000 && state == ChildState::Running; ++i) {
    state = child_state(pid, status);
    if (state == ChildState::Running) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return state;
}

// Whether the child ends within `seconds` (its status in `status`); a child that does not is killed (and
// left to a ChildrenReaper).
inline bool ends_within(pid_t pid, int seconds, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (child_state(pid, &status) == ChildState::Ended) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  return false;
}

// A pipe between processes: one-byte signals, or numbers of which the reader takes what has arrived.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void send() const { (void)!::write(fds[1], "x", 1); }
  // Whether something was sent that nobody has read yet (left there to be read).
  bool sent() const {
    struct pollfd ready {fds[0], POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1;
  }
  void wait() const {
    char b;
    (void)!::read(fds[0], &b, 1);
  }
  void send_number(std::int64_t n) const { (void)!::write(fds[1], &n, sizeof n); }
  // The next number sent, waiting up to 30 seconds for it (-1 when none came).
  std::int64_t wait_number() const {
    struct pollfd ready {fds[0], POLLIN, 0};
    std::int64_t n = -1;
    if (::poll(&ready, 1, 30000) != 1) return -1;
    return ::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n) ? n : -1;
  }
  // Every number sent so far that nobody has read, without waiting for more.
  std::vector<std::int64_t> numbers() const {
    const int flags = ::fcntl(fds[0], F_GETFL);
    ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
    std::vector<std::int64_t> out;
    std::int64_t n = 0;
    while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) out.push_back(n);
    ::fcntl(fds[0], F_SETFL, flags);
    return out;
  }
};

// Kills and reaps, when a test ends, the children it started that are still there (a test that fails
// half way leaves them waiting on a pipe otherwise).
struct ChildrenReaper {
  std::vector<pid_t> pids;
  pid_t add(pid_t pid) {
    pids.push_back(pid);
    return pid;
  }
  ~ChildrenReaper() {
    for (pid_t pid : pids) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) != 0) continue;  // reaped already, or ended just now
      ::kill(pid, SIGKILL);
      (void)::waitpid(pid, &status, 0);
    }
  }
};

// The name of a test case after the fault place it arms: "index.publishing" gives "index_publishing".
inline std::string place_test_name(std::string place) {
  for (char& ch : place) {
    if (ch == '.') ch = '_';
  }
  return place;
}

inline int failed(int status, const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return status;
}

// A process that holds the write lock of the database at `path` (BEGIN IMMEDIATE) from its construction
// until release(), then runs `then` in that transaction and commits; release() answers its exit status
// (at every call).
struct WriteLockHolder {
  Pipe held, go;
  pid_t pid = -1;
  int status = -1;
  WriteLockHolder(const std::string& path, const std::vector<std::string>& then) {
    pid = spawn([this, &path, &then] {
      auto c = open_connection(path);
      if (query_text(*c, "BEGIN IMMEDIATE") != "") return 2;
      held.send();
      go.wait();
      for (const std::string& sql : then) {
        if (const std::string r = query_text(*c, sql); !r.empty()) return failed(3, sql + ": " + r);
      }
      return query_text(*c, "COMMIT").empty() ? 0 : 4;
    });
    held.wait();
  }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;
  ~WriteLockHolder() { (void)release(); }
  int release() {
    if (pid > 0) {
      go.send();
      status = exit_status(pid);
      pid = -1;
    }
    return status;
  }
};

// Runs `sql` until it is not refused as busy; false when it fails otherwise.
inline bool run_retrying(Connection& c, const std::string& sql, std::string* out = nullptr) {
  for (int attempt = 0; attempt < 100000; ++attempt) {
    std::string r = query_text(c, sql);
    if (r == testing::busy_text()) {
      if (!c.auto_commit) (void)query_text(c, "ROLLBACK");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    if (out) *out = r;
    if (r.rfind("error: ", 0) == 0) {
      std::fprintf(stderr, "%s: %s\n", sql.c_str(), r.c_str());
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace quorl::testing
