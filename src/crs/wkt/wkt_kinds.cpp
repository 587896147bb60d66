#include "crs/wkt/wkt_kinds.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/ascii_case.hpp"
#include "crs/units.hpp"
#include "crs/wkt/wkt_axes.hpp"
#include "crs/wkt/wkt_elements.hpp"

namespace meridra::crs {

using engine::OpResult;

namespace {

constexpr std::string_view kDefaultTimeOrigin = "2000-01-01T00:00:00Z";

// The CS type word of WKT2:2019, or WKT2:2015's one "temporal", which measures time in the unit it states
// and is a date and time without one.
TemporalCsKind temporal_cs_kind(const WktChildren& children, bool has_unit_size) {
  const WktNode* cs = wkt_find_child(children, {"CS"});
  const std::optional<std::string> word = cs == nullptr ? std::nullopt : wkt_first_word(cs->children);
  if (word.has_value()) {
    if (common::equals_ignore_ascii_case(*word, "TemporalCount")) return TemporalCsKind::Count;
    if (common::equals_ignore_ascii_case(*word, "TemporalMeasure")) return TemporalCsKind::Measure;
    if (common::equals_ignore_ascii_case(*word, "temporal") && has_unit_size) return TemporalCsKind::Measure;
  }
  return TemporalCsKind::DateTime;
}

// Time runs the way the axis says: a count or measure "past" grows into the past.
AxisDirection temporal_direction(const WktChildren& children) {
  const WktNode* axis = wkt_find_child(children, {"AXIS"});
  const std::optional<std::string> word = axis == nullptr ? std::nullopt : wkt_first_word(axis->children);
  return word.has_value() && common::equals_ignore_ascii_case(*word, "past") ? AxisDirection::Past
                                                                               : AxisDirection::Future;
}

}  // namespace

// A third axis, the ellipsoidal height, makes the CRS three-dimensional.
OpResult<Crs> wkt_geogcs_to_crs(const WktChildren& children) {
  const bool three_d = wkt_axis_directions(children).size() == 3;
  MERIDRA_TRY(CoordinateSystem axes, wkt_geographic_axes(children, "GEOGCS", three_d));
  MERIDRA_TRY(GeodeticDatum datum, wkt1_datum(children, wkt_angular_unit_factor(children)));
  return Crs::geographic(GeodeticCrs{std::move(datum), wkt_name_or(children, "unknown"), std::move(axes),
                                     wkt_identifier(children), std::nullopt});
}

OpResult<Crs> wkt_geoccs_to_crs(const WktChildren& children) {
  MERIDRA_TRY(GeodeticDatum datum, wkt1_datum(children, kDegToRad));
  return Crs::geocentric(GeodeticCrs{std::move(datum), wkt_name_or(children, "unknown"),
                                     wkt_geocentric_axes(children), wkt_identifier(children), std::nullopt});
}

OpResult<Crs> wkt_vertcrs_to_crs(const WktChildren& children) {
  VerticalCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  if (const WktNode* ensemble = wkt_find_child(children, {"ENSEMBLE"})) {
    MERIDRA_TRY(DatumEnsemble read, wkt_datum_ensemble(ensemble->children));
    crs.datum.name = read.name;
    if (!read.identifier.has_value()) read.identifier = wkt_identifier(ensemble->children);
    crs.datum.ensemble = std::move(read);
  } else {
    const WktNode* datum = wkt_find_child(children, {"VDATUM", "VERTICALDATUM", "VRF"});
    crs.datum.name = datum == nullptr ? crs.name : wkt_name_or(datum->children, crs.name);
    if (datum != nullptr) crs.datum.identifier = wkt_identifier(datum->children);
  }
  crs.coordinate_system = wkt_vertical_axes(children);
  crs.identifier = wkt_identifier(children);
  crs.usage = wkt_usage(children);
  return Crs(std::move(crs));
}

Crs wkt_timecrs_to_crs(const WktChildren& children) {
  TemporalCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  crs.datum_name = "unknown";
  crs.origin = std::string(kDefaultTimeOrigin);
  if (const WktNode* datum = wkt_find_child(children, {"TDATUM", "TIMEDATUM", "TEMPORALDATUM"})) {
    crs.datum_name = wkt_name_or(datum->children, "unknown");
    if (const WktNode* origin = wkt_find_child(datum->children, {"TIMEORIGIN", "TIMEEPOCH"})) {
      // The standard writes the origin as a bare date and time (TIMEORIGIN[1980-01-06]), which the lexer
      // reads as a word; a quoted text is read alike.
      const std::optional<std::string> bare = wkt_first_word(origin->children);
      crs.origin = wkt_name_or(origin->children, bare.has_value() ? std::string_view(*bare) : kDefaultTimeOrigin);
    }
  }
  // The unit stands inside the AXIS in WKT2:2019, beside it in WKT2:2015 and WKT1's style.
  const WktNode* unit = wkt_axes_unit(children, {"TIMEUNIT", "UNIT"});
  crs.unit_name = unit == nullptr ? "year" : wkt_name_or(unit->children, "year");
  if (unit != nullptr) crs.unit_factor = wkt_first_number(unit->children);
  crs.cs_kind = temporal_cs_kind(children, crs.unit_factor.has_value());
  crs.direction = temporal_direction(children);
  crs.identifier = wkt_identifier(children);
  return Crs(std::move(crs));
}

}  // namespace meridra::crs
