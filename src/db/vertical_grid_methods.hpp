// How the EPSG grid methods that change heights apply the value they interpolate from their grid, each as
// its formula in the dataset says. The operations work in metres, positive up (the height frame of the
// factory turns a depth or a height in feet into that and back), so every rule is the multiplier by which
// the grid's value is added to that height on the way from the source CRS to the target CRS:
// - geoid models (Geographic3D to GravityRelatedHeight, Geog3D to Geog2D+GravityRelatedHeight): H = h - N,
//   multiplier -1; the Cayman Islands models (CI) give N in feet, H(ft) = h / 0.3048 - N(ft), so -0.3048;
// - hydroid models (Geographic3D to Depth, Geog3D to Geog2D+Depth): D = zeta - h, which is the height
//   h - zeta counted downwards, multiplier -1;
// - vertical offsets by grid interpolation (NZLVD, BEV AT, gtx, asc, PL txt, NRCan byn, gtg, PatchJGD,
//   VERTCON, GGXF): H2 = H1 + A, multiplier +1;
// - the NRCan geoid difference grids (Vertical change by geoid grid difference): H2 = H1 - A, multiplier -1.
// The layout in a method's name (gtx, NGS bin, byn ...) decides nothing: the grid layer reads a file by its
// content (GeoTIFF, GTX, NGS binary) and refuses, naming it, a file of any other layout.
// A method whose formula a grid shift cannot follow is refused with the reason: the NEU velocity grid needs
// the epochs of its source and target CRSs, which the database does not hold, the TIN offsets are no grid,
// and a vertical method without a rule here has no known sign. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace meridra::db {

struct VerticalGridUse {
  double multiplier = -1.0;  // the grid's value (metres, or the unit below) times this is added, forward
  std::string refusal;       // not empty: the method is not run, and this says why
};

// None for a grid method that does not change heights (NTv2, NADCON, geocentric translation grids ...):
// those shift latitude and longitude.
std::optional<VerticalGridUse> vertical_grid_use(std::string_view method_name);

}  // namespace meridra::db
