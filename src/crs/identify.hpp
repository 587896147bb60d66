// Guessing which EPSG CRS a Crs is, with a confidence per answer: a stamped EPSG identifier is trusted
// (100) together with its datum's code from the database (95); the semi-major axis alone suggests
// WGS 84 (70), NAD83 (50) or OSGB 1936 (40). Reads the CRS only; one database query at most.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"

namespace meridra::crs {

struct IdentifyCandidate {
  std::string name;
  std::string code;
  std::string authority;  // always "EPSG"
  std::int32_t confidence = 0;
  bool operator==(const IdentifyCandidate&) const = default;
};

// At most five candidates, highest confidence first. Never fails.
std::vector<IdentifyCandidate> identify_crs(const Crs& crs, crs::DatabaseLookup& lookup);

}  // namespace meridra::crs
