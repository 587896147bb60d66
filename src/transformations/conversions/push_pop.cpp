#include "transformations/conversions/push_pop.hpp"

#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using engine::IoUnits;

engine::ComponentFlags read_which(const engine::ParamSource& p) {
  engine::ComponentFlags w{p.has("v_1"), p.has("v_2"), p.has("v_3"), p.has("v_4")};
  if (!w[0] && !w[1] && !w[2] && !w[3]) w = {true, true, true, true};
  return w;
}

std::string which_text(std::string_view name, const engine::ComponentFlags& w) {
  std::string flags = "[";
  for (std::size_t k = 0; k < 4; ++k) flags += std::string(k ? ", " : "") + (w[k] ? "true" : "false");
  flags += "]";
  return engine::DebugText(name).raw("which", flags).str();
}

}  // namespace

std::string PushOp::fmt() const { return which_text("PushOp", which); }
engine::OpResult<Coord4> PushOp::fwd4d(Coord4 c) const {
  engine::CoordStack::push(which, c);
  return c;
}
engine::OpResult<Coord4> PushOp::inv4d(Coord4 c) const { return engine::CoordStack::pop(which, c); }

std::string PopOp::fmt() const { return which_text("PopOp", which); }
engine::OpResult<Coord4> PopOp::fwd4d(Coord4 c) const { return engine::CoordStack::pop(which, c); }
engine::OpResult<Coord4> PopOp::inv4d(Coord4 c) const {
  engine::CoordStack::push(which, c);
  return c;
}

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
