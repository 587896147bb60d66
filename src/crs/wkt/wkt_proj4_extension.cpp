/*
 * Decides whether a projected CRS's embedded PROJ string makes it the spherical Mercator, and
 * whether its own parameters agree. The string is taken from the tree, parsed as a CRS to test its
 * method, sphere and grid, then tokenized for the numbers to compare with the caller's. A string
 * that is absent, unreadable or of another projection gives false; a recognised one that disagrees
 * with the body gives an error.
 */
#include "crs/wkt/wkt_proj4_extension.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "common/ascii_case.hpp"
#include "compiler/tokenizer.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/units.hpp"

namespace meridra::crs {

using engine::OpResult;

namespace {

// The PROJ string of the first EXTENSION named "PROJ4": its second text.
std::optional<std::string> proj4_extension(const WktChildren& projcs) {
  for (const WktNode* node : wkt_children_named(projcs, "EXTENSION")) {
    // Reset for each node, so a PROJ4 node without a second text yields nothing and the search
    // goes on to the next EXTENSION.
    std::optional<std::string_view> name;
    for (const WktValue& v : node->children) {
      const WktText* text = std::get_if<WktText>(&v);
      if (text == nullptr) continue;
      if (!name.has_value()) {
        name = text->text;
      } else if (common::equals_ignore_ascii_case(*name, "PROJ4")) {
        return std::string(text->text);
      }
    }
  }
  return std::nullopt;
}

// The Mercator on the sphere of the semi-major axis over WGS 84's coordinates: its values, when it is that.
std::optional<MercatorValues> spherical_mercator(const std::string& text, double semi_major) {
  const OpResult<Crs> read = parse_proj_string(text);
  if (!read.ok()) return std::nullopt;
  const ProjectedCrs* projected = read->as_projected();
  if (projected == nullptr || projected->conversion.method != "merc") return std::nullopt;
  const GeodeticDatum& datum = projected->base.datum;
  // Written as a negated less-than so that a NaN axis is turned away too; a radius 0.0005 m off
  // passes, one 0.002 m off does not.
  if (datum.ellipsoid.es != 0 || !(std::fabs(datum.ellipsoid.a - semi_major) < 1e-3) || datum.nadgrids != "@null") {
    return std::nullopt;
  }
  const engine::ParamList tokens = engine::tokenize_proj_string(text);
  MercatorValues values;
  // Scaled from radians to degrees, the unit of the body's longitude; an absent key counts as 0.
  values.lon_0 = tokens.get_angle("lon_0").value_or(0.0) * kRadToDeg;
  values.x_0 = tokens.get_f64("x_0").value_or(0.0);
  values.y_0 = tokens.get_f64("y_0").value_or(0.0);
  // k_0 wins where both spellings are given.
  values.k = tokens.get_f64("k_0").value_or(tokens.get_f64("k").value_or(1.0));
  values.lat_ts = tokens.get_angle("lat_ts").value_or(0.0) * kRadToDeg;
  return values;
}

bool on_equator_at_unit_scale(const MercatorValues& v) {
  return std::fabs(v.k - 1) < 1e-12 && std::fabs(v.lat_ts) < 1e-12;
}

}  // namespace

OpResult<bool> wkt1_extension_states_pseudo_mercator(const WktChildren& projcs, double semi_major,
                                                    const MercatorValues& body) {
  const std::optional<std::string> text = proj4_extension(projcs);
  if (!text.has_value()) return false;
  const std::optional<MercatorValues> stated = spherical_mercator(*text, semi_major);
  // A stated scale of 0.9996 ends here as false, before the body is compared, so it raises no
  // error.
  if (!stated.has_value() || !on_equator_at_unit_scale(*stated)) return false;
  const bool same = on_equator_at_unit_scale(body) && std::fabs(stated->lon_0 - body.lon_0) < 1e-9 &&
                    std::fabs(stated->x_0 - body.x_0) < 1e-6 && std::fabs(stated->y_0 - body.y_0) < 1e-6;
  if (!same) {
    return common::Err{engine::OpError::invalid_crs(
        "WKT: the PROJCS's EXTENSION[\"PROJ4\"] states the Pseudo-Mercator with another longitude, false origin "
        "or scale than its PROJECTION and PARAMETERs: the text states two maps")};
  }
  return true;
}

}  // namespace meridra::crs
