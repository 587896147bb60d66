// A WKT text checked against the CRS it was written from, before a writer hands it out: every projection
// of the CRS (a projected CRS's, also inside a compound or bound CRS, and the base of a derived one) must
// read back from the text as the same computation. A projection that the text's method and parameters
// cannot state (a flag no parameter holds, "+no_rot", "+czech", "+approx") would come back as another
// projection, points moved by kilometres without a word; the writer refuses it instead, naming what
// the text leaves out. A CRS whose projection sets nothing up computes nothing to lose. Pure.
#pragma once

#include <string_view>

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Kind Other naming the CRS, its projection and the parameters the text does not state, when `text` (WKT
// written from `crs`) reads back with another projection, or with the reader's error when it does not read
// back at all; success otherwise, and without reading the text for a CRS that has no projection.
engine::OpStatus check_projections_read_back(const Crs& crs, std::string_view text);

}  // namespace meridra::crs
