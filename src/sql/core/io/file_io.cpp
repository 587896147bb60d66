#include "sql/core/io/file_io.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "sql/core/io/memory.hpp"
#include "sql/core/io/shared_descriptor.hpp"
#include "sql/core/io/system.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

EngineError io_error(const std::string& what) {
  return EngineError(EngineError::Kind::IOError, what + ": " + std::strerror(errno));
}

// The byte of a database file that each process holding the file open keeps locked shared: past the end of
// the largest database the format allows (2^32 pages of 64 KiB), so no read or write ever reaches it.
constexpr off_t kOpenMarkByte = off_t{1} << 48;

// One byte-range lock call on `fd`, repeated when a signal interrupts it; false when refused.
bool lock_byte(int fd, off_t offset, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// One probe of `count` bytes from `offset`: the system reports a conflicting lock of another process only.
bool range_locked_elsewhere(int fd, off_t offset, std::uint32_t count) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = static_cast<off_t>(count);
  return ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// Reads into all of `dest` from `offset` until the file ends; how many bytes it held.
EngineResult<std::size_t> read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> dest, const std::string& path) {
  std::size_t done = 0;
  while (done < dest.size()) {
    ssize_t n = ::pread(fd, dest.data() + done, dest.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{io_error("read " + path)};
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Writes all of `src` at `offset`.
EngineResult<std::size_t> write_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> src,
                                   const std::string& path) {
  std::size_t done = 0;
  while (done < src.size()) {
    ssize_t n = ::pwrite(fd, src.data() + done, src.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{io_error("write " + path)};
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

class PosixSharedMemory final : public SharedMemory {
 public:
  PosixSharedMemory(std::unique_ptr<SharedDescriptor> file, std::string path, std::size_t size)
      : file_(std::move(file)), path_(std::move(path)), size_(size) {}
  PosixSharedMemory(const PosixSharedMemory&) = delete;
  PosixSharedMemory& operator=(const PosixSharedMemory&) = delete;
  // The descriptor closes (and with it every lock this process holds on the file) once no other open of the
  // file in the process uses it.
  ~PosixSharedMemory() override {
    if (data_) ::munmap(data_, size_);
  }

  // The blocks are reserved, never written: another process may have the file mapped and in use, and
  // reserving a range that has its blocks changes nothing in it. (ftruncate alone would leave a hole.)
  EngineStatus map() override {
    int failed = 0;
    do {
      failed = ::posix_fallocate(file_->fd(), 0, static_cast<off_t>(size_));
    } while (failed == EINTR);
    if (failed != 0) {
      errno = failed;
      return Err{io_error("reserve " + path_)};
    }
    void* data = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, file_->fd(), 0);
    if (data == MAP_FAILED) return Err{io_error("map " + path_)};
    data_ = static_cast<std::uint8_t*>(data);
    return Unit{};
  }
  std::span<std::uint8_t> bytes() override { return {data_, data_ ? size_ : 0}; }
  // The locks sit on bytes past the mapped ones, which nothing reads or writes. A child made by fork holds
  // none through what it inherited, and takes none.
  bool lock(std::uint32_t index, bool exclusive, bool wait) override {
    if (file_->inherited()) return false;
    return lock_byte(file_->fd(), static_cast<off_t>(size_ + index), exclusive ? F_WRLCK : F_RDLCK, wait);
  }
  void unlock(std::uint32_t index) override {
    if (!file_->inherited()) (void)lock_byte(file_->fd(), static_cast<off_t>(size_ + index), F_UNLCK, false);
  }
  bool locked_elsewhere(std::uint32_t index, std::uint32_t count) override {
    if (file_->inherited()) return true;
    return range_locked_elsewhere(file_->fd(), static_cast<off_t>(size_ + index), count);
  }
  bool held_in_this_process() override { return file_->shared(); }
  bool still_linked() override {
    return file_identity_at(path_) == file_->identity();
  }
  void remove() override {
    if (!file_->inherited() && still_linked()) ::unlink(path_.c_str());
  }
  EngineStatus clear() override {
    if (file_->inherited()) return Err{inherited_file_error(path_)};
    std::memset(data_, 0, size_);
    return Unit{};
  }
  EngineStatus write_beyond(std::uint64_t offset, std::span<const std::uint8_t> src) override {
    if (file_->inherited()) return Err{inherited_file_error(path_)};
    MERIDRA_TRY(std::size_t n, write_at(file_->fd(), offset, src, path_));
    (void)n;
    return Unit{};
  }
  EngineResult<std::size_t> read_beyond(std::uint64_t offset, std::span<std::uint8_t> dest) override {
    return read_at(file_->fd(), offset, dest, path_);
  }

 private:
  std::unique_ptr<SharedDescriptor> file_;
  std::string path_;
  std::size_t size_;
  std::uint8_t* data_ = nullptr;
};

class PosixFile final : public IoFile {
 public:
  PosixFile(std::unique_ptr<SharedDescriptor> file, std::string path, bool writable)
      : file_(std::move(file)), path_(std::move(path)), writable_(writable) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Advisory whole-file locks, never waited for: another holder is a LockingError.
  EngineStatus lock_file(bool exclusive) override {
    if (file_->inherited()) return Err{inherited_file_error(path_)};
    if (::flock(file_->fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      return Err{EngineError(EngineError::Kind::LockingError, "file is locked: " + path_)};
    }
    return Unit{};
  }
  EngineStatus unlock_file() override {
    if (!file_->inherited()) ::flock(file_->fd(), LOCK_UN);
    return Unit{};
  }

  EngineResult<std::size_t> pread(std::uint64_t offset, std::span<std::uint8_t> dest) override {
    return read_at(file_->fd(), offset, dest, path_);
  }

  EngineResult<std::size_t> pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) override {
    MERIDRA_CHECK(may_change("write "));
    return write_at(file_->fd(), offset, src, path_);
  }

  EngineStatus sync() override {
    if (file_->inherited()) return Err{inherited_file_error(path_)};
    if (::fsync(file_->fd()) != 0) return Err{io_error("sync " + path_)};
    return Unit{};
  }

  EngineResult<std::uint64_t> size() override {
    struct stat st {};
    if (::fstat(file_->fd(), &st) != 0) return Err{io_error("stat " + path_)};
    return static_cast<std::uint64_t>(st.st_size);
  }

  EngineStatus truncate(std::uint64_t len) override {
    MERIDRA_CHECK(may_change("truncate "));
    if (::ftruncate(file_->fd(), static_cast<off_t>(len)) != 0) return Err{io_error("truncate " + path_)};
    return Unit{};
  }

  std::optional<FileIdentity> identity() override { return file_->identity(); }

  // Record locks belong to the process and the file, not to the handle or the name: every process that
  // marks the file, under whichever name, sees the others' marks, and one that ends drops its own.
  bool mark_open() override {
    if (file_->inherited() || !lock_byte(file_->fd(), kOpenMarkByte, F_RDLCK, false)) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kOpenMarkByte;
    probe.l_len = 1;
    return ::fcntl(file_->fd(), F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  }
  void release_open_mark() override {
    if (!file_->inherited()) (void)lock_byte(file_->fd(), kOpenMarkByte, F_UNLCK, false);
  }

 private:
  // A file opened for reading only may share a descriptor opened for writing: it refuses to change the
  // file as the system would refuse its own descriptor.
  EngineStatus may_change(const char* what) {
    if (file_->inherited()) return Err{inherited_file_error(path_)};
    if (!writable_) {
      errno = EBADF;
      return Err{io_error(what + path_)};
    }
    return Unit{};
  }

  std::unique_ptr<SharedDescriptor> file_;
  std::string path_;
  bool writable_;
};

}  // namespace

WallClock FileIo::current_time() { return system_wall_clock(); }

EngineResult<std::shared_ptr<IoFile>> FileIo::open_file(const std::string& path, int flags, bool) {
  const bool writable = (flags & kOpenReadOnly) == 0;
  const int mode = writable ? (O_RDWR | ((flags & kOpenCreate) ? O_CREAT : 0)) : O_RDONLY;
  MERIDRA_TRY(std::unique_ptr<SharedDescriptor> file, SharedDescriptor::open(path, mode));
  return std::shared_ptr<IoFile>(std::make_shared<PosixFile>(std::move(file), path, writable));
}

EngineResult<std::uint64_t> FileIo::generate_random_number() { return system_random_u64(); }

std::shared_ptr<IoBackend> FileIo::memory_io() { return std::make_shared<MemoryIo>(); }

std::optional<FileIdentity> FileIo::file_identity(const std::string& path) { return file_identity_at(path); }

std::string FileIo::resolve_path(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code failed;
  fs::path current = path;
  // As many links as the system itself follows in one name before it reports a loop.
  for (int links = 0; links < 40; ++links) {
    fs::path whole = fs::canonical(current, failed);
    if (!failed) return whole.string();
    if (failed != std::errc::no_such_file_or_directory) break;
    const fs::path directory = fs::canonical(current.has_parent_path() ? current.parent_path() : fs::path("."), failed);
    if (failed) break;
    const fs::path named = directory / current.filename();
    // A link that leads to no file yet: opening it creates the file it leads to, which is the one named.
    fs::path target = fs::read_symlink(named, failed);
    if (failed) return named.string();
    current = target.is_absolute() ? target : directory / target;
  }
  return path;
}

EngineResult<std::shared_ptr<SharedMemory>> FileIo::open_shared_memory(const std::string& path, std::size_t size) {
  MERIDRA_TRY(std::unique_ptr<SharedDescriptor> file, SharedDescriptor::open(path, O_RDWR | O_CREAT));
  return std::shared_ptr<SharedMemory>(std::make_shared<PosixSharedMemory>(std::move(file), path, size));
}

bool FileIo::shared_memory_locked_elsewhere(const std::string& path, std::size_t size, std::uint32_t count) {
  // Through the descriptor this process may hold the file by already: closing one of its own would drop
  // its locks. Never made here: a file that is not there is held by nobody.
  auto file = SharedDescriptor::open(path, O_RDONLY);
  if (!file.ok() || (*file)->inherited()) return false;
  return range_locked_elsewhere((*file)->fd(), static_cast<off_t>(size), count);
}

void FileIo::remove_file(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace quorl::core
