// A database on a full file system: an open, a commit or a checkpoint that needs room it cannot get fails
// with the I/O error "No space left on device", never with a signal; nothing committed is lost, a failed
// open leaves no file behind, and once there is room again the database goes on as before.
// The file system is a tmpfs of 2 MiB, mounted in a mount namespace of a child process of its own (as
// root, or in a user namespace where the system gives unprivileged users one); where neither can be had,
// those tests are skipped. A back end whose shared memory finds no room stands in for the open on every
// system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../io/named_memory_io.hpp"
#include "api_fixture.hpp"
#include "child_process.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::names_in;
using testing::query_text;

constexpr int kNoFileSystem = 77;  // the child could not mount one: the test is skipped
constexpr const char* kNoSpace = "No space left on device";

std::shared_ptr<Connection> open_connection(const std::string& path) {
  return testing::connect(Database::open_file(std::make_shared<core::FileIo>(), path));
}

bool write_text(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Makes this process's mounts its own (in a user namespace of its own unless it may do so as it is) and
// mounts a tmpfs of 2 MiB at `dir`, which only this process and its children see.
bool mount_small_file_system(const std::string& dir) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    (void)write_text("/proc/self/setgroups", "deny");
    if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return false;
    }
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("quorl_full_disk", dir.c_str(), "tmpfs", 0, "size=2m,mode=0700") == 0;
}

// What the child found wrong, printed when it ends.
struct Findings {
  std::string text;
  void expect(bool holds, const std::string& what) {
    if (!holds) text += what + "\n";
  }
  void expect_eq(const std::string& got, const std::string& wanted, const std::string& what) {
    expect(got == wanted, what + ": got \"" + got + "\", wanted \"" + wanted + "\"");
  }
  void expect_no_space(const std::string& got, const std::string& what) {
    expect(got.rfind("error: I/O error: ", 0) == 0 && got.find(kNoSpace) != std::string::npos,
           what + ": got \"" + got + "\", wanted an I/O error \"" + kNoSpace + "\"");
  }
  int status() const {
    std::fputs(text.c_str(), stderr);
    return text.empty() ? 0 : 1;
  }
};

// Runs `body` in a child process over a 2 MiB file system at `dir`; skips the test when no child may
// mount one. A child ended by a signal fails the test.
void on_small_file_system(const std::string& dir, const std::function<int(Findings&)>& body) {
  const pid_t child = testing::spawn([&] {
    if (!mount_small_file_system(dir)) return kNoFileSystem;
    Findings findings;
    const int status = body(findings);
    return status != 0 ? status : findings.status();
  });
  const int status = testing::exit_status(child);
  if (status == kNoFileSystem) GTEST_SKIP() << "no tmpfs can be mounted here (neither as root nor in a user namespace)";
  EXPECT_EQ(status, 0) << (status > 128 ? "the child ended with signal " + std::to_string(status - 128)
                                        : "the child found what it printed above");
}

// A file that takes every byte left on the file system; its descriptor.
int fill(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<char> block(4096, 'x');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
  }
  return fd;
}

// Gives `bytes` of the filler back to the file system.
bool free_bytes(int filler, off_t bytes) {
  const off_t size = ::lseek(filler, 0, SEEK_END);
  return size >= 0 && ::ftruncate(filler, size > bytes ? size - bytes : 0) == 0;
}

std::string open_error(const std::string& path) {
  auto opened = Database::open_file(std::make_shared<core::FileIo>(), path);
  return opened.ok() ? "" : "error: " + opened.error().to_string();
}

constexpr const char* kRows = "SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY k)";

TEST(FullDisk, AnOpenFailsWithAnIoErrorAndLeavesNoFile) {
  testing::TempDir dir;
  on_small_file_system(dir.path.string(), [&](Findings& f) {
    const std::string path = dir.file("full.db");
    {
      auto c = open_connection(path);
      f.expect_eq(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "", "create");
      f.expect_eq(query_text(*c, "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), "", "insert");
    }
    f.expect(names_in(dir.path) == std::vector<std::string>{"full.db"}, "files beside the closed database");
    const int filler = fill(dir.file("filler"));
    // The first process to open the file makes the log's index, which needs a block the file system lacks:
    // so does a new database.
    f.expect_no_space(open_error(path), "open of the database");
    f.expect_no_space(open_error(dir.file("new.db")), "open of a new database");
    f.expect(names_in(dir.path) == std::vector<std::string>{"filler", "full.db"}, "files after the failed opens");
    f.expect(free_bytes(filler, 256 * 1024), "free 256 KiB");
    auto c = open_connection(path);
    f.expect_eq(query_text(*c, kRows), "a,b,c", "rows once there is room");
    return 0;
  });
}

TEST(FullDisk, CommitsAndCheckpointsFailWithAnIoErrorAndLoseNothing) {
  testing::TempDir dir;
  on_small_file_system(dir.path.string(), [&](Findings& f) {
    const std::string path = dir.file("full.db");
    auto writer = open_connection(path);
    auto reader = open_connection(path);
    f.expect_eq(query_text(*writer, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT, pad BLOB)"), "", "create");
    const int filler = fill(dir.file("filler"));
    f.expect(free_bytes(filler, 64 * 1024), "free 64 KiB");
    // Rows of 3 KB, one commit each, until the log finds no room.
    int committed = 0;
    std::string failure;
    while (committed < 1000) {
      const std::string k = std::to_string(committed + 1);
      failure = query_text(*writer, "INSERT INTO t VALUES (" + k + ", 'r" + k + "', randomblob(3000))");
      if (!failure.empty()) break;
      ++committed;
    }
    f.expect_no_space(failure, "the commit that found no room");
    f.expect(committed > 0, "some commits before the file system was full");
    const std::string count = std::to_string(committed);
    // A transaction of many statements: a spill to the log or its commit finds no room.
    std::string last;
    for (const char* sql : {"BEGIN", "INSERT INTO t SELECT k + 10000, v, pad FROM t",
                            "INSERT INTO t SELECT k + 20000, v, pad FROM t", "COMMIT"}) {
      last = query_text(*writer, sql);
      if (!last.empty()) break;
    }
    f.expect_no_space(last, "the transaction that found no room");
    if (!writer->auto_commit) (void)query_text(*writer, "ROLLBACK");
    // A checkpoint copies into the database file, which has no room to grow: it fails with that error.
    const std::string checkpoint = query_text(*writer, "PRAGMA wal_checkpoint");
    f.expect_no_space(checkpoint, "checkpoint with no room");
    for (auto* c : {&writer, &reader}) {
      f.expect_eq(query_text(**c, "SELECT count(*), max(k) FROM t"), count + "|" + count, "rows after the failures");
      f.expect_eq(query_text(**c, "PRAGMA integrity_check"), "ok", "integrity after the failures");
    }
    // Room again: the next commit and a checkpoint go through, and the file holds every committed row.
    f.expect(free_bytes(filler, 4 * 1024 * 1024), "free everything");
    f.expect_eq(query_text(*writer, "INSERT INTO t VALUES (100000, 'last', NULL)"), "", "insert with room");
    f.expect(query_text(*writer, "PRAGMA wal_checkpoint").rfind("0|", 0) == 0, "checkpoint with room");
    writer.reset();
    reader.reset();
    auto reopened = open_connection(path);
    f.expect_eq(query_text(*reopened, "SELECT count(*) FROM t"), std::to_string(committed + 1), "rows reopened");
    f.expect_eq(query_text(*reopened, "SELECT v FROM t WHERE k = " + count), "r" + count, "last full-disk row");
    f.expect_eq(query_text(*reopened, "PRAGMA integrity_check"), "ok", "integrity reopened");
    return 0;
  });
}

// A file back end whose shared memory finds no room when it is mapped, as on a full file system.
class NoRoomForSharedMemory final : public core::IoBackend {
 public:
  bool full = true;

  core::WallClock current_time() override { return files_.current_time(); }
  EngineResult<std::shared_ptr<core::IoFile>> open_file(const std::string& path, int flags, bool direct) override {
    return files_.open_file(path, flags, direct);
  }
  EngineStatus run_once() override { return files_.run_once(); }
  EngineResult<std::uint64_t> generate_random_number() override { return files_.generate_random_number(); }
  std::shared_ptr<core::IoBackend> memory_io() override { return files_.memory_io(); }
  std::optional<core::FileIdentity> file_identity(const std::string& path) override {
    return files_.file_identity(path);
  }
  std::string resolve_path(const std::string& path) override { return files_.resolve_path(path); }
  EngineResult<std::shared_ptr<core::SharedMemory>> open_shared_memory(const std::string& path,
                                                                       std::size_t size) override {
    MERIDRA_TRY(std::shared_ptr<core::SharedMemory> memory, files_.open_shared_memory(path, size));
    if (!full) return memory;
    return std::shared_ptr<core::SharedMemory>(std::make_shared<Full>(std::move(memory), path));
  }
  void remove_file(const std::string& path) override { files_.remove_file(path); }

 private:
  class Full final : public core::SharedMemory {
   public:
    Full(std::shared_ptr<core::SharedMemory> memory, std::string path)
        : memory_(std::move(memory)), path_(std::move(path)) {}
    EngineStatus map() override {
      return meridra::common::Err{EngineError(EngineError::Kind::IOError, "reserve " + path_ + ": " + kNoSpace)};
    }
    std::span<std::uint8_t> bytes() override { return {}; }
    bool lock(std::uint32_t index, bool exclusive, bool wait) override { return memory_->lock(index, exclusive, wait); }
    void unlock(std::uint32_t index) override { memory_->unlock(index); }
    bool locked_elsewhere(std::uint32_t index, std::uint32_t count) override {
      return memory_->locked_elsewhere(index, count);
    }
    bool still_linked() override { return memory_->still_linked(); }
    void remove() override { memory_->remove(); }
    EngineStatus clear() override { return memory_->clear(); }

   private:
    std::shared_ptr<core::SharedMemory> memory_;
    std::string path_;
  };

  core::FileIo files_;
};

TEST(FullDisk, NoRoomForTheLogIndexFailsTheOpenAndLeavesNoFile) {
  testing::TempDir dir;
  auto io = std::make_shared<NoRoomForSharedMemory>();
  io->full = false;
  const std::string path = dir.file("full.db");
  {
    auto c = testing::connect(Database::open_file(io, path));
    ASSERT_EQ(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
    ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), "");
  }
  ASSERT_EQ(names_in(dir.path), std::vector<std::string>{"full.db"});
  io->full = true;
  for (const std::string& name : {"full.db", "new.db"}) {
    auto opened = Database::open_file(io, dir.file(name));
    ASSERT_FALSE(opened.ok()) << name;
    EXPECT_EQ(opened.error().to_string(), "I/O error: reserve " + dir.file(name) + "-wal-index: " + kNoSpace);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"full.db"}) << name;
  }
  io->full = false;
  auto c = testing::connect(Database::open_file(io, path));
  EXPECT_EQ(query_text(*c, kRows), "a,b,c");
}

TEST(FullDisk, ALogStartedAgainWithNoRoomForItsHeaderGetsItBeforeItsNextFrame) {
  auto io = std::make_shared<core::NamedMemoryIo>();
  auto c = testing::connect(Database::open_file(io, "restart.db"));
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), "");
  // Every frame reaches the database file; the next writer starts the log again, but its new header (and
  // its frame) find no room.
  io->fail_writes("restart.db-wal", true);
  EXPECT_EQ(query_text(*c, "PRAGMA wal_checkpoint").substr(0, 2), "0|");
  EXPECT_EQ(query_text(*c, "INSERT INTO t VALUES (4, 'd')").rfind("error: I/O error", 0), 0u);
  EXPECT_EQ(query_text(*c, kRows), "a,b,c");
  io->fail_writes("restart.db-wal", false);
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (4, 'd')"), "");
  EXPECT_EQ(query_text(*c, kRows), "a,b,c,d");
  // The files as they are now, as a crash would leave them: the log's commit must be readable.
  auto after_crash = testing::connect(Database::open_file(io->crash_copy(), "restart.db"));
  EXPECT_EQ(query_text(*after_crash, kRows), "a,b,c,d");
  EXPECT_EQ(query_text(*after_crash, "PRAGMA integrity_check"), "ok");
}

TEST(FullDisk, ACheckpointWhoseCopiesFailToSyncKeepsTheLog) {
  // Some file systems report a write that found no room only when the file is synced: the frames must
  // stay in the log until their copies are known to be on disk.
  auto io = std::make_shared<core::NamedMemoryIo>();
  auto c = testing::connect(Database::open_file(io, "sync.db"));
  ASSERT_EQ(query_text(*c, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)"), "");
  ASSERT_EQ(query_text(*c, "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c')"), "");
  const std::uint64_t frames = c->pager()->wal().max_frame_in_wal();
  ASSERT_GT(frames, 0u);
  io->fail_syncs("sync.db", true);
  const std::string failed = query_text(*c, "PRAGMA wal_checkpoint");
  EXPECT_EQ(failed.rfind("error: I/O error", 0), 0u) << failed;
  EXPECT_EQ(c->pager()->wal().max_frame_in_wal(), frames);
  io->fail_syncs("sync.db", false);
  const std::string all = std::to_string(frames);
  EXPECT_EQ(query_text(*c, "PRAGMA wal_checkpoint"), "0|" + all + "|" + all);
  EXPECT_EQ(query_text(*c, kRows), "a,b,c");
}

}  // namespace
}  // namespace quorl
