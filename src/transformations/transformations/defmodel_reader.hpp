// Reading a deformation-model master file into its model: the keys, the extents, the time functions and
// the component grids; and the defmodel step built from it, which stands on the model's evaluation.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/contexts.hpp"
#include "engine/core/op_error.hpp"
#include "transformations/setup.hpp"
#include "transformations/transformations/defmodel.hpp"

namespace meridra::transformations {

// "2010-06-01T00:00:00Z" as a decimal year (Gregorian calendar, from 1582 on); none when malformed.
std::optional<double> parse_model_date(std::string_view text);

// Everything of the model but the ellipsoid. Errors as create_defmodel's.
engine::OpResult<Defmodel> read_defmodel(std::string_view text, const engine::FileProvider& files);

// Reads the master file named by "model" and every component grid from the context's file provider only. Kind
// MissingParam without "model"; kind FileNotFoundOrInvalid for a missing or non-UTF-8 master file and for a component
// grid that is missing, unreadable or of a kind the model's units cannot take; kind IllegalArgValue for any fault of
// the JSON.
SetupResult create_defmodel(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
