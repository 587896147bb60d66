/*
 * Serves byte ranges to grid readers from memory or from a file, with the same bounds test ahead
 * of both.
 */
#include "grids/grid_input.hpp"

#include <algorithm>

namespace meridra::grids {

bool GridInput::read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept {
  // Testing the range first keeps the pointer sum below inside the memory.
  if (!holds(offset, out.size())) return false;
  if (file_ != nullptr) return file_->read_at(offset, out);
  std::copy_n(memory_.data() + offset, out.size(), out.data());
  return true;
}

std::optional<std::span<const std::uint8_t>> GridInput::view(std::uint64_t offset, std::uint64_t n,
                                                             std::vector<std::uint8_t>& buffer) const {
  if (!holds(offset, n)) return std::nullopt;
  if (file_ == nullptr) return memory_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
  // The range test above caps this allocation at the file's size. A later call with the same
  // buffer overwrites the earlier view.
  buffer.resize(static_cast<std::size_t>(n));
  if (!file_->read_at(offset, buffer)) return std::nullopt;
  return std::span<const std::uint8_t>(buffer);
}

}  // namespace meridra::grids
