// A regular file opened for reading by offset. A grid read from its file keeps the file open and reads the
// parts it samples when they are first asked for, rather than the whole file when it is opened. What
// identifies the content (size, modification and status change times, device and inode) is taken from the
// open descriptor, so it describes the very file that is read. Reads may run on many threads at once (positioned reads
// share no file offset).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace meridra::grids {

// Grid files larger than this are refused before any byte is read.
inline constexpr std::uint64_t kMaxGridFileBytes = std::uint64_t{1} << 31;

// What tells one content of a path from another: a file replaced on disk changes at least one of these.
// The status change time is among them because a copy that keeps times (cp -p, tar, rsync --inplace)
// writes new content over the same inode with the old modification time, while the system sets the
// status change time at every write and no program can set it back.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

class FileSource {
 public:
  // The regular file at `path` (links followed), opened without blocking so that a FIFO cannot stall the
  // open; none for a missing file, a directory, a device, a FIFO, a file larger than `max_size` or an
  // open error.
  static std::shared_ptr<const FileSource> open(const std::string& path, std::uint64_t max_size);
  ~FileSource();
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  const std::string& path() const noexcept { return path_; }
  std::uint64_t size() const noexcept { return stamp_.size; }
  const FileStamp& stamp() const noexcept { return stamp_; }

  // Exactly out.size() bytes from `offset`; false when the file ends before them (it shrank since it was
  // opened) or a read fails.
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept;
  // The first min(n, size()) bytes, or none when they cannot be read.
  std::optional<std::vector<std::uint8_t>> head(std::uint64_t n) const;
  // The whole content as it is now: a file that shrank gives what is left.
  std::optional<std::vector<std::uint8_t>> read_all() const;

 private:
  FileSource(int fd, std::string path, FileStamp stamp) : fd_(fd), path_(std::move(path)), stamp_(stamp) {}
  int fd_;
  std::string path_;
  FileStamp stamp_;
};

}  // namespace meridra::grids
