// Whether a transformation can use a CRS at all, and the form it uses. A reader takes any method name a
// text gives (a PROJ "+proj=" keyword, a WKT method name it has no entry for) and any parameter value, but
// no transformer from or to a CRS whose projection the engine cannot build could ever be made: the callers
// of the readers refuse such a CRS when it is read, saying why. A bound CRS is used as its source with the
// shift to WGS 84 on its datum (fold_bound_crs), the form in which it is then shown and transformed. Reads
// the CRS only; any thread.
#pragma once

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Kind InvalidCrs when a projected CRS in it (the CRS itself, a bound CRS's source, a compound CRS's
// components) names a projection method the engine does not have ("unknown projection method" and the
// name), or its projection does not compile (the engine's own text, such as the UTM zone it refused).
engine::OpStatus check_usable_crs(const Crs& crs);

// The CRS with its bound CRSs folded into their sources (fold_bound_crs), checked as check_usable_crs
// does; the error of either.
engine::OpResult<Crs> usable_form(Crs crs);

}  // namespace meridra::crs
