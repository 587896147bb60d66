// CoordBlock: the unit of the batch road, a block of points as four coordinate arrays with a state per
// point. Operations run their maths over the whole block in one loop; a point that fails records its
// error and leaves the loop's later steps alone, without stopping the others. The per-point road runs the
// same per-point code (the step frames) and the same kernels (a block of one), so both give the same bits.
// A block borrows its arrays; it is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/coord.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::engine {

// How many points the layers above pass down at once: large enough to pay for a virtual call and a
// frame per step, small enough that the arrays stay in the first-level cache.
inline constexpr std::size_t kBlockSize = 256;

enum class PointState : std::uint8_t {
  Active = 0,    // still running
  Failed = 1,    // stopped with an error (in CoordBlock::errors)
  Finished = 2,  // stopped with its final value (an infinite or non-finite point)
};

class BlockStack;

struct CoordBlock {
  double* x = nullptr;
  double* y = nullptr;
  double* z = nullptr;
  double* t = nullptr;
  PointState* state = nullptr;
  std::size_t n = 0;
  std::size_t first = 0;  // index of x[0] in the block this one was sliced from
  // The errors of the failed points (indices in the outermost block), in the order they failed.
  std::vector<std::pair<std::size_t, OpError>>* errors = nullptr;
  // The push/pop stacks of the points, while a pipeline with push or pop steps runs the block (none
  // otherwise: a push or pop step alone then takes the calling thread's CoordStack, point by point).
  BlockStack* stack = nullptr;

  bool active(std::size_t i) const noexcept { return state[i] == PointState::Active; }
  Coord4 get(std::size_t i) const noexcept { return Coord4{x[i], y[i], z[i], t[i]}; }
  void set(std::size_t i, const Coord4& c) noexcept {
    x[i] = c.x;
    y[i] = c.y;
    z[i] = c.z;
    t[i] = c.t;
  }
  void fail(std::size_t i, OpError e) {
    state[i] = PointState::Failed;
    errors->emplace_back(first + i, std::move(e));
  }
  // `count` points from `from` on; their errors keep the indices of the outermost block.
  CoordBlock slice(std::size_t from, std::size_t count) const noexcept;
  // The error of a failed point.
  const OpError* error_of(std::size_t i) const noexcept;
};

}  // namespace meridra::engine
