/*
 * Keeps saved coordinate components in a per-thread stack of frames, each with four independent
 * value stacks. enter and leave bracket a nested scope, and push and pop work on the top frame, so
 * values saved outside a scope are out of reach inside it.
 */
#include "transformations/coord_stack.hpp"

#include <vector>

namespace meridra::transformations {
namespace {

struct Frame {
  std::array<std::vector<double>, 4> v;
};

// Created with its base frame on the thread's first use, destroyed at thread exit.
std::vector<Frame>& frames() {
  thread_local std::vector<Frame> stack(1);
  return stack;
}

double& component(engine::Coord4& c, std::size_t k) {
  switch (k) {
    case 0: return c.x;
    case 1: return c.y;
    case 2: return c.z;
    default: return c.t;
  }
}

}  // namespace

void CoordStack::enter() { frames().emplace_back(); }

void CoordStack::leave() {
  std::vector<Frame>& s = frames();
  // The base frame stays, so an unmatched leave does nothing. Leaving discards values that were
  // pushed in the frame and not popped.
  if (s.size() >= 2) s.pop_back();
}

void CoordStack::push(const ComponentFlags& which, const engine::Coord4& c) {
  std::vector<Frame>& s = frames();
  if (s.empty()) return;
  // component needs a mutable reference, hence the copy.
  engine::Coord4 copy = c;
  for (std::size_t k = 0; k < 4; ++k) {
    if (which[k]) s.back().v[k].push_back(component(copy, k));
  }
}

engine::Coord4 CoordStack::pop(const ComponentFlags& which, engine::Coord4 c) {
  std::vector<Frame>& s = frames();
  if (s.empty()) return c;
  for (std::size_t k = 0; k < 4; ++k) {
    std::vector<double>& values = s.back().v[k];
    // A component whose stack is empty keeps its incoming value. Pushing z = 5 then z = 7 gives
    // back 7, then 5.
    if (which[k] && !values.empty()) {
      component(c, k) = values.back();
      values.pop_back();
    }
  }
  return c;
}

std::size_t CoordStack::depth() { return frames().size(); }

}  // namespace meridra::transformations
