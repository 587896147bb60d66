// The memory back end: files are byte images held in 4096-byte blocks; every operation completes
// inside the call. The embedded database image, in-memory databases, their logs and ephemeral
// tables all live in memory files. Thread-safety: a memory file may be read and written from any
// number of threads (the connections of one in-memory database share its files); each call is atomic.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <span>
#include <vector>

#include "sql/core/io/io.hpp"

namespace quorl::core {

class MemoryFile final : public IoFile {
 public:
  static constexpr std::size_t kBlockSize = 4096;

  MemoryFile() = default;
  // A file holding a copy of `image`, cut into blocks; the last block is padded with zeros.
  static std::shared_ptr<MemoryFile> from_image(std::span<const std::uint8_t> image);
  // A file that reads `image` in place and copies a block only when it is first written (copy on write),
  // so opening a large constant image costs nothing. requires: `image` outlives the file and never changes.
  static std::shared_ptr<MemoryFile> over_image(std::span<const std::uint8_t> image);

  EngineStatus lock_file(bool) override { return meridra::common::Unit{}; }
  EngineStatus unlock_file() override { return meridra::common::Unit{}; }
  EngineResult<std::size_t> pread(std::uint64_t offset, std::span<std::uint8_t> dest) override;
  EngineResult<std::size_t> pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) override;
  EngineStatus sync() override { return meridra::common::Unit{}; }
  EngineResult<std::uint64_t> size() override;
  // Drops the blocks wholly past `len`; the bytes past `len` in the kept last block stay as they were.
  EngineStatus truncate(std::uint64_t len) override;

  // The blocks the file holds of its own (for a file over an image: the ones written so far).
  std::size_t block_count() const;
  bool has_block(std::uint64_t index) const;

 private:
  using Block = std::vector<std::uint8_t>;
  // The block of that index as the file reads it now: its own copy, the image's bytes, or zeros.
  Block block_contents(std::uint64_t index) const;

  mutable std::shared_mutex mutex_;  // guards the fields below
  std::map<std::uint64_t, Block> blocks_;
  std::uint64_t size_ = 0;
  // The constant image a file over an image reads where it holds no block of its own; empty otherwise.
  std::span<const std::uint8_t> base_;
};

class MemoryIo final : public IoBackend {
 public:
  WallClock current_time() override;
  // Every open gives a new, empty file: memory files have no names.
  EngineResult<std::shared_ptr<IoFile>> open_file(const std::string&, int, bool) override {
    return std::shared_ptr<IoFile>(std::make_shared<MemoryFile>());
  }
  EngineStatus run_once() override { return meridra::common::Unit{}; }
  EngineResult<std::uint64_t> generate_random_number() override;
  std::shared_ptr<IoBackend> memory_io() override;
};

}  // namespace quorl::core
