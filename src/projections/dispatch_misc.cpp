// Globular and other world projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult misc_projection_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "larr") return not_mine();  // not built yet: larr
  if (keyword == "lask") return not_mine();  // not built yet: lask
  if (keyword == "nicol") return not_mine();  // not built yet: nicol
  if (keyword == "gins8") return not_mine();  // not built yet: gins8
  if (keyword == "vandg") return not_mine();  // not built yet: vandg
  if (keyword == "vandg2") return not_mine();  // not built yet: vandg2
  if (keyword == "vandg3") return not_mine();  // not built yet: vandg3
  if (keyword == "vandg4") return not_mine();  // not built yet: vandg4
  if (keyword == "august") return not_mine();  // not built yet: august
  if (keyword == "calcofi") return not_mine();  // not built yet: calcofi
  if (keyword == "bertin1953") return not_mine();  // not built yet: bertin1953
  if (keyword == "bacon") return not_mine();  // not built yet: bacon
  if (keyword == "apian") return not_mine();  // not built yet: apian
  if (keyword == "ortel") return not_mine();  // not built yet: ortel
  return not_mine();
}

}  // namespace meridra::projections
