// What may stand after a complete CRS in a WKT text. ESRI writes the .prj of a CRS with heights as its
// horizontal CRS followed by its vertical one, "PROJCS[...],VERTCS[...]" or "GEOGCS[...],VERTCS[...]": the
// two are the compound CRS of both, whose heights go through the vertical datum as a compound CRS's do.
// Anything else after the CRS (a word, a second CRS of another kind, a closing bracket too many) is refused
// naming its place: read as the first CRS alone, what follows would be dropped unseen. Pure functions.
#pragma once

#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// `root` is the text's first node, complete; `parser` stands just past it and before at least one more
// token. The VERTCS node of an ESRI pair, read up to the end of the text, else kind InvalidSyntax naming the
// first token after the CRS.
engine::OpResult<WktNode> wkt_esri_vertical_after(const WktNode& root, WktParser& parser);

}  // namespace meridra::crs
