// Page-level access to the database file: page n lives at byte (n - 1) x page size.
// Reads that run past the end of the file are zero-filled, so no stale buffer bytes survive.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "sql/core/io/io.hpp"

namespace quorl::core {

class DatabaseStorage {
 public:
  virtual ~DatabaseStorage() = default;
  // Reads page `page_idx` into `dest` (whose length is the page size: a power of two from 512 to
  // 65536, else NotADB); bytes past the end of the file read as zeros.
  virtual EngineStatus read_page(std::uint64_t page_idx, std::span<std::uint8_t> dest) = 0;
  // Like read_page but returns how many bytes the file held (used for the header read, where a file
  // shorter than a page is normal).
  virtual EngineResult<std::size_t> read_page_raw(std::uint64_t page_idx, std::span<std::uint8_t> dest) = 0;
  virtual EngineStatus write_page(std::uint64_t page_idx, std::span<const std::uint8_t> src) = 0;
  virtual EngineStatus sync() = 0;
  virtual EngineResult<std::uint64_t> size() = 0;
};

class DatabaseFile final : public DatabaseStorage {
 public:
  explicit DatabaseFile(std::shared_ptr<IoFile> file) : file_(std::move(file)) {}
  EngineStatus read_page(std::uint64_t page_idx, std::span<std::uint8_t> dest) override;
  EngineResult<std::size_t> read_page_raw(std::uint64_t page_idx, std::span<std::uint8_t> dest) override;
  EngineStatus write_page(std::uint64_t page_idx, std::span<const std::uint8_t> src) override;
  EngineStatus sync() override { return file_->sync(); }
  EngineResult<std::uint64_t> size() override { return file_->size(); }
  const std::shared_ptr<IoFile>& file() const { return file_; }

 private:
  std::shared_ptr<IoFile> file_;
};

}  // namespace quorl::core
