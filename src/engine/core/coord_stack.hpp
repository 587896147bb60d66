// CoordStack: the per-thread stack of push/pop frames of the point road. Each frame holds four value
// stacks, one per coordinate component. Pipeline runs enter a fresh frame before their first step and leave
// it after the last, so values saved by "push" never leak from one run into another. (On the batch road a
// pipeline keeps its points' values in a BlockStack instead.) Thread-local: every thread has
// its own stack (created with one base frame on first use, released at thread exit) and no locks are
// taken; a run must start and end on the same thread.
#pragma once

#include <array>

#include "engine/core/coord.hpp"

namespace meridra::engine {

// Which components an operation selects, in the order v_1 (x) .. v_4 (t).
using ComponentFlags = std::array<bool, 4>;

class CoordStack {
 public:
  // Appends a fresh frame with four empty value stacks.
  static void enter();
  // Removes the top frame and its values; the base frame is never removed.
  static void leave();
  // Appends each selected component of c to its value stack of the top frame.
  static void push(const ComponentFlags& which, const Coord4& c);
  // Takes the last value of each selected, non-empty value stack of the top frame into the result;
  // components whose stack is empty or that are not selected keep their input value.
  static Coord4 pop(const ComponentFlags& which, Coord4 c);
  // Number of frames of the calling thread's stack (1 outside pipeline runs).
  static std::size_t depth();
};

// Enters a frame for its lifetime, so every way out of a run leaves it (exceptions included).
class CoordStackFrame {
 public:
  CoordStackFrame() { CoordStack::enter(); }
  ~CoordStackFrame() { CoordStack::leave(); }
  CoordStackFrame(const CoordStackFrame&) = delete;
  CoordStackFrame& operator=(const CoordStackFrame&) = delete;
};

}  // namespace meridra::engine
