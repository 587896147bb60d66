// The key under which a geodetic datum's name meets the names of the database's datums. Texts name one
// datum in several spellings: EPSG's "European Datum 1950" and "OSGB 1936", ESRI's "D_European_1950" and
// "D_OSGB_1936". The key drops ESRI's leading "D_", breaks words at blanks, "_", "-", brackets, "/" and
// ",", lowers ASCII letters and drops the word "datum"; every other byte stays in its word ("CH1903+" is
// not "CH1903"). Pure function.
#pragma once

#include <string>
#include <string_view>

namespace meridra::crs {

// The words of the key joined by single blanks; empty when the name has no word left ("D_", "Datum").
std::string datum_name_key(std::string_view name);

}  // namespace meridra::crs
