// "tinshift": shifts coordinates horizontally, vertically or both by linear interpolation in a
// triangulated network read once, at construction, from a TIN shift file. Coordinates are used in the
// units of the file's vertices; time passes through.
#pragma once

#include "engine/core/coord_operation.hpp"
#include "grids/tinshift/tinshift_index.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct TinShiftTransform final : engine::CoordOperation {
  grids::TinShiftIndex index;

  std::string fmt() const override;
  // A point outside the network without a usable fallback is kind OutsideGrid.
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
};

// The file named by "grids" (else "file"), taken whole from the context's file provider only: kind MissingParam
// without either parameter, kind FileNotFoundOrInvalid without the file, kind IllegalArgValue for a file that is not a
// TIN shift file.
SetupResult make_tinshift(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
