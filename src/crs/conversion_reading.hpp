// What the projection of a conversion computes with, found by setting its PROJ view up on the figure of
// its datum (compiler/projection_reading.hpp), and the EPSG view that states exactly that: a parameter for
// every entry the projection reads, under the name its method reads back as the same key, and the values
// the projection fixes itself (UPS's pole, scale and false origin). Entries the projection ignores get no
// parameter, whatever their key ("+lonc" of a transverse Mercator, "+LAT_0"). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/projection_reading.hpp"
#include "crs/conversion.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::crs {

// An angle key in degrees, read by `source` from `list`: a plain decimal is taken as written, so that
// "46.5" stays exactly 46.5 rather than coming back from radians an ulp away; other forms (degrees,
// minutes and seconds) go through radians. None where `source` reads no angle.
std::optional<double> angle_in_degrees(const engine::ParamSource& source, const engine::ParamList& list,
                                       std::string_view key);

// The PROJ view as the engine's parameter list.
engine::ParamList proj_param_list(const std::vector<ProjParam>& proj_params);
// The entry of the PROJ view that proj_param_list's look-ups of the key find (the first with it), read
// where it is; null when none has the key.
const ProjParam* first_proj_param(const std::vector<ProjParam>& proj_params, std::string_view key) noexcept;

// The projection step of the conversion: "+proj=", the keyword it runs (the Mercator on the semi-major
// sphere for the Pseudo-Mercator) and its PROJ parameters, as the list a step's text of them reads as.
engine::ParamList conversion_step_params(const Conversion& conversion);
// Whether conversion_step_params(conversion) is `step` with at most the entries of keys outside
// `depends_on` left out ("proj" is never left out, and a key is left out with all its entries or none): the
// same keys, values and order otherwise.
bool is_conversion_step_within(const Conversion& conversion, const engine::ParamList& step,
                               const std::vector<std::string>& depends_on);

// Keys of a PROJ CRS string that the CRS's own parts hold (the keyword, datum, figure, shift to WGS 84,
// prime meridian) and the flags of the string itself: a conversion's PROJ view never speaks for them, and
// its step text never writes them.
bool is_crs_part_key(std::string_view key) noexcept;

// Keys of a PROJ view that the step around the projection reads rather than the projection: the axis
// order, the units, grids and datum shifts. A projection's reading never counts them.
bool is_step_frame_key(std::string_view key) noexcept;

// The projection of the conversion set up on the ellipsoid, with what it reads; the step alone.
engine::OpResult<engine::ProjectionReading> read_conversion(const Conversion& conversion,
                                                            const engine::Ellipsoid& ellipsoid);
engine::OpResult<engine::Pj> set_up_conversion(const Conversion& conversion, const engine::Ellipsoid& ellipsoid);

// The parameters the reading says the projection computes with, in the order origin, scale, false origin,
// then the others as the text gives them; named for `method_name` (the conversion's EPSG name). An entry
// no parameter name of the method stands for (a flag such as "+south", "+no_rot") has none: the method's
// name or nothing states it.
std::vector<ConversionParameter> parameters_in_use(const Conversion& conversion, std::string_view method_name,
                                                   const engine::ProjectionReading& reading);

}  // namespace meridra::crs
