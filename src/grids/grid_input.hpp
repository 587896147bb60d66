// The bytes of a grid file as a reader reaches them: all of them in memory (handed in by the caller), or a
// file read by offset, whose values a reader leaves there until they are sampled. Readers that take a
// GridInput read the same way from both, so a file opened by offset is checked as the same bytes read
// whole are. A GridInput over memory refers to bytes the caller keeps alive while it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "grids/file_source.hpp"

namespace meridra::grids {

class GridInput {
 public:
  GridInput(std::span<const std::uint8_t> memory) noexcept : memory_(memory) {}  // NOLINT: read whole
  GridInput(const std::vector<std::uint8_t>& memory) noexcept : memory_(memory) {}  // NOLINT: read whole
  explicit GridInput(std::shared_ptr<const FileSource> file) noexcept : file_(std::move(file)) {}

  std::uint64_t size() const noexcept { return file_ != nullptr ? file_->size() : memory_.size(); }
  // The file read by offset; null for bytes in memory.
  const std::shared_ptr<const FileSource>& file() const noexcept { return file_; }
  // True when [offset, offset + n) lies inside the bytes (computed without overflow).
  bool holds(std::uint64_t offset, std::uint64_t n) const noexcept { return offset <= size() && n <= size() - offset; }

  // Exactly out.size() bytes from `offset`; false when they lie (partly) beyond the end or cannot be read
  // (the file shrank since it was opened, a read failed).
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept;
  // The n bytes from `offset`: a view of the memory, or of `buffer` filled from the file; none where read
  // gives false. The view lasts while the memory, and `buffer`, are left alone.
  std::optional<std::span<const std::uint8_t>> view(std::uint64_t offset, std::uint64_t n,
                                                    std::vector<std::uint8_t>& buffer) const;

 private:
  std::span<const std::uint8_t> memory_;
  std::shared_ptr<const FileSource> file_;
};

}  // namespace meridra::grids
