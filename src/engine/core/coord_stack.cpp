#include "engine/core/coord_stack.hpp"

#include <vector>

namespace meridra::engine {
namespace {

struct Frame {
  std::array<std::vector<double>, 4> v;
};

// Frames above `depth` stay allocated for reuse: a pipeline run enters and leaves one frame per point,
// and recycling keeps that to a few stores instead of constructing and destroying four vectors.
struct Stack {
  std::vector<Frame> frames = std::vector<Frame>(1);
  std::size_t depth = 1;  // frames in use; frames[depth - 1] is the top

  Frame* top() { return depth == 0 ? nullptr : &frames[depth - 1]; }
};

// Created with its base frame on the thread's first use, destroyed at thread exit.
Stack& stack() {
  thread_local Stack s;
  return s;
}

double& component(Coord4& c, std::size_t k) {
  switch (k) {
    case 0: return c.x;
    case 1: return c.y;
    case 2: return c.z;
    default: return c.t;
  }
}

}  // namespace

void CoordStack::enter() {
  Stack& s = stack();
  if (s.frames.size() == s.depth) s.frames.emplace_back();
  ++s.depth;
}

void CoordStack::leave() {
  Stack& s = stack();
  if (s.depth < 2) return;
  for (std::vector<double>& values : s.frames[s.depth - 1].v) values.clear();
  --s.depth;
}

void CoordStack::push(const ComponentFlags& which, const Coord4& c) {
  Frame* top = stack().top();
  if (!top) return;
  Coord4 copy = c;
  for (std::size_t k = 0; k < 4; ++k) {
    if (which[k]) top->v[k].push_back(component(copy, k));
  }
}

Coord4 CoordStack::pop(const ComponentFlags& which, Coord4 c) {
  Frame* top = stack().top();
  if (!top) return c;
  for (std::size_t k = 0; k < 4; ++k) {
    std::vector<double>& values = top->v[k];
    if (which[k] && !values.empty()) {
      component(c, k) = values.back();
      values.pop_back();
    }
  }
  return c;
}

std::size_t CoordStack::depth() { return stack().depth; }

}  // namespace meridra::engine
