// The I/O interfaces of the SQL engine. The engine runs synchronously: every operation performs its
// I/O before it returns, so there are no completions to wait for; errors travel as EngineError.
// Thread-safety: a file or back end is used by one connection's thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sql/core/error.hpp"

namespace quorl::core {

// One open file: byte-addressed reads and writes, sync, size and truncation.
class IoFile {
 public:
  virtual ~IoFile() = default;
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
};

}  // namespace quorl::core
