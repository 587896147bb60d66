// "gridshift": the general grid-based shift. At construction it decides from the file format and, for
// GeoTIFF, from the metadata item TYPE and the band roles whether its grids hold horizontal offsets
// (NTv2 arc-seconds, or GeoTIFF bands read through a plan), a height offset, both, or longitude, latitude
// and height offsets in degrees and metres; it samples bilinearly or biquadratically.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/coord_operation.hpp"
#include "grids/grid_model.hpp"
#include "transformations/setup.hpp"
#include "transformations/transformations/grid_loading.hpp"

namespace meridra::transformations {

enum class GridShiftKind : std::uint8_t { HorizontalArcSec, Vertical, HorizontalGeoTiff, Geographic3DOffset, Xyz };

const char* grid_shift_kind_name(GridShiftKind k) noexcept;

struct GridShift final : engine::CoordOperation {
  std::vector<grids::GridSet> grids;
  GridShiftKind kind = GridShiftKind::Vertical;
  std::optional<HShiftPlan> hplan;     // HorizontalGeoTiff and Geographic3DOffset only
  std::optional<std::size_t> idx_z;    // Geographic3DOffset only
  grids::InterpolationMethod interpolation = grids::InterpolationMethod::Bilinear;
  bool no_z_transform = false;

  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  // The 2-D and 3-D slots keep the interface's refusal (kind InvalidOp forward, NoInverseOp inverse).

  // (longitude, latitude, height) offsets of a sampled value list, radians and metres.
  engine::Coord3 shift_of(const std::vector<double>& v) const noexcept;
  // shift_of, refusing (kind CoordTransfmGeneric) an Xyz sample with fewer than two values.
  engine::OpResult<engine::Coord3> checked_shift(const std::vector<double>& v) const;
};

SetupResult make_gridshift(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
