#include "crs/factory/database_code.hpp"

#include <algorithm>
#include <set>
#include <type_traits>
#include <variant>

#include "crs/datum_name_key.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/identification_match.hpp"
#include "crs/identify.hpp"

namespace meridra::crs {
namespace {

// Identification's confidence for the one database CRS that is the same CRS with its name or on the one
// datum its definition allows; below it several datums share the definition.
constexpr std::int32_t kOneDatum = 80;

enum class ByName { None, One, Several };

struct NameMatch {
  ByName found = ByName::None;
  std::string code;
};

NameMatch datum_by_name(const GeodeticDatum& datum, DatabaseLookup& lookup) {
  const std::string key = datum_name_key(datum.name);
  if (key.empty() || key == "unknown") return {};
  const FigureKey figure = figure_key(datum);
  std::set<std::string> datums;
  NameMatch match;
  for (const DatumCandidate& c : lookup.datums_named(key)) {
    if (!figures_agree(c.figure, figure)) continue;
    datums.insert(c.datum_code);
    match.code = c.geographic_code;
  }
  match.found = datums.empty() ? ByName::None : datums.size() == 1 ? ByName::One : ByName::Several;
  return match;
}

// Only reached for a CRS without an EPSG identifier that is not bound: identification's answer is then
// the one of its search by definition.
std::optional<std::string> identified_code(const Crs& crs, DatabaseLookup& lookup) {
  if (std::optional<IdentifyCandidate> found = identify_by_definition(crs, lookup, kOneDatum)) return found->code;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> database_code_of(const Crs& crs, DatabaseLookup& lookup) {
  const GeodeticCrs* base = crs.geodetic_base();
  // A CRS that states its own shift to WGS 84 (a TOWGS84, a bound CRS's transformation) is transformed
  // with that shift, as the text says, even when it also names its EPSG code: the dataset's operations
  // for the code may be other shifts.
  if (base != nullptr && towgs84_active(base->datum.towgs84)) return std::nullopt;
  if (auto code = epsg_code(crs)) return code;
  if (crs.kind() == CrsKind::Bound) return std::nullopt;
  if (base == nullptr || base->datum.towgs84.has_value()) return std::nullopt;
  const NameMatch by_name = datum_by_name(base->datum, lookup);
  switch (by_name.found) {
    case ByName::One:
      return by_name.code;
    case ByName::Several:
      return std::nullopt;
    case ByName::None:
      break;
  }
  return identified_code(crs, lookup);
}

namespace {

// The CRS with every null shift to WGS 84 dropped: a datum that states a shift of zeros and one that
// states none place coordinates alike (a datum read from the database's PROJ text carries the null shift
// of its keyword, the same datum read from WKT none).
void drop_null_shifts(Crs& crs) {
  std::visit(
      [](auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        const auto drop = [](GeodeticDatum& d) {
          if (d.towgs84.has_value() && !towgs84_active(d.towgs84)) d.towgs84.reset();
        };
        if constexpr (std::is_same_v<T, GeodeticCrs>) drop(payload.datum);
        if constexpr (std::is_same_v<T, ProjectedCrs>) drop(payload.base.datum);
        if constexpr (std::is_same_v<T, DerivedProjectedCrs>) drop(payload.base.base.datum);
        if constexpr (std::is_same_v<T, CompoundCrs>) {
          for (Crs& c : payload.components) drop_null_shifts(c);
        }
      },
      crs.payload());
}

bool same_but_null_shifts(Crs a, Crs b) {
  drop_null_shifts(a);
  drop_null_shifts(b);
  return Crs::is_equivalent(a, b);
}

}  // namespace

std::optional<Crs> with_component_codes(const Crs& crs, DatabaseLookup& lookup) {
  const CompoundCrs* compound = crs.as_compound();
  if (compound == nullptr) return std::nullopt;
  const auto unnamed = [](const Crs& component) { return !epsg_code(component).has_value(); };
  if (std::none_of(compound->components.begin(), compound->components.end(), unnamed)) return std::nullopt;
  const std::optional<std::string> code = epsg_code(crs);
  if (!code.has_value()) return std::nullopt;
  const std::optional<Crs> recorded = lookup.crs_by_code(*code);
  const CompoundCrs* parts = recorded.has_value() ? recorded->as_compound() : nullptr;
  if (parts == nullptr || parts->components.size() != compound->components.size() ||
      !same_but_null_shifts(crs, *recorded)) {
    return std::nullopt;
  }
  Crs out = crs;
  CompoundCrs& named = std::get<CompoundCrs>(out.payload());
  for (std::size_t i = 0; i < named.components.size(); ++i) {
    const std::optional<Identifier>& id = parts->components[i].identifier();
    if (unnamed(named.components[i]) && id.has_value()) named.components[i].set_identifier(*id);
  }
  return out;
}

}  // namespace meridra::crs
