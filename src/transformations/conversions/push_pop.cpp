/*
 * Saves chosen coordinate components on a stack and brings them back later, so that steps in
 * between can change them. Push and pop mirror each other: the inverse of one does what the
 * forward of the other does, which lets a sequence run backwards. Blocks use their own stack when
 * they have one, otherwise the per-point methods do the work.
 */
#include "transformations/conversions/push_pop.hpp"

#include "engine/core/block_stack.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using engine::IoUnits;

engine::ComponentFlags read_which(const engine::ParamSource& p) {
  engine::ComponentFlags w{p.has("v_1"), p.has("v_2"), p.has("v_3"), p.has("v_4")};
  // Naming no component selects all four, so a bare push or pop still has an effect.
  if (!w[0] && !w[1] && !w[2] && !w[3]) w = {true, true, true, true};
  return w;
}

std::string which_text(std::string_view name, const engine::ComponentFlags& w) {
  std::string flags = "[";
  for (std::size_t k = 0; k < 4; ++k) flags += std::string(k ? ", " : "") + (w[k] ? "true" : "false");
  flags += "]";
  return engine::DebugText(name).raw("which", flags).str();
}

// Saves or restores on the block's own stacks; a block that has none (a push or pop not run by a
// pipeline) goes point by point through the thread's CoordStack.
void save(const engine::CoordOperation& op, const engine::ComponentFlags& which, engine::CoordBlock& b, bool forward) {
  // The qualified call skips the virtual override; a plain op.fwd_block would come straight back
  // here and recurse without end. The direction decides which per-point method the base runs, and
  // it must be the one that pushes: fwd4d for PushOp, inv4d for PopOp.
  if (b.stack == nullptr) return forward ? op.CoordOperation::fwd_block(b) : op.CoordOperation::inv_block(b);
  b.stack->push(which, b);
}

void restore(const engine::CoordOperation& op, const engine::ComponentFlags& which, engine::CoordBlock& b,
             bool forward) {
  if (b.stack == nullptr) return forward ? op.CoordOperation::fwd_block(b) : op.CoordOperation::inv_block(b);
  b.stack->pop(which, b);
}

}  // namespace

std::string PushOp::fmt() const { return which_text("PushOp", which); }
engine::OpResult<Coord4> PushOp::fwd4d(Coord4 c) const {
  // Only the stack changes; the point itself goes on unaltered.
  engine::CoordStack::push(which, c);
  return c;
}
engine::OpResult<Coord4> PushOp::inv4d(Coord4 c) const { return engine::CoordStack::pop(which, c); }
void PushOp::fwd_block(engine::CoordBlock& b) const { save(*this, which, b, true); }
void PushOp::inv_block(engine::CoordBlock& b) const { restore(*this, which, b, false); }

std::string PopOp::fmt() const { return which_text("PopOp", which); }
engine::OpResult<Coord4> PopOp::fwd4d(Coord4 c) const { return engine::CoordStack::pop(which, c); }
engine::OpResult<Coord4> PopOp::inv4d(Coord4 c) const {
  engine::CoordStack::push(which, c);
  return c;
}
// The flag passed is the direction of the call, not the kind of stack action: here forward means
// restore, while PushOp restores on its inverse.
void PopOp::fwd_block(engine::CoordBlock& b) const { restore(*this, which, b, true); }
void PopOp::inv_block(engine::CoordBlock& b) const { save(*this, which, b, false); }

SetupResult make_push(const engine::TransformationContext& ctx) {
  PushOp op;
  op.which = read_which(ctx.params);
  return make_setup(std::move(op), IoUnits::Whatever, IoUnits::Whatever);
}

SetupResult make_pop(const engine::TransformationContext& ctx) {
  PopOp op;
  op.which = read_which(ctx.params);
  return make_setup(std::move(op), IoUnits::Whatever, IoUnits::Whatever);
}

}  // namespace meridra::transformations
