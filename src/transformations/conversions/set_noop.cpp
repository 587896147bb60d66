/*
 * Set picks a constant or the input component slot by slot, and both constructors hand their state
 * to make_setup with no failing path.
 */
#include "transformations/conversions/set_noop.hpp"

#include "engine/core/debug_text.hpp"

namespace meridra::transformations {

std::string Set::fmt() const {
  std::string list = "[";
  for (std::size_t k = 0; k < 4; ++k) {
    if (k) list += ", ";
    // An unset slot prints as None, so a Set holding just v_3 = 10 shows three None entries.
    list += v[k] ? "Some(" + engine::debug_number(*v[k]) + ")" : "None";
  }
  list += "]";
  return engine::DebugText("Set").raw("v", list).str();
}

engine::OpResult<engine::Coord4> Set::fwd4d(engine::Coord4 c) const {
  // With v_3 = 10 alone, (1, 2, 3, 4) becomes (1, 2, 10, 4). The replaced value is not kept, so no
  // direction can restore it.
  return engine::Coord4{v[0].value_or(c.x), v[1].value_or(c.y), v[2].value_or(c.z), v[3].value_or(c.t)};
}

std::string Noop::fmt() const { return engine::DebugText("Noop").str(); }

SetupResult make_set(const engine::TransformationContext& ctx) {
  Set op;
  op.v = {ctx.params.get_f64("v_1"), ctx.params.get_f64("v_2"), ctx.params.get_f64("v_3"),
          ctx.params.get_f64("v_4")};
  return make_setup(std::move(op), engine::IoUnits::Whatever, engine::IoUnits::Whatever);
}

SetupResult make_noop(const engine::TransformationContext&) {
  return make_setup(Noop{}, engine::IoUnits::Whatever, engine::IoUnits::Whatever);
}

}  // namespace meridra::transformations
