// Constructors of the grid- and file-based transformations (hgridshift, vgridshift, gridshift,
// xyzgridshift, deformation, defmodel, tinshift) while no grid reader is built in: each checks its
// required parameters as the full operation does and then reports that its file cannot be read.
#pragma once

#include "transformations/setup.hpp"

namespace meridra::transformations {

SetupResult make_hgridshift(const engine::TransformationContext& ctx);
SetupResult make_vgridshift(const engine::TransformationContext& ctx);
SetupResult make_gridshift(const engine::TransformationContext& ctx);
SetupResult make_xyzgridshift(const engine::TransformationContext& ctx);
SetupResult make_deformation(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
