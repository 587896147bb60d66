// Whether a transformation can use a CRS at all. A reader takes any method name a text gives (a PROJ
// "+proj=" keyword, a WKT method name it has no entry for) and any parameter value, but no transformer
// from or to a CRS whose projection the engine cannot build could ever be made: the callers of the
// readers refuse such a CRS when it is read, saying why. Reads the CRS only; any thread.
#pragma once

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Kind InvalidCrs when a projected CRS in it (the CRS itself, a bound CRS's source, a compound CRS's
// components) names a projection method the engine does not have ("unknown projection method" and the
// name), or its projection does not compile (the engine's own text, such as the UTM zone it refused).
engine::OpStatus check_usable_crs(const Crs& crs);

}  // namespace meridra::crs
