// The memory back end: files are byte images held in 4096-byte blocks; every operation completes
// inside the call. The embedded database image, in-memory databases, their logs and ephemeral
// tables all live in memory files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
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

  EngineStatus lock_file(bool) override { return meridra::common::Unit{}; }
  EngineStatus unlock_file() override { return meridra::common::Unit{}; }
  EngineResult<std::size_t> pread(std::uint64_t offset, std::span<std::uint8_t> dest) override;
  EngineResult<std::size_t> pwrite(std::uint64_t offset, std::span<const std::uint8_t> src) override;
  EngineStatus sync() override { return meridra::common::Unit{}; }
  EngineResult<std::uint64_t> size() override { return size_; }
  // Drops the blocks wholly past `len`; the bytes past `len` in the kept last block stay as they were.
  EngineStatus truncate(std::uint64_t len) override;

  std::size_t block_count() const { return blocks_.size(); }
  bool has_block(std::uint64_t index) const { return blocks_.count(index) != 0; }

 private:
  using Block = std::vector<std::uint8_t>;
  std::map<std::uint64_t, Block> blocks_;
  std::uint64_t size_ = 0;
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
