// The database lookup interface over a handle: each operation runs its look-up and turns every failure
// (an invalid code, a failed query, a missing row) into an empty answer.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "crs/datum_name_key.hpp"
#include "crs/identification_match.hpp"
#include "db/angles.hpp"
#include "db/crs_by_code.hpp"
#include "db/crs_database_handle.hpp"
#include "db/crs_lookups.hpp"
#include "db/identification_index.hpp"
#include "db/lookup_order.hpp"
#include "db/operation_ends.hpp"
#include "db/operation_lists.hpp"
#include "db/row_texts.hpp"
#include "db/transformation_records.hpp"

namespace meridra::db {
namespace {

// The extent boxes extent_bbox has read from one image, by code (none for an extent without a box).
struct KeptExtents {
  std::mutex mutex;
  // An entry holding no box is an answer too: a code found with an empty value returns at once
  // without a query. A code absent from the map has not been answered yet, or its query failed.
  std::unordered_map<std::string, std::optional<crs::DbBbox>> by_code;
};

// The answers of crs_is_current and datum_code for one image, by CRS code: the equality of CRSs asks both of
// the same few codes at every comparison, where making the statement's text costs more than comparing the
// definitions. Only answers the database gave are kept; a failed look-up is asked again.
struct KeptCodeAnswers {
  // Guards both maps. It is held for a find or an emplace and released while the database is
  // queried, so a slow query does not block readers of other codes.
  std::mutex mutex;
  std::unordered_map<std::string, bool> current;
  // An empty value means the database answered that the CRS has no datum code; a failed query
  // leaves no entry.
  std::unordered_map<std::string, std::optional<std::string>> datum;
};

// The superseded operations of one image with their generations.
struct KeptSuperseded {
  // Stands in for a mutex: the set is written inside call_once and read after it returns, which
  // orders the write before each read.
  std::once_flag made;
  std::shared_ptr<const crs::SupersededSet> set;
};

// The CRSs identification compared from one image, with their forms, by code.
struct KeptIdentificationCandidates {
  std::mutex mutex;
  // Candidates are shared and const, so a caller can go on using one after the lock is released,
  // alongside other threads.
  std::unordered_map<std::string, std::shared_ptr<const crs::IdentificationCandidate>> by_code;
};

// Takes the result by value so that each record can be moved into its public type. A failed query
// gives the empty list, the same as a query that found nothing. The sort is stable, so records of
// equal accuracy keep the query's order.
template <class Out, class In>
std::vector<Out> converted_list(engine::OpResult<std::vector<In>> found) {
  std::vector<Out> out;
  if (!found.ok()) return out;
  for (In& record : *found) out.push_back(static_cast<Out>(std::move(record)));
  sort_by_accuracy(out);
  return out;
}

// Any failure, a missing row as much as a failed query, becomes an empty optional; the caller
// cannot tell them apart.
template <class Out, class In>
std::optional<Out> converted_one(engine::OpResult<In> found) {
  if (!found.ok()) return std::nullopt;
  return static_cast<Out>(std::move(found).value());
}

// The current geodetic CRS of this type on the datum of a CRS, the one of lowest code.
std::optional<std::string> geodetic_code_on_datum(CrsDatabase& db, const std::string& crs_code,
                                                  std::string_view type) {
  // Goes through the kept answers of datum_code, so asking for the 2D and then the 3D code of one
  // CRS reads its datum from the database once, provided that first look-up succeeded.
  const std::optional<std::string> datum = db.datum_code(crs_code);
  if (!datum) return std::nullopt;
  engine::OpResult<std::optional<std::string>> found = query_lowest_current_crs_of_datum(db, *datum, type);
  return found.ok() ? std::move(found).value() : std::nullopt;
}

}  // namespace

// The query takes lists of codes, so the single pair goes in as two lists of one;
// operations_between uses the same query with whole lists.
std::vector<crs::DbHelmert> CrsDatabase::helmert_between(const std::string& source_code,
                                                         const std::string& target_code) {
  return converted_list<crs::DbHelmert>(query_helmert_between(*this, {source_code}, {target_code}));
}

std::vector<crs::DbGridTransformation> CrsDatabase::grid_transformations_between(const std::string& source_code,
                                                                                 const std::string& target_code) {
  return converted_list<crs::DbGridTransformation>(
      query_grid_transformations_between(*this, {source_code}, {target_code}));
}

std::vector<crs::DbConcatenatedOperation> CrsDatabase::concatenated_between(const std::string& source_code,
                                                                            const std::string& target_code) {
  return converted_list<crs::DbConcatenatedOperation>(query_concatenated_between(*this, {source_code}, {target_code}));
}

std::vector<crs::DbOtherTransformation> CrsDatabase::other_transformations_between(const std::string& source_code,
                                                                                   const std::string& target_code) {
  return converted_list<crs::DbOtherTransformation>(
      query_other_transformations_between(*this, {source_code}, {target_code}));
}

// The four kinds are queried independently: when one query fails, its list stays empty and the
// others are still filled. Each list is ordered by accuracy on its own, so the best operation
// overall has to be sought across all four.
crs::DbOperationsBetween CrsDatabase::operations_between(const std::vector<std::string>& sources,
                                                         const std::vector<std::string>& targets) {
  crs::DbOperationsBetween out;
  out.helmert = converted_list<crs::DbHelmert>(query_helmert_between(*this, sources, targets));
  out.grid = converted_list<crs::DbGridTransformation>(query_grid_transformations_between(*this, sources, targets));
  out.concatenated = converted_list<crs::DbConcatenatedOperation>(query_concatenated_between(*this, sources, targets));
  out.other = converted_list<crs::DbOtherTransformation>(query_other_transformations_between(*this, sources, targets));
  return out;
}

// The given code comes first and is present even when its datum is unknown or the query fails, so
// the list is not empty. The query's list may hold the code as well, hence the skip: for "A" with
// the datum's codes B, A, C the answer is A, B, C.
std::vector<std::string> CrsDatabase::datum_twins(const std::string& crs_code) {
  std::vector<std::string> out{crs_code};
  const std::optional<std::string> datum = datum_code(crs_code);
  if (!datum) return out;
  engine::OpResult<std::vector<std::string>> codes = query_geodetic_crs_codes_of_datum(*this, *datum);
  if (!codes.ok()) return out;
  for (std::string& c : *codes) {
    if (c != crs_code) out.push_back(std::move(c));
  }
  return out;
}

// Looks in the kept answers, queries without the lock, then stores. Two threads may both miss and
// both query; emplace leaves the first stored answer in place and both return that one.
bool CrsDatabase::crs_is_current(const std::string& crs_code) {
  const std::shared_ptr<KeptCodeAnswers> kept = per_image<KeptCodeAnswers>();
  {
    std::lock_guard<std::mutex> lock(kept->mutex);
    if (auto found = kept->current.find(crs_code); found != kept->current.end()) return found->second;
  }
  const engine::OpResult<bool> current = query_crs_is_current(*this, crs_code);
  // A CRS whose state cannot be read counts as current. This default is not stored, so the next
  // call queries again.
  if (!current.ok()) return true;
  std::lock_guard<std::mutex> lock(kept->mutex);
  return kept->current.emplace(crs_code, *current).first->second;
}

// Searches from all the CRSs on the datum, not just the given one, so a rotation's source_crs_code
// may be a twin of crs_code. The list keeps the query's order; unlike the transformation lists it
// is not sorted by accuracy.
std::vector<crs::DbLongitudeRotation> CrsDatabase::longitude_rotations(const std::string& crs_code) {
  std::vector<crs::DbLongitudeRotation> out;
  for (OperationStepRecord& r : query_longitude_rotations_from(*this, datum_twins(crs_code))) {
    // Without a target CRS the rotation leads nowhere, so the record is dropped.
    if (r.target_crs_code.empty()) continue;
    crs::DbLongitudeRotation rotation;
    rotation.accuracy = r.accuracy;
    rotation.code = std::move(r.code);
    rotation.name = std::move(r.name);
    rotation.source_crs_code = std::move(r.source_crs_code);
    rotation.target_crs_code = std::move(r.target_crs_code);
    // The stored angle is in the record's own unit of measure; callers get degrees.
    rotation.angle = angle_to_degrees(*this, r.param1_value, r.param1_uom_code);
    out.push_back(std::move(rotation));
  }
  return out;
}

std::optional<crs::DbOtherTransformation> CrsDatabase::other_transformation_by_code(const std::string& code) {
  return converted_one<crs::DbOtherTransformation>(query_other_transformation_by_code(*this, code));
}

// An empty answer means either that the CRS has no datum code or that the query failed. Only the
// first is kept, so after a failure the next call asks the database again.
std::optional<std::string> CrsDatabase::datum_code(const std::string& crs_code) {
  const std::shared_ptr<KeptCodeAnswers> kept = per_image<KeptCodeAnswers>();
  {
    std::lock_guard<std::mutex> lock(kept->mutex);
    if (auto found = kept->datum.find(crs_code); found != kept->datum.end()) return found->second;
  }
  engine::OpResult<std::optional<std::string>> found = query_datum_code_of_crs(*this, crs_code);
  if (!found.ok()) return std::nullopt;
  std::lock_guard<std::mutex> lock(kept->mutex);
  return kept->datum.emplace(crs_code, std::move(found).value()).first->second;
}

std::optional<crs::DbBbox> CrsDatabase::extent_bbox(const std::string& extent_code) {
  // Extent codes are letters and digits; anything else is refused before a query.
  for (char c : extent_code) {
    // Each character is tested by itself, as a view of length one, and the first one refused ends
    // the look-up before the kept boxes or the database are touched.
    if (!is_code_token(std::string_view(&c, 1))) return std::nullopt;
  }
  // Kept for the image, as the CRSs are: the search, the ordering and the facade each ask for the boxes
  // of the same candidates' extents.
  const std::shared_ptr<KeptExtents> kept = per_image<KeptExtents>();
  {
    std::lock_guard<std::mutex> lock(kept->mutex);
    if (auto found = kept->by_code.find(extent_code); found != kept->by_code.end()) return found->second;
  }
  engine::OpResult<std::optional<crs::DbBbox>> found = query_extent_bbox(*this, "EPSG", extent_code);
  // Returns before the emplace, so a failed query is not remembered as an extent without a box.
  if (!found.ok()) return std::nullopt;
  std::lock_guard<std::mutex> lock(kept->mutex);
  return kept->by_code.emplace(extent_code, *found).first->second;
}

// Refuses the same characters as extent_bbox, but keeps nothing: each accepted call runs the
// query.
std::optional<std::string> CrsDatabase::extent_name(const std::string& extent_code) {
  for (char c : extent_code) {
    if (!is_code_token(std::string_view(&c, 1))) return std::nullopt;
  }
  engine::OpResult<std::optional<std::string>> found = query_extent_name(*this, "EPSG", extent_code);
  return found.ok() ? std::move(found).value() : std::nullopt;
}

std::optional<crs::DbHelmert> CrsDatabase::helmert_by_code(const std::string& code) {
  return converted_one<crs::DbHelmert>(query_helmert_by_code(*this, code));
}

std::optional<crs::DbGridTransformation> CrsDatabase::grid_transformation_by_code(const std::string& code) {
  return converted_one<crs::DbGridTransformation>(query_grid_transformation_by_code(*this, code));
}

std::optional<crs::DbConcatenatedOperation> CrsDatabase::concatenated_by_code(const std::string& code) {
  return converted_one<crs::DbConcatenatedOperation>(query_concatenated_by_code(*this, code));
}

std::optional<crs::OperationEndpoints> CrsDatabase::operation_endpoints(const std::string& code) {
  engine::OpResult<std::optional<crs::OperationEndpoints>> found = query_operation_endpoints(*this, "EPSG", code);
  return found.ok() ? std::move(found).value() : std::nullopt;
}

// Drops the reason of a failure; epsg_crs hands back the result with its error for callers that
// need it.
std::optional<crs::Crs> CrsDatabase::crs_by_code(const std::string& crs_code) {
  engine::OpResult<crs::Crs> found = crs_record_by_code(*this, "EPSG", crs_code);
  if (!found.ok()) return std::nullopt;
  return std::move(found).value();
}

std::shared_ptr<const crs::IdentificationCandidate> CrsDatabase::identification_candidate(
    const std::string& crs_code) {
  const std::shared_ptr<KeptIdentificationCandidates> kept = per_image<KeptIdentificationCandidates>();
  {
    std::lock_guard<std::mutex> lock(kept->mutex);
    if (auto found = kept->by_code.find(crs_code); found != kept->by_code.end()) return found->second;
  }
  // The qualified name runs the base class's version, which makes the candidate; an unqualified
  // call would come back to this function without end. The lock is not held while it works.
  std::shared_ptr<const crs::IdentificationCandidate> made = DatabaseLookup::identification_candidate(crs_code);
  if (made == nullptr) return nullptr;  // looked for again next time, as crs_by_code does
  std::lock_guard<std::mutex> lock(kept->mutex);
  // If another thread stored a candidate for this code meanwhile, emplace keeps that one and this
  // thread's copy is discarded, so both callers share one object.
  return kept->by_code.emplace(crs_code, std::move(made)).first->second;
}

// The answer is the datum's current CRS of lowest code, which need not be crs_code even when that
// is itself geographic 3D.
std::optional<std::string> CrsDatabase::geographic_3d_code(const std::string& crs_code) {
  return geodetic_code_on_datum(*this, crs_code, "geographic 3D");
}

std::optional<std::string> CrsDatabase::geographic_2d_code(const std::string& crs_code) {
  return geodetic_code_on_datum(*this, crs_code, "geographic 2D");
}

// Built like datum_twins: the given code leads, is not repeated, and is the whole answer when the
// query fails.
std::vector<std::string> CrsDatabase::vertical_twins(const std::string& crs_code) {
  std::vector<std::string> out{crs_code};
  engine::OpResult<std::vector<std::string>> codes = query_vertical_crs_codes_on_datum_of(*this, crs_code);
  if (!codes.ok()) return out;
  for (std::string& c : *codes) {
    if (c != crs_code) out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> CrsDatabase::vertical_crss_on_datum(const std::string& datum_code,
                                                             const std::string& name) {
  // A non-empty datum code decides alone and the name is then ignored; the name is only looked up
  // when the code is empty.
  std::string code = datum_code;
  if (code.empty()) {
    // A name that several datums carry alike names none of them.
    const std::vector<std::string> named =
        IdentificationIndex::of(*this)->vertical_datums_named(*this, crs::datum_name_key(name));
    if (named.size() != 1) return {};
    code = named.front();
  }
  engine::OpResult<std::vector<std::string>> codes = query_vertical_crs_codes_on_datum(*this, code);
  return codes.ok() ? std::move(codes).value() : std::vector<std::string>{};
}

// For each twin of the heights, collects the CRSs joined to it directly and those joined to a
// compound CRS that contains it, then sorts the codes and removes repeats.
std::vector<std::string> CrsDatabase::geographic_3d_crss_joined_to_heights(const std::string& vertical_code) {
  std::vector<std::string> out;
  // A record to a compound CRS gives its heights from a geographic 3D CRS on its horizontal CRS's datum.
  const auto add_joined = [&](const std::string& code, const std::optional<std::string>& on_datum) {
    for (std::string& joined : OperationEnds::of(*this)->joined_to(*this, code)) {
      const std::optional<crs::Crs> found = crs_by_code(joined);
      // Records can join the heights to other kinds of CRS as well; only geographic ones with
      // three axes carry an ellipsoidal height.
      if (!found.has_value() || found->kind() != crs::CrsKind::Geographic || found->axis_count() != 3) continue;
      // A joined CRS whose datum cannot be read compares unequal to a given datum and is left out.
      if (on_datum.has_value() && datum_code(joined) != on_datum) continue;
      out.push_back(std::move(joined));
    }
  };
  for (const std::string& twin : vertical_twins(vertical_code)) {
    add_joined(twin, std::nullopt);
    engine::OpResult<std::vector<CompoundOfHeights>> compounds = query_compounds_of_heights(*this, twin);
    // A failed query loses the compounds of this twin only; what was found so far is kept and the
    // next twin is tried.
    if (!compounds.ok()) continue;
    for (const CompoundOfHeights& c : *compounds) add_joined(c.code, c.horizontal_datum);
  }
  // Shorter codes first, then byte order, which is numeric order for codes of digits without
  // leading zeros: "4979" comes before "10414", where plain text order would put "10414" first.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  // std::unique removes only neighbouring repeats, so it relies on the sort above. One CRS can be
  // reached through several twins or compounds.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool CrsDatabase::heights_have_records(const std::string& vertical_code) {
  // A record between two twins (a height and its depth) joins no other heights.
  const std::vector<std::string> twins = vertical_twins(vertical_code);
  const auto twin = [&](const std::string& code) { return std::find(twins.begin(), twins.end(), code) != twins.end(); };
  return std::any_of(twins.begin(), twins.end(), [&](const std::string& code) {
    const std::vector<std::string> joined = OperationEnds::of(*this)->joined_to(*this, code);
    // True for an empty list, so a twin without records counts as joining nothing. With twins A
    // and B, a record from A to B alone gives false; another from A to C makes the answer true.
    return !std::all_of(joined.begin(), joined.end(), twin);
  });
}

// Lists the compounds twin by twin, those of vertical_code itself first, without sorting them.
// Without a datum for the geodetic CRS nothing could be matched, so the answer is empty.
std::vector<std::string> CrsDatabase::compounds_of_heights(const std::string& vertical_code,
                                                          const std::string& geodetic_code) {
  const std::optional<std::string> datum = datum_code(geodetic_code);
  std::vector<std::string> out;
  if (!datum.has_value()) return out;
  // Slovakia's model is recorded to ETRS89-SVK [SKTRF09] + Baltic 1957 height, which gives Baltic 1957
  // depths as well.
  for (const std::string& twin : vertical_twins(vertical_code)) {
    engine::OpResult<std::vector<CompoundOfHeights>> compounds = query_compounds_of_heights(*this, twin);
    if (!compounds.ok()) continue;
    for (CompoundOfHeights& c : *compounds) {
      if (c.horizontal_datum == *datum) out.push_back(std::move(c.code));
    }
  }
  return out;
}

std::vector<crs::SharedCrsCandidate> CrsDatabase::projected_crs_like(const crs::ProjectedKey& key) {
  return IdentificationIndex::of(*this)->projected_like(*this, key);
}

std::vector<crs::CrsCandidate> CrsDatabase::geocentric_crs_like(const crs::FigureKey& figure) {
  return IdentificationIndex::of(*this)->geocentric_like(*this, figure);
}

std::vector<crs::CrsCandidate> CrsDatabase::geographic_crs_like(const crs::FigureKey& figure, bool three_d) {
  return IdentificationIndex::of(*this)->geographic_like(*this, figure, three_d);
}

std::vector<crs::CrsCandidate> CrsDatabase::crs_named(crs::CrsKind kind, const std::string& name) {
  return IdentificationIndex::of(*this)->crs_named(*this, kind, name);
}

std::vector<crs::CrsCandidate> CrsDatabase::compound_crss_of(const std::string& horizontal_code,
                                                             const std::string& vertical_code) {
  engine::OpResult<std::vector<crs::CrsCandidate>> found =
      query_compound_crss_of(*this, horizontal_code, vertical_code);
  return found.ok() ? std::move(found).value() : std::vector<crs::CrsCandidate>{};
}

std::vector<crs::DatumCandidate> CrsDatabase::datums_named(const std::string& name_key) {
  return IdentificationIndex::of(*this)->datums_named(*this, name_key);
}

bool CrsDatabase::names_datum_on_figure(const std::string& name_key, const crs::FigureKey& figure) {
  return IdentificationIndex::of(*this)->names_datum_on_figure(*this, name_key, figure);
}

std::optional<crs::FigureKey> CrsDatabase::geodetic_datum_figure(const std::string& datum_code) {
  return IdentificationIndex::of(*this)->datum_figure(*this, datum_code);
}

// The types are tried in order of preference, and a later one is reached only when the database
// answered that the datum has none of the earlier. A failed query ends the search, so a geocentric
// code is not returned merely because the 2D one could not be read.
std::optional<std::string> CrsDatabase::geographic_crs_of_datum(const std::string& datum_code) {
  for (const std::string_view type : {"geographic 2D", "geographic 3D", "geocentric"}) {
    engine::OpResult<std::optional<std::string>> found = query_lowest_current_crs_of_datum(*this, datum_code, type);
    if (!found.ok()) return std::nullopt;
    if (found->has_value()) return std::move(found).value();
  }
  return std::nullopt;
}

std::vector<std::string> CrsDatabase::ensemble_members(const std::string& datum_code) {
  return IdentificationIndex::of(*this)->ensemble_members(*this, datum_code);
}

std::shared_ptr<const std::set<std::string>> CrsDatabase::ensemble_members_of_figure(const std::string& datum_code) {
  return IdentificationIndex::of(*this)->ensemble_members_of_figure(*this, datum_code);
}

std::optional<std::string> CrsDatabase::conversion_method_code(const std::string& code) {
  engine::OpResult<std::optional<std::string>> found = query_conversion_method_code(*this, "EPSG", code);
  return found.ok() ? std::move(found).value() : std::nullopt;
}

engine::OpResult<crs::Crs> CrsDatabase::epsg_crs(std::uint32_t code) { return crs_by_epsg_code(*this, code); }

// Unlike extent_bbox, takes any authority and passes a failure on to the caller. An extent without
// an area is a success holding an empty optional.
engine::OpResult<std::optional<crs::GeoBox>> CrsDatabase::extent_box(std::string_view authority,
                                                                     std::string_view code) {
  MERIDRA_TRY(std::optional<AreaOfUse> area, area_of_use(authority, code));
  if (!area) return std::optional<crs::GeoBox>{};
  // The box is filled by position: west, south, east, north.
  return std::optional<crs::GeoBox>(crs::GeoBox{area->west, area->south, area->east, area->north});
}

std::vector<crs::Supersession> CrsDatabase::superseded_operations() {
  engine::OpResult<std::vector<crs::Supersession>> found = query_superseded_operations(*this);
  return found.ok() ? std::move(found).value() : std::vector<crs::Supersession>{};
}

std::shared_ptr<const crs::SupersededSet> CrsDatabase::superseded_set() {
  // Made once for the image: every search asks for it.
  const std::shared_ptr<KeptSuperseded> kept = per_image<KeptSuperseded>();
  // The first caller runs the query while others wait. A failed query stores an empty set and
  // still counts as made, so the pointer returned is not null and the query is not repeated for
  // this image.
  std::call_once(kept->made, [&] {
    engine::OpResult<crs::SupersededSet> found = query_superseded_generations(*this);
    kept->set = found.ok() ? std::make_shared<const crs::SupersededSet>(std::move(found).value())
                           : std::make_shared<const crs::SupersededSet>();
  });
  return kept->set;
}

}  // namespace meridra::db
