#include "crs/datum_identity.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "crs/compared_form.hpp"
#include "crs/datum_name_key.hpp"
#include "crs/definition_match.hpp"
#include "crs/ensemble_kin.hpp"
#include "crs/geodetic_datums.hpp"
#include "crs/identification_match.hpp"
#include "crs/named_datums.hpp"
#include "crs/stamp_holds.hpp"

namespace meridra::crs {
namespace {

// A geodetic CRS in a CRS, with the identifier that stands for it (its own, else that of the CRS it is the
// base of: a projected CRS's code names its base's datum as well), the CRS that identifier is the stamp of
// (null where it is the geodetic CRS's own within a projected CRS, or the base's, a projected CRS of its
// own, within a derived projected CRS), and the geographic, projected or geocentric CRS it is part of, which
// identification may know by its definition alone (none in a bound or derived projected CRS, which
// identification does not search).
struct GeodeticPart {
  const GeodeticCrs* geodetic;
  const std::optional<Identifier>* id;
  const Crs* stamped;
  const ProjectedCrs* stamped_projected;
  const Crs* searched;
};

// The geodetic parts of a CRS, in order. Most CRSs have one or two: a few are kept in place, since `==`
// lists them at every comparison.
class GeodeticParts {
 public:
  void push_back(const GeodeticPart& part) {
    if (size_ < kInPlace) {
      in_place_[size_] = part;
    } else {
      more_.push_back(part);
    }
    ++size_;
  }
  std::size_t size() const noexcept { return size_; }
  const GeodeticPart& operator[](std::size_t i) const noexcept {
    return i < kInPlace ? in_place_[i] : more_[i - kInPlace];
  }

 private:
  static constexpr std::size_t kInPlace = 4;
  std::array<GeodeticPart, kInPlace> in_place_{};
  std::size_t size_ = 0;
  std::vector<GeodeticPart> more_;
};

void geodetic_parts(const Crs& crs, GeodeticParts& out, bool searched = true) {
  const auto part = [&](const GeodeticCrs& g, const std::optional<Identifier>& outer) {
    const bool own = g.identifier.has_value() && &g.identifier != &outer;
    return GeodeticPart{&g, own ? &g.identifier : &outer, own ? nullptr : &crs, nullptr, searched ? &crs : nullptr};
  };
  switch (crs.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Geocentric:
      out.push_back(part(*crs.as_geodetic(), crs.identifier()));
      break;
    case CrsKind::Projected:
      out.push_back(part(crs.as_projected()->base, crs.identifier()));
      break;
    case CrsKind::DerivedProjected: {
      const ProjectedCrs& base = crs.as_derived_projected()->base;
      const bool own = base.base.identifier.has_value();
      out.push_back(GeodeticPart{&base.base, own ? &base.base.identifier : &base.identifier, nullptr,
                                 own ? nullptr : &base, nullptr});
      break;
    }
    case CrsKind::Compound:
      for (const Crs& c : crs.as_compound()->components) geodetic_parts(c, out, searched);
      break;
    case CrsKind::Bound:
      geodetic_parts(*crs.as_bound()->source, out, false);
      geodetic_parts(*crs.as_bound()->target, out, false);
      break;
    default:
      break;
  }
}

// A datum that states a shift to WGS 84 that moves coordinates (a towgs84, grid files) is transformed by
// that shift, whatever datum it names or codes.
bool transformed_by_own_shift(const GeodeticDatum& datum) {
  return datum.nadgrids.has_value() || towgs84_moves(datum);
}

// Identification's confidence for a CRS that is one database CRS by its definition, or one on the one datum
// that fits it: the CRS is then transformed as that code.
constexpr std::int32_t kOneDatum = 80;

// The datum of the dataset's CRS of this code, as the CRS that the lookup keeps for identification states
// it (its identifier or its ensemble's), else as the lookup reads it.
std::optional<std::string> datum_of_code(const std::string& code, DatabaseLookup& lookup) {
  const std::shared_ptr<const IdentificationCandidate> coded = lookup.identification_candidate(code);
  const GeodeticCrs* base = coded != nullptr ? coded->crs.unbound().geodetic_base() : nullptr;
  if (base != nullptr) {
    const GeodeticDatum& d = base->datum;
    if (auto id = epsg_code_of(d.ensemble.has_value() ? d.ensemble->identifier : d.identifier)) return id;
  }
  return lookup.datum_code(code);
}

// The part's identifier where its stamp holds (stamp_holds of the CRS it stamps, base_stamp_holds of a
// projected CRS's base's own), else none: a stamp that does not hold says nothing of the part, which is then
// what the same text without that identifier is. DHDN's 4314 on the International 1924 figure, or on a prime
// meridian of its own, took DHDN's records while no route counted it as 4314.
const std::optional<Identifier>& counted_id(const GeodeticPart& part, DatabaseLookup& lookup) {
  static const std::optional<Identifier> kNone;
  if (!epsg_code_of(*part.id).has_value()) return *part.id;
  bool holds = false;
  if (part.stamped != nullptr) {
    holds = stamp_holds(*part.stamped, lookup);
  } else if (part.stamped_projected != nullptr) {
    holds = stamp_holds(Crs(*part.stamped_projected), lookup);
  } else {
    holds = base_stamp_holds(*part.geodetic, lookup);
  }
  return holds ? *part.id : kNone;
}

// The EPSG code of the dataset's datum that a geodetic CRS is on by what it states: the datum's or its
// ensemble's own EPSG identifier (identified_datum_code), or the datum of the code `stamp` counted on it
// (counted_id) where that datum is the identified one's ensemble kin (crs/ensemble_kin.hpp: ETRS89, 6258,
// stamped with ETRS89 / Austria Lambert's 3416 is on 3416's ETRS89-AUT [2002]); without an identifier, the
// datum of that code, which holds only where the datum's keyword or name names it, its ensemble kin or none
// of the dataset (a text on NAD83(HARN) stamped EPSG:4269 is on NAD83(HARN)); else the one a built-in datum
// keyword stands for ("+datum=potsdam"); else the one datum of the dataset that a name of it (ESRI's among
// them, crs/esri_geographic_names.hpp) has the key of the datum's name (datum_name_key) on the datum's
// figure. None otherwise: a name no datum of that figure has, or several have alike. `named`, where given, is
// datums_named_on_figure of the datum, found already.
std::optional<std::string> stated_datum_code(const GeodeticCrs& geodetic, const std::optional<Identifier>& stamp,
                                             DatabaseLookup& lookup, const std::vector<std::string>* named) {
  const GeodeticDatum& datum = geodetic.datum;
  const std::optional<std::string> own = identified_datum_code(datum, lookup);
  if (auto crs_code = epsg_code_of(stamp)) {
    if (!own.has_value()) {
      if (std::optional<std::string> code = lookup.datum_code(*crs_code)) return code;
    } else if (std::optional<std::string> code = datum_of_code(*crs_code, lookup);
               code.has_value() && *code != *own && ensemble_kin(*own, *code, lookup)) {
      // The CRS of the code is on a member of the ensemble the datum's identifier names (or the other way
      // round), and is the CRS stamped: its datum is the member's.
      return code;
    }
  }
  if (own.has_value()) return own;
  if (datum.datum_keyword.has_value()) {
    if (auto code = builtin_datum_epsg_code(*datum.datum_keyword)) return std::string(*code);
  }
  std::vector<std::string> found;
  if (named == nullptr) found = datums_named_on_figure(datum, lookup);
  const std::vector<std::string>& on_figure = named != nullptr ? *named : found;
  if (on_figure.size() == 1) return on_figure.front();
  return std::nullopt;
}

// The datum of a projected CRS's own code where it is ensemble kin of `found`, the datum its base states,
// and the CRS is its code's (stamp_holds): GDAL's ETRS89 / Austria Lambert, stamped 3416 on a base stamped
// 4258 on ETRS89, is on 3416's ETRS89-AUT [2002].
std::optional<std::string> own_code_kin(const GeodeticPart& part, const std::string& found, DatabaseLookup& lookup) {
  if (part.searched == nullptr || part.searched->kind() != CrsKind::Projected) return std::nullopt;
  const std::optional<std::string> own = epsg_code_of(part.searched->identifier());
  if (!own.has_value() || own == epsg_code_of(*part.id)) return std::nullopt;
  std::optional<std::string> coded = datum_of_code(*own, lookup);
  if (!coded.has_value() || !ensemble_kin(found, *coded, lookup) || !stamp_holds(*part.searched, lookup)) {
    return std::nullopt;
  }
  return coded;
}

// The dataset datum a part computes on (computed_datum): as stated_datum_code finds it with the part's
// counted identifier, else, for a datum that states no shift and names none of the dataset by what it
// states (no name: a PROJ string's; a name no datum of its figure has), the one datum of its figure and
// prime meridian (figure_datum). What else the CRS states (a height axis, a map, the kind) says nothing of
// the datum: the one CRS of the dataset that a projected CRS's map fits took its datum, where a geographic
// text on the same datum was on none (a UTM zone 31 on an International 1924 datum renamed was ED50's).
// `named`, where given, is datums_named_on_figure of the part's datum, found already.
std::optional<std::string> datum_of_part(const GeodeticPart& part, DatabaseLookup& lookup,
                                         const std::vector<std::string>* named = nullptr) {
  const std::optional<Identifier>& id = counted_id(part, lookup);
  // A deprecated CRS of the dataset takes no records of its datum's current CRSs (EPSG:66266405, "Piton des
  // Neiges (deg)", gets the ballpark where EPSG:4626 on its datum gets its datum shift): it is a datum of its
  // own, which a text takes by naming its code.
  if (std::optional<std::string> code = epsg_code_of(id); code.has_value() && !lookup.crs_is_current(*code)) {
    return "CRS " + *code;
  }
  if (std::optional<std::string> code = stated_datum_code(*part.geodetic, id, lookup, named)) {
    if (std::optional<std::string> kin = own_code_kin(part, *code, lookup)) return kin;
    return code;
  }
  const GeodeticDatum& d = part.geodetic->datum;
  if (d.towgs84.has_value() || d.nadgrids.has_value()) return std::nullopt;
  return figure_datum(d, lookup);
}

// Whether a part without a code of its own, on a datum `stated` of which `other` is ensemble kin, is by its
// definition a CRS of the dataset on `other`: a text of ETRS89 / Austria Lambert on the ETRS89 that programs
// wrote it on (ESRI's ETRS_1989_Austria_Lambert) is the CRS the dataset moved onto ETRS89-AUT [2002], as
// identification finds it where the definition leaves one realization.
bool identified_on_kin(const GeodeticPart& part, const std::string& stated, const std::string& other,
                       DatabaseLookup& lookup) {
  if (part.searched == nullptr || epsg_code_of(counted_id(part, lookup)).has_value() ||
      !ensemble_kin(stated, other, lookup)) {
    return false;
  }
  const std::optional<DefinitionMatch> found = geodetic_crs_by_definition(*part.searched, lookup, kOneDatum);
  return found.has_value() && datum_of_code(found->candidate.code, lookup) == other;
}

// The dataset datums of two counterparts, `a` and `b`, where known: the datums are the same where they are.
bool same_datum(const GeodeticPart& x, const std::optional<std::string>& a, const GeodeticPart& y,
                const std::optional<std::string>& b, DatabaseLookup& lookup) {
  if (a.has_value() && b.has_value() && *a != *b) {
    return identified_on_kin(x, *a, *b, lookup) || identified_on_kin(y, *b, *a, lookup);
  }
  if (a.has_value() || b.has_value()) return a == b;
  return datum_name_key(x.geodetic->datum.name) == datum_name_key(y.geodetic->datum.name);
}

// The dataset datums of the parts, kept with the CRS for the contents.
const std::vector<std::optional<std::string>>& kept_datums(const Crs& crs, const GeodeticParts& parts,
                                                           DatabaseLookup& lookup, std::uint64_t contents) {
  return crs.compared_form().datum_codes(contents, [&] {
    std::vector<std::optional<std::string>> codes;
    codes.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) codes.push_back(datum_of_part(parts[i], lookup));
    return codes;
  });
}

// The datum of a CRS's one geodetic part; none where it has none or several.
std::optional<std::string> one_part_datum(const Crs& crs, DatabaseLookup& lookup,
                                          const std::vector<std::string>* named) {
  GeodeticParts parts;
  geodetic_parts(crs, parts);
  if (parts.size() != 1) return std::nullopt;
  return datum_of_part(parts[0], lookup, named);
}

}  // namespace

std::optional<std::string> computed_datum(const Crs& crs, DatabaseLookup& lookup) {
  return one_part_datum(crs, lookup, nullptr);
}

std::optional<std::string> computed_datum(const Crs& crs, DatabaseLookup& lookup,
                                          const std::vector<std::string>& named_on_figure) {
  return one_part_datum(crs, lookup, &named_on_figure);
}

bool same_definitions(const Crs& a, const Crs& b) { return Crs::is_equivalent(a, b, Crs::KeywordNullShifts::Aside); }

bool equal_on_same_datums(const Crs& a, const Crs& b, DatabaseLookup& lookup) {
  return same_definitions(a, b) && on_same_datums(a, b, lookup);
}

bool on_same_datums(const Crs& a, const Crs& b, DatabaseLookup& lookup) { return on_same_datums(a, b, lookup, 0); }

bool on_same_datums(const Crs& a, const Crs& b, DatabaseLookup& lookup, std::uint64_t contents) {
  GeodeticParts x, y;
  geodetic_parts(a, x);
  geodetic_parts(b, y);
  if (x.size() != y.size()) return false;
  const std::vector<std::optional<std::string>>* a_codes = nullptr;
  const std::vector<std::optional<std::string>>* b_codes = nullptr;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Crs::is_equivalent has found the two shifts alike.
    if (transformed_by_own_shift(x[i].geodetic->datum) && transformed_by_own_shift(y[i].geodetic->datum)) continue;
    if (contents == 0) {
      if (!same_datum(x[i], datum_of_part(x[i], lookup), y[i], datum_of_part(y[i], lookup), lookup)) return false;
      continue;
    }
    if (a_codes == nullptr) {
      a_codes = &kept_datums(a, x, lookup, contents);
      b_codes = &kept_datums(b, y, lookup, contents);
    }
    if (!same_datum(x[i], (*a_codes)[i], y[i], (*b_codes)[i], lookup)) return false;
  }
  return true;
}

}  // namespace meridra::crs
