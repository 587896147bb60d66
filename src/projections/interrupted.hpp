// Interrupted projections assembled from unit-sphere sinusoidal and Mollweide pieces obtained from the
// registry: Goode's homolosine ("goode"), the interrupted homolosine in twelve lobes ("igh", "igh_o") and
// the interrupted Mollweide in six lobes ("imoll", "imoll_o"). The pieces are spherical with central
// meridian 0; the step applies the real central meridian, size and offsets. Immutable; thread-safe.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/contexts.hpp"
#include "engine/core/coord.hpp"
#include "engine/core/coord_operation.hpp"
#include "engine/core/operation_setup.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::projections {

// A parameter source without content: every lookup answers absent.
class EmptyParams final : public engine::ParamSource {
 public:
  std::optional<double> get_angle(std::string_view) const override { return std::nullopt; }
  std::optional<double> get_f64(std::string_view) const override { return std::nullopt; }
  std::optional<std::int64_t> get_i64(std::string_view) const override { return std::nullopt; }
  std::optional<std::string> get_str(std::string_view) const override { return std::nullopt; }
  bool get_bool(std::string_view) const override { return false; }
  bool has(std::string_view) const override { return false; }
};

// One piece of an interrupted map: the piece's operation about its own central meridian lam0, moved by
// (x0, y0) on the map.
struct Lobe {
  engine::CoordOperationPtr op;
  double lam0 = 0;
  double x0 = 0;
  double y0 = 0;
};

// Where the inverse accepts a lobe's answer (bounds inclusive).
struct LobeWindow {
  double lat_min, lat_max, lon_min, lon_max;
};

// The lobe layout of one interrupted projection: its name, the inverse windows in zone order, and the
// forward's choice of zone (index into the lobes) for a longitude and latitude.
struct LobeLayout {
  const char* name;
  std::vector<LobeWindow> windows;
  int (*zone_of)(double lam, double phi);
  double max_abs_y;  // an inverse beyond this |y| fails at once (infinity: no such limit)
};

struct Interrupted {
  const LobeLayout* layout = nullptr;
  std::vector<Lobe> lobes;

  std::string fmt() const { return std::string("<") + layout->name + ">"; }
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Goode's homolosine: the sinusoidal equatorward of phi_joint, the latitude where the two projections'
// parallels have one length, and Mollweide poleward of it, moved by shift (toward the equator) so that
// the two meet there.
struct Goode {
  engine::CoordOperationPtr sinu;
  engine::CoordOperationPtr moll;
  double phi_joint = 0;
  double shift = 0;

  std::string fmt() const;
  engine::OpResult<engine::Coord2> fwd(engine::Coord2 lp) const;
  engine::OpResult<engine::Coord2> inv(engine::Coord2 xy) const;
};

// Constructors: any failure to build the pieces is kind Other.
engine::OpResult<engine::OperationSetup> igh_setup(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> igh_o_setup(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> goode_setup(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> imoll_setup(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> imoll_o_setup(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
