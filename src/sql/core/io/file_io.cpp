#include "sql/core/io/file_io.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sql/core/io/memory.hpp"
#include "sql/core/io/system.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

EngineError io_error(const std::string& what) {
  return EngineError(EngineError::Kind::IOError, what + ": " + std::strerror(errno));
}

class PosixFile final : public IoFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override { ::close(fd_); }

  // Advisory whole-file locks, never waited for: another holder is a LockingError.
  EngineStatus lock_file(bool exclusive) override {
    if (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      return Err{EngineError(EngineError::Kind::LockingError, "file is locked: " + path_)};
    }
    return Unit{};
  }
  EngineStatus unlock_file() override {
    ::flock(fd_, LOCK_UN);
    return Unit{};
  }

  EngineResult<std::size_t> pread(std::uint64_t offset, std::span<std::uint8_t> dest) override {
    std::size_t done = 0;
    while (done < dest.size()) {
      ssize_t n = ::pread(fd_, dest.data() + done, dest.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Err{io_error("read " + path_)};
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  EngineResult<std::size_t> pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) override {
    std::size_t done = 0;
    while (done < src.size()) {
      ssize_t n = ::pwrite(fd_, src.data() + done, src.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Err{io_error("write " + path_)};
      }
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  EngineStatus sync() override {
    if (::fsync(fd_) != 0) return Err{io_error("sync " + path_)};
    return Unit{};
  }

  EngineResult<std::uint64_t> size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Err{io_error("stat " + path_)};
    return static_cast<std::uint64_t>(st.st_size);
  }

  EngineStatus truncate(std::uint64_t len) override {
    if (::ftruncate(fd_, static_cast<off_t>(len)) != 0) return Err{io_error("truncate " + path_)};
    return Unit{};
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

WallClock FileIo::current_time() { return system_wall_clock(); }

EngineResult<std::shared_ptr<IoFile>> FileIo::open_file(const std::string& path, int flags, bool) {
  const int mode = (flags & kOpenReadOnly) ? O_RDONLY : (O_RDWR | ((flags & kOpenCreate) ? O_CREAT : 0));
  int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0644);
  if (fd < 0) return Err{io_error("open " + path)};
  return std::shared_ptr<IoFile>(std::make_shared<PosixFile>(fd, path));
}

EngineResult<std::uint64_t> FileIo::generate_random_number() { return system_random_u64(); }

std::shared_ptr<IoBackend> FileIo::memory_io() { return std::make_shared<MemoryIo>(); }

}  // namespace quorl::core
