// Pseudocylindrical projections.
// A keyword whose projection is not built yet answers "not mine" on its own line.
#include "projections/families.hpp"

namespace meridra::projections {

DispatchResult pseudocylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "oea") return not_mine();  // not built yet: oea
  if (keyword == "moll") return not_mine();  // not built yet: moll
  if (keyword == "sinu") return not_mine();  // not built yet: sinu
  if (keyword == "eck1") return not_mine();  // not built yet: eck1
  if (keyword == "eck2") return not_mine();  // not built yet: eck2
  if (keyword == "eck3") return not_mine();  // not built yet: eck3
  if (keyword == "eck4") return not_mine();  // not built yet: eck4
  if (keyword == "eck5") return not_mine();  // not built yet: eck5
  if (keyword == "eck6") return not_mine();  // not built yet: eck6
  if (keyword == "wag1") return not_mine();  // not built yet: wag1
  if (keyword == "wag2") return not_mine();  // not built yet: wag2
  if (keyword == "wag3") return not_mine();  // not built yet: wag3
  if (keyword == "wag4") return not_mine();  // not built yet: wag4
  if (keyword == "wag5") return not_mine();  // not built yet: wag5
  if (keyword == "wag6") return not_mine();  // not built yet: wag6
  if (keyword == "kav5") return not_mine();  // not built yet: kav5
  if (keyword == "kav7") return not_mine();  // not built yet: kav7
  if (keyword == "urm5") return not_mine();  // not built yet: urm5
  if (keyword == "urmfps") return not_mine();  // not built yet: urmfps
  if (keyword == "fouc") return not_mine();  // not built yet: fouc
  if (keyword == "fouc_s") return not_mine();  // not built yet: fouc_s
  if (keyword == "foucaut") return not_mine();  // not built yet: foucaut
  if (keyword == "foucaut_s") return not_mine();  // not built yet: foucaut_s
  if (keyword == "nell") return not_mine();  // not built yet: nell
  if (keyword == "nell_h") return not_mine();  // not built yet: nell_h
  if (keyword == "robin") return not_mine();  // not built yet: robin
  if (keyword == "putp1") return not_mine();  // not built yet: putp1
  if (keyword == "putp2") return not_mine();  // not built yet: putp2
  if (keyword == "putp3") return not_mine();  // not built yet: putp3
  if (keyword == "putp3p") return not_mine();  // not built yet: putp3p
  if (keyword == "putp4p") return not_mine();  // not built yet: putp4p
  if (keyword == "putp5") return not_mine();  // not built yet: putp5
  if (keyword == "putp5p") return not_mine();  // not built yet: putp5p
  if (keyword == "putp6") return not_mine();  // not built yet: putp6
  if (keyword == "putp6p") return not_mine();  // not built yet: putp6p
  if (keyword == "wink1") return not_mine();  // not built yet: wink1
  if (keyword == "wink2") return not_mine();  // not built yet: wink2
  if (keyword == "weren") return not_mine();  // not built yet: weren
  if (keyword == "boggs") return not_mine();  // not built yet: boggs
  if (keyword == "collg") return not_mine();  // not built yet: collg
  if (keyword == "crast") return not_mine();  // not built yet: crast
  if (keyword == "denoy") return not_mine();  // not built yet: denoy
  if (keyword == "fahey") return not_mine();  // not built yet: fahey
  if (keyword == "loxim") return not_mine();  // not built yet: loxim
  if (keyword == "hatano") return not_mine();  // not built yet: hatano
  if (keyword == "mbtfpp") return not_mine();  // not built yet: mbtfpp
  if (keyword == "mbtfpq") return not_mine();  // not built yet: mbtfpq
  if (keyword == "mbtfps") return not_mine();  // not built yet: mbtfps
  if (keyword == "mbt_s") return not_mine();  // not built yet: mbt_s
  if (keyword == "mbt_fps") return not_mine();  // not built yet: mbt_fps
  if (keyword == "qua_aut") return not_mine();  // not built yet: qua_aut
  if (keyword == "eqearth") return not_mine();  // not built yet: eqearth
  if (keyword == "gn_sinu") return not_mine();  // not built yet: gn_sinu
  if (keyword == "natearth") return not_mine();  // not built yet: natearth
  if (keyword == "natearth2") return not_mine();  // not built yet: natearth2
  return not_mine();
}

}  // namespace meridra::projections
