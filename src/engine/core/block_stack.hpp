// BlockStack: the push/pop stacks of the points of one block on the batch road. Every point keeps its
// own four value stacks, as it would on the point road in a CoordStack frame of its own: a value pushed
// for a point is popped for that point only, and a point that stops (fails or finishes) leaves the
// stacks of the others where they are. The values are kept as columns over the block (the k-th value
// pushed of every point side by side), so that a push or a pop is one loop over the block.
// A pipeline with push or pop steps runs a block inside a BlockStackFrame, which points the block at a
// stack of the calling thread that is empty for each of its points; the stacks are recycled per thread.
// Used by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/coord_block.hpp"
#include "engine/core/coord_stack.hpp"

namespace meridra::engine {

class BlockStack {
 public:
  // Ready for a block of `width` points whose first point has the index `first` in the outermost
  // block; every point's stacks empty.
  void reset(std::size_t first, std::size_t width);
  // Requires: `b` lies within the block the stack was reset for (checked; a broken invariant throws).
  // Appends the selected components of each active point of `b` to that point's stacks.
  void push(const ComponentFlags& which, const CoordBlock& b);
  // Takes the last value of each selected, non-empty stack of each active point of `b` into the point;
  // components whose stack is empty or that are not selected keep their value.
  void pop(const ComponentFlags& which, CoordBlock& b);

 private:
  struct Component {
    std::vector<std::uint32_t> height;  // values held, per point
    std::vector<double> values;         // column c holds the c-th value of every point
    std::uint32_t columns = 0;          // columns allocated in `values`
    std::uint32_t most = 0;             // no point holds more values than this
  };
  std::size_t offset_of(const CoordBlock& b) const;

  std::size_t first_ = 0;
  std::size_t width_ = 0;
  std::array<Component, 4> components_;
};

// Points the block at an empty stack of the calling thread for its lifetime and gives the block its
// former stack back when it ends (exceptions included).
class BlockStackFrame {
 public:
  explicit BlockStackFrame(CoordBlock& b);
  ~BlockStackFrame();
  BlockStackFrame(const BlockStackFrame&) = delete;
  BlockStackFrame& operator=(const BlockStackFrame&) = delete;

 private:
  CoordBlock& block_;
  BlockStack* saved_;
};

}  // namespace meridra::engine
