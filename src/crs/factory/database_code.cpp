#include "crs/factory/database_code.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "crs/datum_identity.hpp"
#include "crs/ensemble_kin.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/geodetic_datums.hpp"
#include "crs/identification_match.hpp"
#include "crs/identifier.hpp"
#include "crs/identify.hpp"
#include "crs/stamp_holds.hpp"
#include "crs/stated_shift.hpp"

namespace meridra::crs {
namespace {

// Identification's confidence for the one database CRS that is the same CRS with its name or on the one
// datum its definition allows; below it several datums share the definition.
constexpr std::int32_t kOneDatum = 80;

// The code through which the search reaches the records of a dataset datum as computed_datum names it: the
// current geographic 2D CRS of the lowest code on it, or the code of a deprecated CRS that is a datum of its
// own ("CRS " and the code).
std::optional<std::string> code_of_datum(const std::optional<std::string>& datum, DatabaseLookup& lookup) {
  static constexpr std::string_view kOwnCrs = "CRS ";
  if (!datum.has_value()) return std::nullopt;
  if (datum->starts_with(kOwnCrs)) return datum->substr(kOwnCrs.size());
  return lookup.geographic_crs_of_datum(*datum);
}

// The code of a database vertical CRS on the vertical datum of a vertical CRS: by the datum's EPSG code, else
// by its name (an ensemble's for an ensemble). The vertical CRSs on one datum share its records (they differ
// in the unit or direction of their axis alone), so any of them serves: the first, in code order.
std::optional<std::string> vertical_datum_code(const VerticalCrs& vertical, DatabaseLookup& lookup) {
  const VerticalDatum& datum = vertical.datum;
  const std::optional<Identifier>& id = datum.ensemble.has_value() ? datum.ensemble->identifier : datum.identifier;
  std::vector<std::string> codes;
  if (id.has_value() && id->authority == "EPSG") codes = lookup.vertical_crss_on_datum(id->code, "");
  const std::string& name = datum.ensemble.has_value() ? datum.ensemble->name : datum.name;
  if (codes.empty() && !name.empty() && name != "unknown") codes = lookup.vertical_crss_on_datum("", name);
  if (codes.empty()) return std::nullopt;
  return codes.front();
}

}  // namespace

std::optional<std::string> database_code_of(const Crs& crs, DatabaseLookup& lookup) {
  const GeodeticCrs* base = crs.geodetic_base();
  // A CRS that states its own shift to WGS 84 (a TOWGS84, zeros too, grid files, a bound CRS's
  // transformation) is transformed with that shift, as the text says, even when it also names its EPSG code:
  // the dataset's operations for the code may be other shifts, and the same text without its identifiers
  // has only its own.
  if (base != nullptr && states_shift_to_wgs84(base->datum)) return std::nullopt;
  if (auto code = epsg_code(crs)) return code;
  if (crs.kind() == CrsKind::Bound) return std::nullopt;
  if (const VerticalCrs* vertical = crs.as_vertical()) return vertical_datum_code(*vertical, lookup);
  // A keyword's built-in null shift ("+datum=NAD83") is the shift the text is transformed by; the null shift
  // of a datum named WGS 84 states nothing.
  if (base == nullptr || (base->datum.towgs84.has_value() && !datum_is_wgs84(base->datum))) return std::nullopt;
  return code_of_datum(computed_datum(crs, lookup), lookup);
}

namespace {

// The CRS with every null shift to WGS 84 dropped: a datum that states a shift of zeros and one that
// states none place coordinates alike (a datum read from the database's PROJ text carries the null shift
// of its keyword, the same datum read from WKT none).
void drop_null_shifts(Crs& crs) {
  for_each_geodetic_datum(crs, [](GeodeticDatum& d) {
    if (d.towgs84.has_value() && !towgs84_moves(d)) d.towgs84.reset();
  });
}

bool same_but_null_shifts(Crs a, Crs b) {
  drop_null_shifts(a);
  drop_null_shifts(b);
  return Crs::is_equivalent(a, b);
}

}  // namespace

namespace {

// A datum's null shift to WGS 84 says nothing where the datum is WGS 84 itself ("+datum=WGS84" carries one).
bool states_no_shift(const GeodeticCrs* base) {
  if (base == nullptr) return true;
  const GeodeticDatum& d = base->datum;
  if (d.nadgrids.has_value() || towgs84_moves(d)) return false;
  return !d.towgs84.has_value() || datum_is_wgs84(d);
}

Identifier epsg_identifier(const std::string& code) { return Identifier{"EPSG", code}; }

bool stamp(Crs& crs, DatabaseLookup& lookup);

// A compound CRS's components take the codes of the database compound CRS `recorded` where it is the same
// CRS, else each its own; whether any was given one.
bool stamp_components(CompoundCrs& compound, const Crs* recorded, DatabaseLookup& lookup) {
  bool changed = false;
  const CompoundCrs* parts = recorded != nullptr ? recorded->as_compound() : nullptr;
  if (parts != nullptr && parts->components.size() == compound.components.size() &&
      same_but_null_shifts(Crs(compound), *recorded)) {
    for (std::size_t i = 0; i < compound.components.size(); ++i) {
      const std::optional<Identifier>& id = parts->components[i].identifier();
      if (!epsg_code(compound.components[i]).has_value() && id.has_value()) {
        compound.components[i].set_identifier(*id);
        changed = true;
      }
    }
  }
  for (Crs& component : compound.components) changed = stamp(component, lookup) || changed;
  return changed;
}

// The base of a projected CRS without a code takes the code of the database CRS's base, or of the
// geographic 2D CRS of the datum the CRS computes on (computed_datum, of `whole`, the CRS `projected` is the
// payload of): the records of a datum are stated between geographic CRSs, which the search reaches through
// the base's code. A deprecated CRS that is a datum of its own gives its base no other code.
bool stamp_base(ProjectedCrs& projected, const Crs* recorded, const Crs& whole, DatabaseLookup& lookup) {
  if (projected.base.identifier.has_value()) return false;
  const ProjectedCrs* same = recorded != nullptr ? recorded->as_projected() : nullptr;
  if (same != nullptr && same->base.identifier.has_value()) {
    projected.base.identifier = same->base.identifier;
    return true;
  }
  if (projected.base.datum.towgs84.has_value() && !datum_is_wgs84(projected.base.datum)) return false;
  const std::optional<std::string> datum = computed_datum(whole, lookup);
  if (!datum.has_value() || datum->starts_with("CRS ")) return false;
  const std::optional<std::string> code = lookup.geographic_crs_of_datum(*datum);
  if (!code.has_value()) return false;
  projected.base.identifier = epsg_identifier(*code);
  return true;
}

// Whether the database CRS that identification found for a geographic, projected or geocentric CRS (by its
// definition, on the one datum that fits it) is on the datum the CRS computes on (computed_datum), or on its
// ensemble kin: a CRS the dataset moved onto a realization of the ensemble named (ETRS89 / Austria Lambert)
// is the text's, as identification found it. Vertical and compound CRSs are found by their parts.
bool on_computed_datum(const Crs& crs, const DefinitionMatch& found, DatabaseLookup& lookup) {
  if (crs.geodetic_base() == nullptr) return true;
  // The datums the datum's name names, which identification looked up, are not looked up again.
  const std::optional<std::string> datum = found.named_by_name
                                               ? computed_datum(crs, lookup, *found.named_on_figure)
                                               : computed_datum(crs, lookup);
  if (!datum.has_value()) return false;
  // A deprecated CRS is a datum of its own, which a text takes only by naming its code (datum_of_part).
  if (!lookup.crs_is_current(found.candidate.code)) return false;
  const std::optional<std::string> on =
      !found.datum_code.empty() ? found.datum_code : lookup.datum_code(found.candidate.code);
  return on.has_value() && (*datum == *on || ensemble_kin(*datum, *on, lookup));
}

// Gives the CRS (and the CRSs in it) the EPSG codes of the database CRSs it is; whether it gave any.
bool stamp(Crs& crs, DatabaseLookup& lookup) {
  if (crs.kind() == CrsKind::Bound || !states_no_shift(crs.geodetic_base())) return false;
  std::shared_ptr<const Crs> recorded;
  bool changed = false;
  if (const std::optional<std::string> code = epsg_code(crs)) {
    const CompoundCrs* compound = crs.as_compound();
    const auto unnamed = [](const Crs& component) { return !epsg_code(component).has_value(); };
    if (compound != nullptr && std::any_of(compound->components.begin(), compound->components.end(), unnamed)) {
      if (std::optional<Crs> coded = lookup.crs_by_code(*code)) {
        recorded = std::make_shared<const Crs>(std::move(*coded));
      }
    }
  } else if (std::optional<DefinitionMatch> found = database_crs_by_definition(crs, lookup, kOneDatum)) {
    if (on_computed_datum(crs, *found, lookup)) {
      crs.set_identifier(epsg_identifier(found->candidate.code));
      recorded = std::move(found->crs);
      changed = true;
    }
  }
  // The kind asked of the CRS as it stands: the payload to change is the CRS's own, copied where shared.
  if (crs.kind() == CrsKind::Compound) {
    return stamp_components(std::get<CompoundCrs>(crs.payload()), recorded.get(), lookup) || changed;
  }
  if (crs.kind() == CrsKind::Projected) {
    return stamp_base(std::get<ProjectedCrs>(crs.payload()), recorded.get(), crs, lookup) || changed;
  }
  return changed;
}

// Whether the CRS or a CRS in it has no code where stamp may give one.
bool lacks_codes(const Crs& crs) {
  if (crs.kind() == CrsKind::Bound) return false;
  if (!epsg_code(crs).has_value()) return true;
  if (const CompoundCrs* compound = crs.as_compound()) {
    return std::any_of(compound->components.begin(), compound->components.end(), lacks_codes);
  }
  if (const ProjectedCrs* projected = crs.as_projected()) return !projected->base.identifier.has_value();
  return false;
}

// Whether the CRS is its code's, as the search takes it, and states no area of use.
bool lacks_code_area(const Crs& crs) {
  const std::optional<Usage>* usage = crs.usage();
  return usage != nullptr && !usage->has_value() && epsg_code(crs).has_value() &&
         crs.kind() != CrsKind::Bound && states_no_shift(crs.geodetic_base());
}

// A CRS that is its code's and states no area of use takes the code's: its operations are chosen by that
// area as the code's are. Without it a text of the code (a WKT1 with or without AUTHORITY, an ESRI .prj, a
// WKT2 without USAGE) had no area of its own, the code's records never covered the pair's area, and the
// ballpark added for that took every point outside the records' areas, where the code takes the record
// its area chose. The CRS as a whole only: the parts of the code's own compound CRS have no areas either.
bool take_code_area(Crs& crs, DatabaseLookup& lookup) {
  if (!lacks_code_area(crs)) return false;
  const std::shared_ptr<const IdentificationCandidate> coded = lookup.identification_candidate(*epsg_code(crs));
  const std::optional<Usage>* usage = coded != nullptr ? coded->crs.usage() : nullptr;
  if (usage == nullptr || !usage->has_value()) return false;
  crs.set_usage(*usage);
  return true;
}

// Whether every code stamped on a part of the CRS (a projected CRS's base, a compound CRS's component, at any
// depth) holds for that part (stamp_holds, base_stamp_holds), by the rule the CRS's own stamp is held to. The
// search reaches a datum's records through such a part's code: NAD83's 4269 on a base that states
// NAD83(HARN) took NAD83's operations, a metre from the CRS the whole text is.
bool part_stamps_hold(const Crs& crs, DatabaseLookup& lookup) {
  if (const CompoundCrs* compound = crs.as_compound()) {
    return std::all_of(compound->components.begin(), compound->components.end(), [&lookup](const Crs& part) {
      return (!epsg_code(part).has_value() || stamp_holds(part, lookup)) && part_stamps_hold(part, lookup);
    });
  }
  if (const ProjectedCrs* projected = crs.as_projected()) {
    return !epsg_code_of(projected->base.identifier).has_value() || base_stamp_holds(projected->base, lookup);
  }
  return true;
}

// Drops the stamps part_stamps_hold finds not holding.
void drop_part_stamps(Crs& crs, DatabaseLookup& lookup) {
  if (CompoundCrs* compound = std::get_if<CompoundCrs>(&crs.payload())) {
    for (Crs& part : compound->components) {
      if (epsg_code(part).has_value() && !stamp_holds(part, lookup)) part.clear_identifier();
      drop_part_stamps(part, lookup);
    }
  } else if (ProjectedCrs* projected = std::get_if<ProjectedCrs>(&crs.payload())) {
    if (!part_stamps_hold(crs, lookup)) projected->base.identifier.reset();
  }
}

// with_database_codes(crs, lookup), made in `out` (empty on entry): stamped where it is handed back, never
// moved there afterwards.
void put_database_codes(const Crs& crs, DatabaseLookup& lookup, std::optional<Crs>& out) {
  // A code whose stamp does not hold (stamp_holds: the code's CRS computes otherwise, or is on another datum
  // than the one the CRS states) is not its code: the CRS takes the operations of what it states (or of
  // none), as `==` and identification have it, and as the same text without the code does.
  if (epsg_code(crs).has_value() && !stamp_holds(crs, lookup)) {
    Crs unstamped = crs;
    unstamped.clear_identifier();
    put_database_codes(unstamped, lookup, out);
    if (!out.has_value()) out.emplace(std::move(unstamped));
    return;
  }
  if (!part_stamps_hold(crs, lookup)) {
    Crs parts = crs;
    drop_part_stamps(parts, lookup);
    put_database_codes(parts, lookup, out);
    if (!out.has_value()) out.emplace(std::move(parts));
    return;
  }
  const bool codes = lacks_codes(crs);
  if (!codes && !lacks_code_area(crs)) return;
  out.emplace(crs);
  const bool stamped = codes && stamp(*out, lookup);
  if (!take_code_area(*out, lookup) && !stamped) out.reset();
}

}  // namespace

bool DatabaseCodesInPlace::applies(const Crs& crs) {
  if (crs.identifier().has_value()) return false;
  switch (crs.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Geocentric:
      return true;
    case CrsKind::Projected:
      return !crs.as_projected()->base.identifier.has_value();
    default:
      return false;
  }
}

// put_database_codes for such a CRS: it has no code, its parts none to drop, so it lacks codes.
bool DatabaseCodesInPlace::stamp(Crs& crs, DatabaseLookup& lookup) {
  stamped_ = crs::stamp(crs, lookup);
  area_taken_ = take_code_area(crs, lookup);
  return stamped_ || area_taken_;
}

void DatabaseCodesInPlace::restore(Crs& crs) {
  if (area_taken_) crs.set_usage(std::nullopt);
  if (stamped_) {
    crs.clear_identifier();
    if (crs.kind() == CrsKind::Projected) std::get<ProjectedCrs>(crs.payload()).base.identifier.reset();
  }
  stamped_ = area_taken_ = false;
}

std::optional<Crs> with_database_codes(const Crs& crs, DatabaseLookup& lookup) {
  std::optional<Crs> out;
  put_database_codes(crs, lookup, out);
  return out;
}

std::shared_ptr<const std::optional<Crs>> shared_database_codes(const Crs& crs, DatabaseLookup& lookup) {
  auto out = std::make_shared<std::optional<Crs>>();
  put_database_codes(crs, lookup, *out);
  return out;
}

}  // namespace meridra::crs
