/*
 * Finds a datum's own shift: grids or a moving towgs84 count whatever its keyword.
 */
#include "crs/stated_shift.hpp"

namespace meridra::crs {

bool states_shift_to_wgs84(const GeodeticDatum& datum) {
  if (datum.nadgrids.has_value() || towgs84_moves(datum)) return true;
  return datum.towgs84.has_value() && !datum.datum_keyword.has_value() && !datum_is_wgs84(datum);
}

}  // namespace meridra::crs
