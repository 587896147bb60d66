// Constructors of the file-based transformations defmodel and tinshift while their readers are not built
// in: each checks its required parameters as the full operation does and then reports that its file
// cannot be read.
#pragma once

#include "transformations/setup.hpp"

namespace meridra::transformations {

SetupResult make_defmodel(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
