/*
 * Opens a regular file once and serves reads by offset from that one descriptor, which the
 * destructor closes. The size noted at opening sets how much head and read_all ask for. pread may
 * return fewer bytes than asked or be interrupted by a signal, so both read loops go on from the
 * bytes already done. They differ at an early end of file: read_at fails, while read_all keeps
 * what it got.
 */
#include "grids/file_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace meridra::grids {

std::shared_ptr<const FileSource> FileSource::open(const std::string& path, std::uint64_t max_size) {
  // O_CLOEXEC keeps the descriptor from leaking into programs this process starts.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The type and size are checked on the open descriptor, so the file cannot be swapped between the
  // check and the reads.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uint64_t>(st.st_size) > max_size) {
    ::close(fd);
    return nullptr;
  }
  FileStamp stamp{static_cast<std::uint64_t>(st.st_size),
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                  static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
  // The constructor is private, so std::make_shared could not call it. From here on the object
  // owns fd.
  return std::shared_ptr<const FileSource>(new FileSource(fd, path, stamp));
}

FileSource::~FileSource() { ::close(fd_); }

bool FileSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> FileSource::head(std::uint64_t n) const {
  // Clamped to the size at opening, so a short file gives a short head rather than a failed read.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(n < size() ? n : size()));
  if (!read_at(0, out)) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> FileSource::read_all() const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size()));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;  // the file shrank since it was opened: keep what is there
    done += static_cast<std::size_t>(n);
  }
  // Cuts off the zero bytes left in the buffer when the file ended early.
  out.resize(done);
  return out;
}

}  // namespace meridra::grids
