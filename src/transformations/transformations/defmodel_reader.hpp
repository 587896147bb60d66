// Reading a deformation-model master file into its model: the keys, the extents, the time functions and
// the component grids. Used by the defmodel constructor.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/contexts.hpp"
#include "engine/core/op_error.hpp"
#include "transformations/transformations/defmodel.hpp"

namespace meridra::transformations {

// "2010-06-01T00:00:00Z" as a decimal year (Gregorian calendar, from 1582 on); none when malformed.
std::optional<double> parse_model_date(std::string_view text);

// Everything of the model but the ellipsoid. Errors as create_defmodel's.
engine::OpResult<Defmodel> read_defmodel(std::string_view text, const engine::FileProvider& files);

}  // namespace meridra::transformations
