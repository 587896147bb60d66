#include "crs/definition_match.hpp"

#include <algorithm>
#include <array>
#include <compare>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "crs/coordinate_system.hpp"
#include "crs/ensemble_kin.hpp"
#include "crs/esri_geographic_names.hpp"
#include "crs/identification_match.hpp"
#include "crs/named_datums.hpp"
#include "crs/stated_shift.hpp"

namespace meridra::crs {

namespace {

constexpr std::int32_t kOneDatum = 80;
// One of several datums the definition cannot tell apart: below the 70 that to_epsg asks for by default,
// so that a guess is never given as the code unless a lower confidence is asked for.
constexpr std::int32_t kSeveralDatums = 60;

const GeodeticDatum& datum_of(const Crs& crs) {
  if (const ProjectedCrs* p = crs.as_projected()) return p->base.datum;
  return crs.as_geodetic()->datum;
}

bool named_alike(const std::string& known, const std::string& candidate) {
  return !known.empty() && known != "unknown" && common::equals_ignore_ascii_case(known, candidate);
}

// The database CRSs of the CRS's kind under its key: those the search cannot tell apart from it yet. The
// projected ones are the index's own, handed out uncopied; the others are the search's list.
class FoundUnderKey {
 public:
  FoundUnderKey(const IdentificationForm& form, DatabaseLookup& lookup) {
    const Crs& crs = form.crs();
    if (crs.kind() == CrsKind::Projected) {
      if (form.key().has_value()) kept_ = lookup.projected_crs_like(*form.key());
    } else if (crs.kind() == CrsKind::Geocentric) {
      listed_ = lookup.geocentric_crs_like(figure_key(crs.as_geodetic()->datum));
    } else if (crs.kind() == CrsKind::Geographic) {
      const GeodeticCrs& g = *crs.as_geodetic();
      listed_ = lookup.geographic_crs_like(figure_key(g.datum), g.coordinate_system.axes.size() == 3);
    }
  }
  // One of the two lists is empty.
  std::size_t size() const noexcept { return kept_.size() + listed_.size(); }
  const CrsCandidate& operator[](std::size_t i) const { return kept_.empty() ? listed_[i] : *kept_[i]; }

 private:
  std::vector<SharedCrsCandidate> kept_;
  std::vector<CrsCandidate> listed_;
};

// The direction of the first axis of a geographic, geocentric or projected CRS, as the database candidates
// give theirs; empty without axes.
std::string_view first_axis(const Crs& crs) {
  const ProjectedCrs* projected = crs.as_projected();
  const CoordinateSystem& cs =
      projected != nullptr ? projected->coordinate_system : crs.as_geodetic()->coordinate_system;
  return cs.axes.empty() ? std::string_view() : axis_direction_text(cs.axes.front().direction);
}

// The database datums the text names on the CRS's figure, where it names them by a built-in keyword
// ("+datum=NAD83"): the one the keyword stands for. None where it names them by the datum's name.
std::optional<std::vector<std::string>> keyword_datums(const Crs& crs) {
  const GeodeticDatum& datum = datum_of(crs);
  if (!datum.datum_keyword.has_value()) return std::nullopt;
  std::optional<std::vector<std::string>> out(std::in_place);
  if (const std::optional<std::string_view> code = builtin_datum_epsg_code(*datum.datum_keyword)) {
    out->emplace_back(*code);
  }
  return out;
}

// Whether the list of datum codes (one as a rule, a few at most) holds the code.
bool holds(const std::vector<std::string>& codes, std::string_view code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The members, on their figure, of those of the datums that are ensembles (crs/ensemble_kin.hpp), but for
// the datums themselves. Of one datum (a text names one as a rule), the lookup's set as it keeps it.
std::shared_ptr<const std::set<std::string>> datums_kin(const std::vector<std::string>& datums,
                                                        DatabaseLookup& lookup) {
  if (datums.size() == 1) {
    std::shared_ptr<const std::set<std::string>> members = lookup.ensemble_members_of_figure(datums.front());
    if (!members->contains(datums.front())) return members;
  }
  auto out = std::make_shared<std::set<std::string>>();
  for (const std::string& d : datums) {
    const std::shared_ptr<const std::set<std::string>> members = lookup.ensemble_members_of_figure(d);
    out->insert(members->begin(), members->end());
  }
  for (const std::string& d : datums) out->erase(d);
  return out;
}

// A candidate's place in the order of preference. Its yes-or-no criteria are bits of one number, the first
// criterion the highest, so that the sort compares them at once; then the wider area of use, the shorter
// and the lower code. `index` is the candidate's place in the list found and decides nothing.
constexpr unsigned kKinDatum = 16, kOtherName = 8, kOtherDatum = 4, kDeprecated = 2, kOtherAxis = 1;
struct Rank {
  unsigned flags;
  double minus_area;
  std::size_t code_size;
  std::string_view code;
  std::size_t index;
  auto operator<=>(const Rank&) const = default;
};

// The kin of the datums named (datums_kin), looked up when first asked: where every candidate is on a
// datum named, and the search needs no other, never.
class KinOfNamed {
 public:
  KinOfNamed(const std::vector<std::string>& named, DatabaseLookup& lookup) : named_(named), lookup_(lookup) {}
  const std::set<std::string>& get() {
    if (kin_ == nullptr) kin_ = datums_kin(named_, lookup_);
    return *kin_;
  }

 private:
  const std::vector<std::string>& named_;
  DatabaseLookup& lookup_;
  std::shared_ptr<const std::set<std::string>> kin_;
};

// The place of a candidate's datum in the order of preference: a datum named (0), else the kin of one
// (kKinDatum) where the text names any, another datum (kOtherDatum) where it names none. Where it names any,
// a CRS on another datum than those and their kin is never the text's: it is passed over when its turn
// comes, and the kin are looked up only then (the CRS on a datum named mostly answers first).
unsigned datum_place(const std::vector<std::string>& named, const std::string& datum) {
  if (holds(named, datum)) return 0u;
  return named.empty() ? kOtherDatum : kKinDatum;
}

// The first database CRS, in the order of preference, that is the same CRS: one on the datum the text names
// before one on its ensemble kin; then the one of the same name, one on a datum the text names, a current
// one, the one whose dataset axis order is the CRS's (of a UTM zone in easting, northing order and the same
// zone in northing, easting order), the one of the widest area of use, the one of the lowest code. Each is
// built and compared whole, so a candidate of the key that differs in another parameter is passed over.
// None when that CRS's confidence is below `at_least`: the candidates that cannot reach it are never built.
std::optional<DefinitionMatch> best_same_crs(const Crs& crs, DatabaseLookup& lookup, std::int32_t at_least) {
  IdentificationForm form(crs, false);
  const FoundUnderKey found(form, lookup);
  if (found.size() == 0) return std::nullopt;
  // ESRI's name of a geographic CRS ("GCS_Australian_1966") names the CRS as the dataset's name does. The
  // code it stands for is a geographic CRS's, which no projected candidate has: the dataset's codes are
  // unique across its kinds of object.
  const EsriGeographicName* esri = crs.kind() != CrsKind::Projected ? esri_geographic_named(crs.name()) : nullptr;
  const std::string esri_code = esri != nullptr ? std::to_string(esri->code) : "";
  const std::string& name = crs.name();
  const auto same_name = [&](const CrsCandidate& c) {
    return named_alike(name, c.name) || (!esri_code.empty() && c.code == esri_code);
  };
  const std::string_view axis = first_axis(crs);
  // The datums the text names on the CRS's figure: the one its EPSG identifier names, else the one a
  // built-in keyword stands for ("+datum=NAD83"), else those the datum's name or an alias of theirs has the
  // key of ("Deutsches Hauptdreiecksnetz", ESRI's "D_Deutsches_Hauptdreiecksnetz"); the match hands on the
  // first and the last.
  std::optional<std::vector<std::string>> by_keyword;
  std::optional<std::vector<std::string>> named_on_figure;
  std::optional<std::string> on_figure;
  bool by_name = false;
  if (std::optional<std::string> identified = identified_datum_code(datum_of(crs), lookup)) {
    named_on_figure.emplace(1, std::move(*identified));
  } else {
    by_keyword = keyword_datums(crs);
    by_name = !by_keyword.has_value();
    if (by_name) named_on_figure = datums_named_on_figure(datum_of(crs), lookup);
    // A datum that names none of the dataset's is on the one datum of its figure and prime meridian, where
    // there is one (figure_datum), as it computes on: whatever the CRSs of the key are on, a text a map or a
    // height axis fits to one of them is no more on that CRS's datum than its geographic CRS is. A datum that
    // states its own shift is transformed by it, whatever code it is found to be: the key's datums tell.
    // It ranks first, as a datum named does, but a CRS of the key on another datum is still a guess.
    if (named_on_figure.has_value() && named_on_figure->empty() && !states_shift_to_wgs84(datum_of(crs))) {
      on_figure = figure_datum(datum_of(crs), lookup);
    }
  }
  const std::vector<std::string>& named = by_keyword.has_value() ? *by_keyword : *named_on_figure;
  bool key_on_one_datum = states_shift_to_wgs84(datum_of(crs));
  for (std::size_t i = 1; i < found.size() && key_on_one_datum; ++i) {
    key_on_one_datum = found[i].datum_code == found[0].datum_code;
  }
  // The members of an ensemble named (crs/ensemble_kin.hpp): a CRS on a national realization of the ETRS89
  // the text names is the text's where no CRS on ETRS89 itself is.
  KinOfNamed kin(named, lookup);
  // Each candidate's rank is made once, not at every comparison: it looks the datum up among the named ones
  // and compares names. The candidates stay where they are; their ranks are ordered, in room on the stack
  // for the few a key finds as a rule.
  std::array<Rank, 16> local_ranks;
  std::vector<Rank> many_ranks;
  if (found.size() > local_ranks.size()) many_ranks.resize(found.size());
  const std::span<Rank> ranks = found.size() > local_ranks.size() ? std::span<Rank>(many_ranks)
                                                                   : std::span<Rank>(local_ranks.data(), found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const CrsCandidate& c = found[i];
    const unsigned place = on_figure == c.datum_code ? 0u : datum_place(named, c.datum_code);
    const unsigned flags = (same_name(c) ? 0u : kOtherName) | place |
                           (c.deprecated ? kDeprecated : 0u) | (c.first_axis != axis ? kOtherAxis : 0u);
    ranks[i] = Rank{flags, -c.area, c.code.size(), c.code, i};
  }
  // Whether a current CRS of the key on another datum of the kin than the candidate's is the same CRS too: a
  // CRS on the kin of an ensemble named is on the datum named only where no other realization fits, else
  // the text names none of them. (One on the datum named itself ranks first.)
  const auto other_kin_fits = [&](const CrsCandidate& c) {
    for (std::size_t i = 0; i < found.size(); ++i) {
      const CrsCandidate& other = found[i];
      if (other.deprecated || other.datum_code == c.datum_code || !kin.get().contains(other.datum_code)) continue;
      const std::shared_ptr<const IdentificationCandidate> built = lookup.identification_candidate(other.code);
      if (built != nullptr && same_for_identification(form, built->form)) return true;
    }
    return false;
  };
  const std::optional<std::string>& keyword = datum_of(crs).datum_keyword;
  // The ranks in order, each the least of those left when its turn comes (no two are equal): the first is
  // the text's CRS as a rule, and the others are then never put in order. Past the first few turns the rest
  // are sorted at once, so that a key of many candidates none of which is the text's costs no more than a
  // sort.
  constexpr std::size_t kTurnsPicked = 4;
  for (std::size_t turn = 0; turn < ranks.size(); ++turn) {
    if (turn < kTurnsPicked) {
      std::iter_swap(ranks.begin() + turn, std::min_element(ranks.begin() + turn, ranks.end()));
    } else if (turn == kTurnsPicked) {
      std::sort(ranks.begin() + turn, ranks.end());
    }
    const Rank& rank = ranks[turn];
    const CrsCandidate& c = found[rank.index];
    // A CRS on another datum than the one the text names is never the text's, whatever its name: ESRI's
    // "GCS_North_American_1983" on "D_North_American_1983_HARN" is NAD83(HARN), as its points and `==` have
    // it, not the NAD83 the CRS's name stands for.
    if (!named.empty() && (rank.flags & kKinDatum) != 0 && !kin.get().contains(c.datum_code)) continue;
    // A name counts on the datum named alone: ESRI's "GCS_MOLDREF99" on "D_ETRS_1989" is ETRS89's 4258,
    // whose datum the text names, not Moldova's realization of it.
    const bool on_kin = (rank.flags & kKinDatum) != 0;
    const bool named_alike_c = (rank.flags & kOtherName) == 0 && !on_kin;
    // The most a candidate can score. It never rises along the order of the CRSs on the datum named (the
    // same name ranks first, then a named datum), so one below `at_least` ends them: whichever is the same
    // CRS scores too little. Those on its kin come after them.
    // A name several datums share (the dataset gives "NAD83" to NAD83(HARN) as well) names none.
    const bool named_datum = (named.size() == 1 && (rank.flags & kOtherDatum) == 0) || key_on_one_datum ||
                             (on_figure.has_value() && *on_figure == c.datum_code);
    // A deprecated CRS stands for no datum a definition could name ("Unknown datum based upon the Struve 1860
    // ellipsoid", EPSG:4028): it is a guess unless the text gives its name. Current CRSs rank before it.
    const bool guess = (rank.flags & kDeprecated) != 0;
    const std::int32_t most = named_alike_c                                 ? kSameNameConfidence
                              : guess                                       ? kSeveralDatums
                              : keyword.has_value() || named_datum          ? kOneDatum
                                                                            : kSeveralDatums;
    if (most < at_least) {
      if (on_kin || kin.get().empty()) return std::nullopt;
      continue;
    }
    const std::shared_ptr<const IdentificationCandidate> built = lookup.identification_candidate(c.code);
    if (built == nullptr || !same_for_identification(form, built->form)) continue;
    // The text named the datum ("+datum=WGS84", a WKT datum's name), or its figure is one datum's.
    const bool several_kin = on_kin && !key_on_one_datum && other_kin_fits(c);
    const bool one_datum =
        (named_datum && !several_kin) || (keyword.has_value() && datum_of(built->crs).datum_keyword == keyword);
    const std::int32_t confidence = named_alike_c       ? kSameNameConfidence
                                    : one_datum && !guess ? kOneDatum
                                                          : kSeveralDatums;
    if (confidence < at_least) return std::nullopt;
    return DefinitionMatch{IdentifyCandidate{c.name, c.code, "EPSG", confidence},
                           std::shared_ptr<const Crs>(built, &built->crs), c.datum_code, std::move(named_on_figure),
                           by_name};
  }
  return std::nullopt;
}

}  // namespace

std::optional<DefinitionMatch> geodetic_crs_by_definition(const Crs& crs, DatabaseLookup& lookup,
                                                          std::int32_t at_least) {
  const Crs& unbound = crs.unbound();
  switch (unbound.kind()) {
    case CrsKind::Geographic:
    case CrsKind::Projected:
    case CrsKind::Geocentric:
      return best_same_crs(unbound, lookup, at_least);
    default:
      return std::nullopt;
  }
}

}  // namespace meridra::crs
