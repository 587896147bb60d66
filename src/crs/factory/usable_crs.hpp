// Whether a transformation can use a CRS at all, and the form it uses. A reader takes any method name a
// text gives (a PROJ "+proj=" keyword, a WKT method name it has no entry for) and any parameter value, but
// no transformer from or to a CRS whose projection the engine cannot build could ever be made: the callers
// of the readers refuse such a CRS when it is read, saying why. A bound CRS is used as its source with the
// shift to WGS 84 on its datum (fold_bound_crs), the form in which it is then shown and transformed. Reads
// the CRS only; any thread.
#pragma once

#include "crs/crs.hpp"
#include "crs/crs_as_read.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Kind InvalidCrs when a projected CRS in it (the CRS itself, a bound CRS's source, a compound CRS's
// components) names a projection method the engine does not have ("unknown projection method" and the
// name), or its projection does not compile (the engine's own text, such as the UTM zone it refused).
// The projection is compiled from the text of its step (projected_forward_step_text), as every operation
// holding it compiles it.
engine::OpStatus check_usable_crs(const Crs& crs);

// The CRS with its bound CRSs folded into their sources (fold_bound_crs), checked as check_usable_crs
// does; the error of either.
engine::OpResult<Crs> usable_form(Crs crs);
// The same answer for a CRS as its reader made it. Where the reader's set-up of the CRS's projection is
// the one the check would compile (set_up_answers_check), that set-up succeeded, and the check takes it
// for its own rather than write and compile the step's text a second time.
engine::OpResult<Crs> usable_form(CrsAsRead&& read);
// The same for a copy of it.
engine::OpResult<Crs> usable_form(const CrsAsRead& read);
// The check usable_form makes of a CRS as its reader made it that holds no bound CRS (holds_bound_crs),
// whose usable form is the CRS itself: the CRS stays where it is.
engine::OpStatus check_usable_as_read(const CrsAsRead& read);

// Whether compiling the text of the CRS's projection step sets up what `set_up` set up: the CRS is
// projected, its step's entries are those of `set_up` (keyword, keys, values and their order), its figure is
// the built-in one named there, its prime meridian is Greenwich or one the engine knows by name, and the
// step carries nothing the compiler builds around the projection or reads on its own (an axis order other
// than "enu", "+inv", "+inverted", a geoid grid).
bool set_up_answers_check(const Crs& crs, const ProjectionSetUp& set_up);

}  // namespace meridra::crs
