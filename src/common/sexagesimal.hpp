// Angles in the packed sexagesimal form DDD.MMSSsss that EPSG stores many angles in (its unit 9110):
// 46.3 is 46 degrees 30 minutes, 10.305 is 10 degrees 30 minutes 50 seconds.
#pragma once

namespace meridra::common {

// DDD.MMSSsss to decimal degrees; the sign applies to the whole angle, and a value that is not finite is
// returned as it is.
double dms_packed_to_degrees(double x);

}  // namespace meridra::common
