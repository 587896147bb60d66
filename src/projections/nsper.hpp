// Views of the globe from a height h above its surface: the near-sided perspective ("nsper"), the
// tilted perspective ("tpers", image plane tilted by "tilt" and turned by "azi"), and the geostationary
// satellite view ("geos": scanning angles times the satellite distance, sweep axis by "sweep").
// States are immutable after construction; const methods may be called from many threads.
#pragma once

#include "projections/azimuthal_mode.hpp"
#include "projections/projection_support.hpp"

namespace meridra::projections {

struct Nsper {
  double sinph0 = 0;  // oblique aspect only
  double cosph0 = 0;
  double p = 1;       // distance of the viewpoint from the centre, units of a
  double rp = 1;      // 1/p
  double pn1 = 0;     // height / a
  double pfact = 0;   // (p + 1)/pn1
  double h = 0;       // 1/pn1
  double cg = 0;      // cos and sin of the azimuth, sin and cos of the tilt (0 when untilted)
  double sg = 0;
  double sw = 0;
  double cw = 0;
  AzimuthalMode mode = AzimuthalMode::Equit;
  bool tilt = false;
  double phi0 = 0;

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

struct Geos {
  bool spherical = true;
  bool flip_axis = false;   // sweep "x"
  double radius_p = 1;      // sqrt(1 - es), or 1
  double radius_p2 = 1;     // 1 - es, or 1
  double radius_p_inv2 = 1; // 1/(1 - es), or 1
  double radius_g = 1;      // distance of the satellite from the centre, units of a
  double radius_g_1 = 0;    // h / a
  double c = 0;             // radius_g^2 - 1

  std::string fmt() const;
  engine::OpResult<Xy> fwd(Xy lp) const;
  engine::OpResult<Xy> inv(Xy xy) const;
};

engine::OpResult<engine::OperationSetup> nsper_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> tpers_new(const engine::ProjectionContext& ctx);
engine::OpResult<engine::OperationSetup> geos_new(const engine::ProjectionContext& ctx);

}  // namespace meridra::projections
