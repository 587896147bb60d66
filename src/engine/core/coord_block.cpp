/*
 * Narrows a block to a view of the same arrays and finds a point's error by its outermost index,
 * as slices share one error list.
 */
#include "engine/core/coord_block.hpp"

namespace meridra::engine {

CoordBlock CoordBlock::slice(std::size_t from, std::size_t count) const noexcept {
  CoordBlock b = *this;
  b.x += from;
  b.y += from;
  b.z += from;
  b.t += from;
  b.state += from;
  b.n = count;
  b.first = first + from;
  return b;
}

const OpError* CoordBlock::error_of(std::size_t i) const noexcept {
  for (const auto& [index, error] : *errors) {
    if (index == first + i) return &error;
  }
  return nullptr;
}

}  // namespace meridra::engine
