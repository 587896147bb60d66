// Pseudocylindrical projections.
// Every other keyword answers "not mine".
#include "projections/eckert_wagner.hpp"
#include "projections/families.hpp"
#include "projections/flat_polar.hpp"
#include "projections/moll_sinu.hpp"
#include "projections/projection_support.hpp"
#include "projections/pseudo_misc.hpp"
#include "projections/putnins.hpp"
#include "projections/tabular.hpp"
#include "projections/winkel_oea.hpp"

namespace meridra::projections {

DispatchResult pseudocylindrical_by_name(std::string_view keyword, const engine::ProjectionContext& ctx) {
  if (keyword == "oea") return oea_setup(ctx);
  if (keyword == "moll") return DispatchResult(moll_setup());
  if (keyword == "sinu") return sinu_setup(ctx);
  if (keyword == "eck1") return DispatchResult(boxed(Eck1{}));
  if (keyword == "eck2") return DispatchResult(boxed(Eck2{}));
  if (keyword == "eck3") return DispatchResult(boxed(Eck3{0.4222382003157712, 0.8444764006315424, 1.0, 0.4052847345693511}));
  if (keyword == "eck4") return DispatchResult(boxed(Eck4{}));
  if (keyword == "eck5") return DispatchResult(boxed(Eck5{}));
  if (keyword == "eck6") return DispatchResult(eck6_setup());
  if (keyword == "wag1") return DispatchResult(wag1_setup());
  if (keyword == "wag2") return DispatchResult(boxed(Wag2{}));
  if (keyword == "wag3") return DispatchResult(wag3_setup(ctx));
  if (keyword == "wag4") return DispatchResult(wag4_setup());
  if (keyword == "wag5") return DispatchResult(wag5_setup());
  if (keyword == "wag6") return DispatchResult(boxed(Eck3{1.0, 1.0, 0.0, 0.3039635509270133}));
  if (keyword == "kav5") return DispatchResult(boxed(Sts{0.899998670990378, 1.50488, 0.7383397691949881, false}));
  if (keyword == "kav7") return DispatchResult(boxed(Eck3{0.8660254037844, 1.0, 0.0, 0.3039635509270133}));
  if (keyword == "urm5") return urm5_setup(ctx);
  if (keyword == "urmfps") return urmfps_setup(ctx);
  if (keyword == "fouc") return DispatchResult(boxed(Sts{1.0, 2.0, 0.5, true}));
  if (keyword == "fouc_s") return fouc_s_setup(ctx);
  if (keyword == "foucaut") return DispatchResult(boxed(Sts{1.0, 2.0, 0.5, true}));
  if (keyword == "foucaut_s") return fouc_s_setup(ctx);
  if (keyword == "nell") return DispatchResult(boxed(Nell{}));
  if (keyword == "nell_h") return DispatchResult(boxed(NellH{}));
  if (keyword == "robin") return DispatchResult(boxed(Robin{}));
  if (keyword == "putp1") return DispatchResult(boxed(Eck3{1.8949, 0.94745, -0.5, 0.3039635509270133}));
  if (keyword == "putp2") return DispatchResult(boxed(Putp2{}));
  if (keyword == "putp3") return DispatchResult(boxed(Putp3{0.4052847344}));
  if (keyword == "putp3p") return DispatchResult(boxed(Putp3{0.2026423672}));
  if (keyword == "putp4p") return DispatchResult(boxed(Putp4p{}));
  if (keyword == "putp5") return DispatchResult(boxed(Putp5{2.0, 1.0}));
  if (keyword == "putp5p") return DispatchResult(boxed(Putp5{1.5, 0.5}));
  if (keyword == "putp6") return DispatchResult(boxed(Putp6{1.01346, 0.9191, 4.0, 2.147143718212938, 2.0}));
  if (keyword == "putp6p") return DispatchResult(boxed(Putp6{0.44329, 0.80404, 6.0, 5.61125, 3.0}));
  if (keyword == "wink1") return DispatchResult(wink1_setup(ctx));
  if (keyword == "wink2") return DispatchResult(wink2_setup(ctx));
  if (keyword == "weren") return DispatchResult(boxed(Weren{}));
  if (keyword == "boggs") return DispatchResult(boxed(Boggs{}));
  if (keyword == "collg") return DispatchResult(boxed(Collg{}));
  if (keyword == "crast") return DispatchResult(boxed(Crast{}));
  if (keyword == "denoy") return DispatchResult(boxed(Denoy{}));
  if (keyword == "fahey") return DispatchResult(boxed(Fahey{}));
  if (keyword == "loxim") return loxim_setup(ctx);
  if (keyword == "hatano") return DispatchResult(boxed(Hatano{}));
  if (keyword == "mbtfpp") return DispatchResult(boxed(MbtFpp{}));
  if (keyword == "mbtfpq") return DispatchResult(boxed(MbtFpq{}));
  if (keyword == "mbtfps") return DispatchResult(mbtfps_setup());
  if (keyword == "mbt_s") return DispatchResult(boxed(Sts{0.9169370277078085, 1.48875, 0.732552432440352, false}));
  if (keyword == "mbt_fps") return DispatchResult(boxed(MbtFps{}));
  if (keyword == "qua_aut") return DispatchResult(boxed(Sts{1.0, 2.0, 0.5, false}));
  if (keyword == "eqearth") return eqearth_setup(ctx);
  if (keyword == "gn_sinu") return gn_sinu_setup(ctx);
  if (keyword == "natearth") return DispatchResult(boxed(NatEarth{}));
  if (keyword == "natearth2") return DispatchResult(boxed(NatEarth2{}));
  return not_mine();
}

}  // namespace meridra::projections
