// The I/O interfaces of the SQL engine. The engine runs synchronously: every operation performs its
// I/O before it returns, so there are no completions to wait for; errors travel as EngineError.
// Thread-safety: files and back ends may be used from any thread, and the connections of one database
// use its files from several at once: the file back end's calls go straight to the system, the memory
// back end locks each file around each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "sql/core/error.hpp"

namespace quorl::core {

// Which file a path or an open file is (device and inode): two opens of one file, under one name or
// two, give the same identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// One open file: byte-addressed reads and writes, sync, size and truncation.
class IoFile {
 public:
  virtual ~IoFile() = default;
  // The file's identity; none for a file that has no name outside this process (memory files).
  virtual std::optional<FileIdentity> identity() { return std::nullopt; }
  virtual EngineStatus lock_file(bool exclusive) = 0;
  virtual EngineStatus unlock_file() = 0;
  // Fills the start of `dest` from `offset`; returns how many bytes the file held there (0 at or past
  // the end). Bytes of `dest` past that count are left as they were.
  virtual EngineResult<std::size_t> pread(std::uint64_t offset, std::span<std::uint8_t> dest) = 0;
  // Writes all of `src` at `offset`, growing the file when needed; returns the byte count.
  virtual EngineResult<std::size_t> pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) = 0;
  virtual EngineStatus sync() = 0;
  virtual EngineResult<std::uint64_t> size() = 0;
  virtual EngineStatus truncate(std::uint64_t len) = 0;
  // Marks the file as open in this process until release_open_mark() or until the process lets go of the
  // file; true when another process holds its mark on the same file (under any name). False when the
  // back end's files are seen by this process alone.
  virtual bool mark_open() { return false; }
  virtual void release_open_mark() {}
};

// A small file mapped into the memory of every process that opens it, with advisory locks on single
// bytes of it: the place where processes that share a database file meet. Locks belong to the process
// (not to the thread or the handle), and a process that ends loses them all, so a byte locked for as long
// as a process is there tells the others whether it still is.
// Thread-safety: the mapping is shared memory, read and written with atomic operations only; the lock
// calls may come from any thread.
class SharedMemory {
 public:
  virtual ~SharedMemory() = default;
  // Gives the file its bytes on the device, then maps them: a page that is only a hole in the file would
  // need a block at its first touch, and a file system without one left ends the process with a signal
  // there. IOError with the system's text ("No space left on device") when there is no room. The byte
  // locks work before it. requires: called once, before bytes().
  virtual EngineStatus map() = 0;
  // The mapped bytes (all zero in a file that was just made). requires: map() succeeded.
  virtual std::span<std::uint8_t> bytes() = 0;
  // Locks byte `index` for this process, shared or exclusive; with `wait`, waits until it is granted, else
  // false at once when another process holds a lock that conflicts. Locking a byte this process holds
  // changes the kind of its lock. The byte lies past the mapped ones, at offset size + index of the file.
  // A child made by fork takes no lock through a file it inherited (false), and gives none back.
  virtual bool lock(std::uint32_t index, bool exclusive, bool wait) = 0;
  virtual void unlock(std::uint32_t index) = 0;
  // Whether another process holds a lock on any of the `count` bytes from `index` (true in a child made
  // by fork that inherited the file: it cannot tell).
  virtual bool locked_elsewhere(std::uint32_t index, std::uint32_t count) = 0;
  // Whether the path it was opened at still names this file: a process that finds it removed or
  // replaced opens the path again, so that all meet in one file.
  virtual bool still_linked() = 0;
  // Whether another open in this process holds the file: then every byte lock this process takes on it
  // is granted (a process's locks never conflict with its own), and tells nothing about other holders.
  virtual bool held_in_this_process() { return false; }
  // Removes the path when it still names this file (a file that took the path since is another's); the
  // mapping stays usable.
  virtual void remove() = 0;
  // Sets every byte to zero.
  virtual EngineStatus clear() = 0;
  // Writes and reads plain file data from `offset`, which lies past the mapped bytes and every byte lock:
  // what the processes keep beside the mapping, too large for it. A read past the end holds nothing (the
  // count of bytes read). IOError where the back end keeps no such data, and when there is no room.
  virtual EngineStatus write_beyond(std::uint64_t offset, std::span<const std::uint8_t> src) {
    (void)offset;
    (void)src;
    return meridra::common::Err{EngineError(EngineError::Kind::IOError, "no data beside the shared memory")};
  }
  virtual EngineResult<std::size_t> read_beyond(std::uint64_t offset, std::span<std::uint8_t> dest) {
    (void)offset;
    (void)dest;
    return meridra::common::Err{EngineError(EngineError::Kind::IOError, "no data beside the shared memory")};
  }
};

struct WallClock {
  std::int64_t seconds;       // since 1970-01-01T00:00:00 UTC
  std::uint32_t microseconds; // within the second
};

// The I/O back end of a database: clock, file opening, the I/O loop, random numbers.
class IoBackend {
 public:
  virtual ~IoBackend() = default;
  virtual WallClock current_time() = 0;
  virtual EngineResult<std::shared_ptr<IoFile>> open_file(const std::string& path, int flags, bool direct) = 0;
  // Advances outstanding I/O; synchronous back ends have none.
  virtual EngineStatus run_once() = 0;
  // A random 64-bit value from the operating system; an error when its source fails.
  virtual EngineResult<std::uint64_t> generate_random_number() = 0;
  virtual std::shared_ptr<IoBackend> memory_io() = 0;
  // The identity of the file at `path`, without opening it; none when there is no such file or the back
  // end's files have no identity.
  virtual std::optional<FileIdentity> file_identity(const std::string& path) { return std::nullopt; }
  // The name of the file at `path` with every symbolic link in it followed, absolute. A file that is not
  // there yet keeps its own name in its directory's resolved name, unless that name is a link: then it is
  // the file the link leads to, which creating it makes. `path` itself when its directory is not there
  // (opening it fails) or the back end's files have no names outside it.
  virtual std::string resolve_path(const std::string& path) { return path; }
  // Opens the shared memory file at `path` for `size` bytes, made when absent (SharedMemory::map then
  // gives it those bytes, zero where the file had none); null when the back end has none (its databases
  // are seen by this process alone).
  virtual EngineResult<std::shared_ptr<SharedMemory>> open_shared_memory(const std::string& path, std::size_t size) {
    return std::shared_ptr<SharedMemory>();
  }
  // Whether a process other than this one holds a byte lock on the `count` bytes past the first `size` of
  // the shared memory file at `path` (SharedMemory::lock), which it is not made for; false when there is no
  // such file or the back end has no shared memory.
  virtual bool shared_memory_locked_elsewhere(const std::string& path, std::size_t size, std::uint32_t count) {
    return false;
  }
  // Removes the file at `path` when there is one.
  virtual void remove_file(const std::string& path) {}
};

}  // namespace quorl::core
