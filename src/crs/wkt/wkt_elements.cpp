#include "crs/wkt/wkt_elements.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "crs/builtin_figures.hpp"
#include "crs/units.hpp"
#include "crs/wkt/wkt_text.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/dms.hpp"
#include "engine/core/ellipsoid.hpp"

namespace meridra::crs {

using engine::Ellipsoid;
using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;
using engine::OpStatus;

namespace {

// The WGS 84 datum as the engine names it: keyword for figure and datum, and a declared null shift.
void mark_wgs84(GeodeticDatum& datum) {
  datum.ellipsoid_keyword = "WGS84";
  datum.datum_keyword = "WGS84";
  datum.towgs84 = Towgs84::three(0, 0, 0);
}

PrimeMeridian read_prime_meridian(const WktNode* primem, double factor) {
  if (primem == nullptr) return PrimeMeridian::greenwich();
  // PRIMEM["paris",2.5] computed at Paris, the name standing for the engine's keyword.
  return stated_prime_meridian(wkt_name_or(primem->children, "Greenwich"),
                               wkt_first_number(primem->children).value_or(0.0) * factor);
}

// The prime meridians of the EPSG dataset that the engine's table gives otherwise (Madrid, Copenhagen) or
// not at all (Paris RGS, which ATF (Paris) uses in grads).
constexpr std::string_view kEpsgOnlyMeridians[] = {"3d41'14.55\"W", "12d34'39.9\"E", "2d20'13.95\"E"};

bool is_longitude_of(std::string_view dms, double degrees) {
  const OpResult<double> radians = engine::dms_to_rad(dms);
  return radians.ok() && *radians != 0 && std::fabs(*radians * kRadToDeg - degrees) < 5e-8;
}

// Whether the value is the longitude of a known prime meridian (Paris, Rome, Ferro ...; the engine's table
// and EPSG's) in degrees, to 5e-8 degrees (5 mm): 2.337229166666667 and EPSG's 2.33722917 are both Paris.
bool is_prime_meridian_in_degrees(double value) {
  for (const engine::PrimeMeridianDef& row : engine::prime_meridian_table()) {
    if (is_longitude_of(row.longitude, value)) return true;
  }
  for (std::string_view dms : kEpsgOnlyMeridians) {
    if (is_longitude_of(dms, value)) return true;
  }
  return false;
}

// WKT1 states a GEOGCS's PRIMEM in the GEOGCS's angular unit, but ESRI's .prj texts write it in degrees
// whatever that unit is (PRIMEM["Paris",2.337229166666667] beside UNIT["Grad",0.01570796326794897]): a
// value that is a known meridian's longitude in degrees is that meridian, since no known meridian lies at
// that number in another unit (Paris is 2.5969213 grads).
PrimeMeridian read_wkt1_prime_meridian(const WktNode* primem, double factor) {
  if (primem != nullptr && factor != kDegToRad) {
    const std::optional<double> value = wkt_first_number(primem->children);
    if (value.has_value() && is_prime_meridian_in_degrees(*value)) factor = kDegToRad;
  }
  return read_prime_meridian(primem, factor);
}

std::optional<Towgs84> read_towgs84_node(const WktNode* node) {
  if (node == nullptr) return std::nullopt;
  const std::vector<double> v = wkt_child_numbers(node->children);
  if (v.size() >= 7) return Towgs84::seven(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  if (v.size() >= 3) return Towgs84::three(v[0], v[1], v[2]);
  return std::nullopt;
}

// Only the engine's keywords are set: a PROJ text written from the datum must read back, and an arbitrary
// name ("Clarke 1866") after "+ellps=" would neither read nor stay one token. The ellipsoid's keyword is
// that of the built-in figure the text states, whatever its name, as the database's CRS of a code is given
// (crs/builtin_figures.hpp): "Bessel 1841" with other numbers computes with those numbers and has none. A
// datum keyword also stands for its figure, so it is set only when that figure is the one the text gives.
void set_builtin_keywords(GeodeticDatum& datum, std::string_view ellipsoid_name) {
  datum.ellipsoid_keyword = builtin_ellipsoid_keyword(ellipsoid_name, datum.ellipsoid);
  const engine::DatumDef* row = engine::datum_by_name(datum.name);
  if (row != nullptr && datum.ellipsoid_keyword.has_value() && *datum.ellipsoid_keyword == row->ellipsoid) {
    datum.datum_keyword = datum.name;
  }
}

}  // namespace

namespace {

// The figures of the engine's ellipsoids stated by a reciprocal flattening, made once: a text stating one's
// numbers takes the figure made from them (the same numbers make the same figure), rather than deriving its
// constants again.
const engine::Ellipsoid* builtin_figure_of(double a, double rf) {
  // The numbers apart from the figures, so that a search reads a few lines of them.
  struct Figures {
    std::vector<std::pair<double, double>> numbers;
    std::vector<engine::Ellipsoid> made;
  };
  static const Figures* const figures = [] {
    auto* out = new Figures;
    for (const engine::EllipsoidDef& row : engine::ellipsoid_table()) {
      OpResult<Ellipsoid> figure = Ellipsoid::named(row.name);
      if (!figure.ok() || !figure->literal_rf.has_value()) continue;
      out->numbers.emplace_back(figure->a, *figure->literal_rf);
      out->made.push_back(*figure);
    }
    return out;
  }();
  for (std::size_t i = 0; i < figures->numbers.size(); ++i) {
    if (figures->numbers[i].first == a && figures->numbers[i].second == rf) return &figures->made[i];
  }
  return nullptr;
}

// The refusal of an ellipsoid's number.
[[gnu::cold]] common::Err<OpError> ellipsoid_refused(std::string_view name, std::string_view what, double value,
                                                     std::string_view rule) {
  return common::Err{OpError(OpErrorKind::IllegalArgValue, "WKT: the ellipsoid " + common::quoted(name) + " has the " +
                                                               std::string(what) + " " +
                                                               common::format_shortest(value) + ": " +
                                                               std::string(rule))};
}

}  // namespace

double wkt_ellipsoid_length_factor(const WktChildren& children) {
  const WktNode* unit = wkt_find_child(children, {"LENGTHUNIT", "UNIT"});
  const std::optional<double> factor = unit == nullptr ? std::nullopt : wkt_first_number(unit->children);
  return factor.has_value() && std::isfinite(*factor) && *factor > 0 ? *factor : 1.0;
}

OpStatus wkt_read_ellipsoid(const WktChildren& children, engine::Ellipsoid& figure, std::string& name) {
  name = wkt_name_or(children, "unknown");
  auto a = wkt_first_number(children);
  if (!a.has_value()) return wkt_missing("the ellipsoid " + common::quoted(name), "semi-major axis");
  auto rf = wkt_nth_number(children, 2);
  if (!(*a > 0)) return ellipsoid_refused(name, "semi-major axis", *a, "it must be greater than 0");
  const double metres = *a * wkt_ellipsoid_length_factor(children);
  // A reciprocal flattening of 0 (or none) is the customary way of writing a sphere. Any other must exceed
  // 1: the flattening 1/rf lies in [0, 1), and rf = 0.5 is no sphere though 2f - f² comes to 0.
  if (rf.has_value() && !(*rf == 0)) {
    if (!(*rf > 1)) {
      return ellipsoid_refused(name, "inverse flattening", *rf, "it is 0 for a sphere, else greater than 1");
    }
    if (const Ellipsoid* builtin = builtin_figure_of(metres, *rf)) {
      figure = *builtin;
      return common::Unit{};
    }
    MERIDRA_TRY(figure, Ellipsoid::from_a_rf(metres, *rf));
    return common::Unit{};
  }
  MERIDRA_TRY(figure, Ellipsoid::from_a_b(metres, metres));
  return common::Unit{};
}

OpResult<WktEllipsoid> wkt_ellipsoid(const WktChildren& children) {
  WktEllipsoid out;
  MERIDRA_CHECK(wkt_read_ellipsoid(children, out.ellipsoid, out.name));
  return out;
}

namespace {

// The identifier an ID or AUTHORITY node states: its authority and its code (a number or a second text).
std::optional<Identifier> identifier_of(const WktNode* node) {
  if (node == nullptr || node->children.empty()) return std::nullopt;
  auto authority = wkt_first_text(node->children);
  if (!authority.has_value()) return std::nullopt;
  if (auto number = wkt_first_number(node->children)) {
    return Identifier{std::move(*authority), wkt_code_number_text(*number)};
  }
  std::size_t texts = 0;
  for (const WktValue& v : node->children) {
    if (const WktText* t = std::get_if<WktText>(&v)) {
      if (++texts == 2) return Identifier{std::move(*authority), std::string(t->text)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Identifier> wkt_identifier(const WktChildren& children) {
  return identifier_of(wkt_find_child(children, {"ID", "AUTHORITY"}));
}

std::optional<Identifier> wkt_identifier_of(const WktNode* id) { return identifier_of(id); }

std::optional<Usage> wkt_usage(const WktChildren& children) {
  return wkt_usage_of(wkt_find_child(children, {"USAGE"}));
}

std::optional<Usage> wkt_usage_of(const WktNode* usage) {
  if (usage == nullptr || usage->children.empty()) return std::nullopt;
  // The first BBOX, AREA and SCOPE, found in one walk.
  const WktNode* bbox = nullptr;
  const WktNode* area = nullptr;
  const WktNode* scope = nullptr;
  for (const WktValue& v : usage->children) {
    const WktNode* node = std::get_if<WktNode>(&v);
    if (node == nullptr) continue;
    if (bbox == nullptr && wkt_keyword_eq(node->keyword, "BBOX")) {
      bbox = node;
    } else if (area == nullptr && wkt_keyword_eq(node->keyword, "AREA")) {
      area = node;
    } else if (scope == nullptr && wkt_keyword_eq(node->keyword, "SCOPE")) {
      scope = node;
    }
  }
  if (bbox == nullptr) return std::nullopt;
  // South, west, north and east: the first four numbers.
  double box[4] = {0, 0, 0, 0};
  std::size_t numbers = 0;
  for (const WktValue& v : bbox->children) {
    const WktNumber* number = std::get_if<WktNumber>(&v);
    if (number == nullptr) continue;
    box[numbers] = number->value;
    if (++numbers == 4) break;
  }
  if (numbers < 4) return std::nullopt;
  std::optional<Usage> out(std::in_place);
  // The texts copied once, where they stay.
  if (area != nullptr) {
    if (const std::optional<std::string_view> text = wkt_first_text_view(area->children)) out->area.emplace(*text);
  }
  if (scope != nullptr) {
    if (const std::optional<std::string_view> text = wkt_first_text_view(scope->children)) out->scope.emplace(*text);
  }
  out->south = box[0];
  out->west = box[1];
  out->north = box[2];
  out->east = box[3];
  return out;
}

double wkt_angle_factor(double factor) {
  return std::fabs(factor / kDegToRad - 1) <= 1e-12 ? kDegToRad : factor;
}

double wkt_angle_in_degrees(double value, double factor) {
  factor = wkt_angle_factor(factor);
  return factor == kDegToRad ? value : (value * factor) * kRadToDeg;
}

double wkt_angular_unit_factor(const WktChildren& children) {
  const WktNode* unit = wkt_find_child(children, {"UNIT", "ANGLEUNIT"});
  if (unit == nullptr) return kDegToRad;
  return wkt_angle_factor(wkt_first_number(unit->children).value_or(kDegToRad));
}

namespace {

// Whether one of the words that name lengths stands anywhere in `lowered`: looked for in one walk of it, at
// the bytes a word begins with ("degree" holds none of them), rather than in one search of it for each word.
bool holds_length_word(std::string_view lowered) {
  static constexpr std::string_view kWords[] = {"metre", "meter", "foot", "feet",   "yard",
                                                "chain", "link",  "mile", "fathom", "inch"};
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    const char c = lowered[i];
    if (c != 'm' && c != 'f' && c != 'y' && c != 'c' && c != 'l' && c != 'i') continue;
    for (std::string_view word : kWords) {
      if (word.front() == c && lowered.substr(i).starts_with(word)) return true;
    }
  }
  return false;
}

}  // namespace

bool wkt_unit_names_a_length(std::string_view name) {
  const std::string lowered = common::to_ascii_lower(common::trim_unicode_whitespace(name));
  if (holds_length_word(lowered)) return true;
  for (const engine::LinearUnitDef& unit : engine::linear_unit_table()) {
    if (lowered == unit.name) return true;
  }
  return false;
}

WktLinearUnit wkt_projected_linear_unit(const WktChildren& children) {
  // The first axis that states its own LENGTHUNIT, the first CS and the first UNIT, in one walk of the
  // children: an axis's own unit decides at once.
  const WktNode* unit = nullptr;
  const WktNode* cs = nullptr;
  const WktNode* crs_unit = nullptr;
  for (const WktValue& v : children) {
    const WktNode* node = std::get_if<WktNode>(&v);
    if (node == nullptr) continue;
    if (wkt_keyword_eq(node->keyword, "AXIS")) {
      unit = wkt_find_child(node->children, {"LENGTHUNIT"});
      if (unit != nullptr) break;
    } else if (cs == nullptr && wkt_keyword_eq(node->keyword, "CS")) {
      cs = node;
    } else if (crs_unit == nullptr && wkt_keyword_eq(node->keyword, "UNIT")) {
      crs_unit = node;
    }
  }
  if (unit == nullptr && cs != nullptr) unit = wkt_find_child(cs->children, {"LENGTHUNIT"});
  if (unit == nullptr) unit = crs_unit;
  if (unit == nullptr) return WktLinearUnit{"metre", 1.0};
  return WktLinearUnit{wkt_name_or(unit->children, "metre"), wkt_first_number(unit->children).value_or(1.0)};
}

namespace {

// The ensemble the children of an ENSEMBLE node state, read into `ensemble` (a new one), its children walked
// once: the members, and the first ellipsoid, accuracy and identifier, the ellipsoid's node kept in
// `ellipsoid_node` (none without one).
OpStatus read_datum_ensemble(const WktChildren& children, DatumEnsemble& ensemble, const WktNode*& ellipsoid_node) {
  ensemble.name = wkt_name_or(children, "unknown");
  // Room for every child (an ensemble's children are nearly all members): an ensemble has tens of them,
  // whose names go into one buffer as they are read.
  EnsembleMembers::Builder members(children.size());
  const WktNode* accuracy = nullptr;
  const WktNode* id = nullptr;
  ellipsoid_node = nullptr;
  for (const WktValue& v : children) {
    const WktNode* node = std::get_if<WktNode>(&v);
    if (node == nullptr) continue;
    if (!wkt_keyword_eq(node->keyword, "MEMBER")) {
      if (ellipsoid_node == nullptr &&
          (wkt_keyword_eq(node->keyword, "SPHEROID") || wkt_keyword_eq(node->keyword, "ELLIPSOID"))) {
        ellipsoid_node = node;
      } else if (accuracy == nullptr && wkt_keyword_eq(node->keyword, "ENSEMBLEACCURACY")) {
        accuracy = node;
      } else if (id == nullptr && (wkt_keyword_eq(node->keyword, "ID") || wkt_keyword_eq(node->keyword, "AUTHORITY"))) {
        id = node;
      }
      continue;
    }
    // A member of a name alone (as most texts list them) has no identifier to look for.
    if (node->children.size() == 1) {
      if (const WktText* name = std::get_if<WktText>(&node->children.front())) {
        members.add(name->text);
        continue;
      }
    }
    members.add(wkt_name_view_or(node->children, "unknown"), wkt_identifier(node->children));
  }
  ensemble.members = std::move(members).finish();
  if (ellipsoid_node != nullptr) {
    ensemble.ellipsoid_name = wkt_name_or(ellipsoid_node->children, "unknown");
    auto a = wkt_first_number(ellipsoid_node->children);
    if (!a.has_value()) {
      return wkt_missing("the ellipsoid of ENSEMBLE " + common::quoted(ensemble.name), "semi-major axis");
    }
    ensemble.a = *a * wkt_ellipsoid_length_factor(ellipsoid_node->children);
    ensemble.rf = wkt_nth_number(ellipsoid_node->children, 2).value_or(0.0);
    ensemble.b = ensemble.rf == 0 ? ensemble.a : ensemble.a - ensemble.a / ensemble.rf;
  }
  if (accuracy != nullptr) ensemble.accuracy = wkt_first_number(accuracy->children).value_or(0.0);
  ensemble.identifier = identifier_of(id);
  return common::Unit{};
}

}  // namespace

OpResult<DatumEnsemble> wkt_datum_ensemble(const WktChildren& children) {
  DatumEnsemble ensemble;
  const WktNode* ellipsoid_node = nullptr;
  MERIDRA_CHECK(read_datum_ensemble(children, ensemble, ellipsoid_node));
  return ensemble;
}

OpResult<GeodeticDatum> wkt1_datum(const WktChildren& children, double angular_factor) {
  GeodeticDatum datum;
  MERIDRA_CHECK(wkt1_read_datum(children, angular_factor, datum));
  return datum;
}

OpStatus wkt1_read_datum(const WktChildren& children, double angular_factor, GeodeticDatum& datum) {
  const WktNode* datum_node = wkt_find_child(children, {"DATUM"});
  if (datum_node == nullptr) return wkt_missing("GEOGCS", "DATUM");
  datum.name = wkt_name_or(datum_node->children, "unknown");
  datum.identifier = wkt_identifier(datum_node->children);
  const WktNode* ellipsoid_node = wkt_find_child(datum_node->children, {"ELLIPSOID", "SPHEROID"});
  if (ellipsoid_node == nullptr) return wkt_missing("DATUM " + common::quoted(datum.name), "SPHEROID");
  // The figure and its name read where they stay.
  std::string& ellipsoid_name = datum.ellipsoid_name.emplace();
  MERIDRA_CHECK(wkt_read_ellipsoid(ellipsoid_node->children, datum.ellipsoid, ellipsoid_name));
  std::optional<Towgs84> shift = read_towgs84_node(wkt_find_child(datum_node->children, {"TOWGS84"}));
  datum.prime_meridian = read_wkt1_prime_meridian(wkt_find_child(children, {"PRIMEM"}), angular_factor);
  // The figure first: the name is searched for four spellings of WGS 84, which costs more.
  if (!shift.has_value() && is_builtin_figure(datum.ellipsoid, "WGS84") && is_wgs84_name(datum.name)) {
    mark_wgs84(datum);
  } else {
    set_builtin_keywords(datum, ellipsoid_name);
    datum.towgs84 = shift;
  }
  return common::Unit{};
}

namespace {

// What a geodetic CRS's children hold of its datum, found in one walk: the first datum node (TRF,
// GEODETICDATUM or DATUM), the first ENSEMBLE and the first PRIMEM. Each keyword is written out in its
// test, where its length and bytes are known to the compiler: most children are told apart by their length.
struct DatumNodes {
  const WktNode* datum = nullptr;
  const WktNode* ensemble = nullptr;
  const WktNode* primem = nullptr;
};

DatumNodes datum_nodes(const WktChildren& children) {
  DatumNodes out;
  for (const WktValue& v : children) {
    const WktNode* node = std::get_if<WktNode>(&v);
    if (node == nullptr) continue;
    const std::string_view k = node->keyword;
    if (out.datum == nullptr &&
        (wkt_keyword_eq(k, "TRF") || wkt_keyword_eq(k, "GEODETICDATUM") || wkt_keyword_eq(k, "DATUM"))) {
      out.datum = node;
    } else if (out.ensemble == nullptr && wkt_keyword_eq(k, "ENSEMBLE")) {
      out.ensemble = node;
    } else if (out.primem == nullptr && wkt_keyword_eq(k, "PRIMEM")) {
      out.primem = node;
    }
  }
  return out;
}

}  // namespace

OpStatus wkt2_read_geodetic_datum(const WktChildren& children, GeodeticDatum& datum) {
  const WktNode* ellipsoid_node = nullptr;
  const DatumNodes nodes = datum_nodes(children);
  if (const WktNode* node = nodes.datum) {
    datum.name = wkt_name_or(node->children, "unknown");
    datum.identifier = wkt_identifier(node->children);
    ellipsoid_node = wkt_find_child(node->children, {"SPHEROID", "ELLIPSOID"});
    if (ellipsoid_node == nullptr) {
      return wkt_missing(std::string(node->keyword) + " " + common::quoted(datum.name), "ELLIPSOID");
    }
  } else {
    const WktNode* ensemble = nodes.ensemble;
    if (ensemble == nullptr) return wkt_missing("the geodetic CRS", "DATUM or ENSEMBLE");
    MERIDRA_CHECK(read_datum_ensemble(ensemble->children, datum.ensemble.emplace(), ellipsoid_node));
    datum.name = datum.ensemble->name;
    if (ellipsoid_node == nullptr) return wkt_missing("ENSEMBLE " + common::quoted(datum.name), "ELLIPSOID");
  }
  // The figure and its name read where they stay.
  std::string& ellipsoid_name = datum.ellipsoid_name.emplace();
  MERIDRA_CHECK(wkt_read_ellipsoid(ellipsoid_node->children, datum.ellipsoid, ellipsoid_name));
  const WktNode* primem = nodes.primem;
  datum.prime_meridian =
      read_prime_meridian(primem, primem == nullptr ? kDegToRad : wkt_angular_unit_factor(primem->children));
  if (is_builtin_figure(datum.ellipsoid, "WGS84") && is_wgs84_name(datum.name)) {
    mark_wgs84(datum);
  } else {
    set_builtin_keywords(datum, ellipsoid_name);
  }
  return common::Unit{};
}

OpResult<GeodeticDatum> wkt2_geodetic_datum(const WktChildren& children) {
  GeodeticDatum datum;
  MERIDRA_CHECK(wkt2_read_geodetic_datum(children, datum));
  return datum;
}

}  // namespace meridra::crs
