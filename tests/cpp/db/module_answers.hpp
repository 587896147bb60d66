// What the Python module answers for a CRS, computed as it computes them on the embedded database: to_epsg
// and `==`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crs/datum_identity.hpp"
#include "crs/identify.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db_fixture.hpp"

namespace meridra::db::testing {

// to_epsg as the module gives it: the stamp where it counts, else the best candidate of identification of
// confidence 70 or more, on the CRS read back from its WKT2.
inline std::optional<std::string> to_epsg(const crs::Crs& crs) {
  if (crs::stamp_holds(crs, embedded())) return crs.identifier()->code;
  const auto text = crs::write_wkt(crs, 0);
  const auto copy = text.ok() ? crs::parse_wkt(*text) : engine::OpResult<crs::Crs>(crs);
  if (!copy.ok()) return std::nullopt;
  std::optional<std::string> best;
  std::int32_t confidence = 0;
  for (const crs::IdentifyCandidate& c : crs::identify_crs(*copy, embedded())) {
    if (c.confidence >= 70 && c.confidence >= confidence) {
      best = c.code;
      confidence = c.confidence;
    }
  }
  return best;
}

// `==` as the module has it.
inline bool equal(const crs::Crs& a, const crs::Crs& b) {
  return crs::same_definitions(a, b) && crs::on_same_datums(a, b, embedded());
}

}  // namespace meridra::db::testing
