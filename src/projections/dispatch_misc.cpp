// Globular and other world projections.
// Every other keyword answers "not mine".
#include "projections/calcofi.hpp"
#include "projections/families.hpp"
#include "projections/globular.hpp"
#include "projections/projection_support.hpp"
#include "projections/world_misc.hpp"

namespace meridra::projections {

DispatchResult misc_projection_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "larr") return DispatchResult(boxed(Larr{}));
  if (keyword == "lask") return DispatchResult(boxed(Lask{}));
  if (keyword == "nicol") return DispatchResult(boxed(Nicol{}));
  if (keyword == "gins8") return DispatchResult(boxed(Gins8{}));
  if (keyword == "vandg") return DispatchResult(boxed(Vandg{ctx.params.get_bool("over")}));
  if (keyword == "vandg2") return DispatchResult(boxed(Vandg2{false}));
  if (keyword == "vandg3") return DispatchResult(boxed(Vandg2{true}));
  if (keyword == "vandg4") return DispatchResult(boxed(Vandg4{}));
  if (keyword == "august") return DispatchResult(boxed(August{}));
  if (keyword == "calcofi") return DispatchResult(calcofi_setup(ctx));
  if (keyword == "bertin1953") return DispatchResult(boxed(Bertin1953{}));
  if (keyword == "bacon") return DispatchResult(boxed(Bacon{true, false}));
  if (keyword == "apian") return DispatchResult(boxed(Bacon{false, false}));
  if (keyword == "ortel") return DispatchResult(boxed(Bacon{false, true}));
  return not_mine();
}

}  // namespace meridra::projections
