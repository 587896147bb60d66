/*
 * Keeps pushed coordinates as columns over a block, with a separate height per point. A
 * BlockStackFrame borrows a stack from the calling thread's pool, resets it and hangs it on the
 * block, where push and pop work until the frame ends. Frames on a thread must close in reverse
 * order of opening, since the pool tracks only a depth.
 */
#include "engine/core/block_stack.hpp"

#include <memory>

#include "common/invariant.hpp"

namespace meridra::engine {
namespace {

// The stacks of the frames a thread has open, innermost last; those above `depth` stay allocated, so
// that a pipeline run over many blocks allocates only while its first blocks grow the columns.
struct Pool {
  // Held by pointer so that a nested frame growing this vector does not move the stacks that outer
  // blocks point at.
  std::vector<std::unique_ptr<BlockStack>> stacks;
  std::size_t depth = 0;
};

Pool& pool() {
  thread_local Pool p;
  return p;
}

}  // namespace

void BlockStack::reset(std::size_t first, std::size_t width) {
  first_ = first;
  width_ = width;
  for (Component& c : components_) {
    c.height.assign(width, 0);
    // Old storage is reused at the new width: 12 values at width 5 give 2 columns. Stale values
    // stay but cannot be popped, as all heights are zero.
    c.columns = width == 0 ? 0 : static_cast<std::uint32_t>(c.values.size() / width);
    c.most = 0;
  }
}

std::size_t BlockStack::offset_of(const CoordBlock& b) const {
  // Written as subtractions in this order so that no unsigned sum or difference can wrap.
  MERIDRA_INVARIANT(b.first >= first_ && b.first - first_ <= width_ && b.n <= width_ - (b.first - first_),
                    "a block's push and pop steps run within the block its pipeline was given");
  return b.first - first_;
}

void BlockStack::push(const ComponentFlags& which, const CoordBlock& b) {
  const std::size_t offset = offset_of(b);
  const double* const from[4] = {b.x, b.y, b.z, b.t};
  const PointState* state = b.state;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!which[k]) continue;
    Component& c = components_[k];
    if (c.most == c.columns) {
      ++c.columns;
      c.values.resize(static_cast<std::size_t>(c.columns) * width_);
    }
    std::uint32_t* height = c.height.data() + offset;
    double* values = c.values.data() + offset;
    const double* in = from[k];
    const std::size_t width = width_;
    for (std::size_t i = 0; i < b.n; ++i) {
      if (state[i] != PointState::Active) continue;
      // Heights differ between points once some have stopped, so each point picks its own column.
      values[height[i] * width + i] = in[i];
      ++height[i];
    }
    ++c.most;
  }
}

void BlockStack::pop(const ComponentFlags& which, CoordBlock& b) {
  const std::size_t offset = offset_of(b);
  double* const to[4] = {b.x, b.y, b.z, b.t};
  const PointState* state = b.state;
  for (std::size_t k = 0; k < 4; ++k) {
    if (!which[k]) continue;
    Component& c = components_[k];
    std::uint32_t* height = c.height.data() + offset;
    const double* values = c.values.data() + offset;
    double* out = to[k];
    const std::size_t width = width_;
    for (std::size_t i = 0; i < b.n; ++i) {
      if (state[i] != PointState::Active || height[i] == 0) continue;
      --height[i];
      out[i] = values[height[i] * width + i];
    }
    if (c.most != 0) --c.most;
  }
}

BlockStackFrame::BlockStackFrame(CoordBlock& b) : block_(b), saved_(b.stack) {
  Pool& p = pool();
  if (p.stacks.size() == p.depth) p.stacks.push_back(std::make_unique<BlockStack>());
  BlockStack* stack = p.stacks[p.depth].get();
  ++p.depth;
  stack->reset(b.first, b.n);
  b.stack = stack;
}

BlockStackFrame::~BlockStackFrame() {
  block_.stack = saved_;
  --pool().depth;
}

}  // namespace meridra::engine
