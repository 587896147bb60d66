// The WKT reader's entry: tokenizes a WKT1 or WKT2 text (a leading byte-order mark skipped), builds its tree and turns
// the root node into a Crs by its keyword. Every syntax or structure failure is kind InvalidSyntax with a message that
// begins "WKT: " and names the keyword (and for syntax the place) at fault; a number that is not one (a bare word
// where a number belongs, digits too large for a double) is kind InvalidCrs with a message, and so is a bound CRS
// whose transformation is no Helmert shift (a grid file's), and so is an angle of 1e15 degrees or more
// (crs/angle_range.hpp); ellipsoid values that do not make an ellipsoid are kind IllegalArgValue. A text holds one
// CRS: what follows it is refused naming its place, except ESRI's vertical CRS after a WKT1 horizontal one
// (crs/wkt/wkt_esri_vertical_pair.hpp). Pure functions; safe on any number of threads.
#pragma once

#include <string_view>

#include "crs/crs.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

engine::OpResult<Crs> parse_wkt(std::string_view text);
engine::OpResult<Crs> wkt_node_to_crs(const WktNode& node);
// The text's root node as a CRS: its numbers checked (wkt_check_numbers), then wkt_node_to_crs.
engine::OpResult<Crs> wkt_root_to_crs(const WktNode& root);
// COMPD_CS or COMPOUNDCRS; a component that cannot be read fails the whole CRS.
engine::OpResult<Crs> wkt_compound_to_crs(const WktNode& node);

}  // namespace meridra::crs
