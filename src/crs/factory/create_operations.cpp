#include "crs/factory/create_operations.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crs/bound_crs.hpp"
#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/compound_candidates.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/factory/database_search.hpp"
#include "crs/factory/engineering_candidates.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/search_frames.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/factory/vertical_candidates.hpp"
#include "crs/factory/vertical_leg.hpp"
#include "crs/proj_string_writer.hpp"

namespace meridra::crs {
namespace detail {
namespace {

bool geographic_or_projected(const Crs& c) {
  return c.kind() == CrsKind::Geographic || c.kind() == CrsKind::Projected;
}

// A geographic 3D CRS writes the unit of its heights where its 2D twin writes none; between the two, heights
// in metres are added or dropped and nothing else moves.
std::string without_metre_heights(std::string text) {
  static constexpr std::string_view kMetreHeights = " +vunits=m ";
  text += ' ';
  if (const std::size_t at = text.find(kMetreHeights); at != std::string::npos) {
    text.erase(at, kMetreHeights.size() - 1);
  }
  return text;
}

// Heights of one vertical datum on both sides: two vertical CRSs that differ in the unit or direction of
// their axis alone (NAVD88 height in metres and in US feet, a height and a depth), or a compound CRS and
// its own vertical CRS or such a twin of it. The frames of their heights make the whole operation, between
// which nothing else moves: the horizontal values of a compound side are given back as they came, as
// toward any other vertical CRS.
std::optional<CandidateOperation> same_heights_candidate(const Crs& source, const Crs& target,
                                                         crs::DatabaseLookup* lookup) {
  if (lookup == nullptr) return std::nullopt;
  const auto vertical_or_compound = [](const Crs& c) {
    return c.kind() == CrsKind::Vertical || c.kind() == CrsKind::Compound;
  };
  if (source.kind() != CrsKind::Vertical && target.kind() != CrsKind::Vertical) return std::nullopt;
  if (!vertical_or_compound(source) || !vertical_or_compound(target)) return std::nullopt;
  const std::optional<Crs> vs = height_side(source);
  const std::optional<Crs> vt = height_side(target);
  if (!vs.has_value() || !vt.has_value() || vs->kind() != CrsKind::Vertical || vt->kind() != CrsKind::Vertical) {
    return std::nullopt;
  }
  const std::optional<std::string> s = database_code_of(*vs, *lookup);
  const std::optional<std::string> t = database_code_of(*vt, *lookup);
  if (!s.has_value() || !t.has_value() || !one_vertical_datum(*s, *t, *lookup)) return std::nullopt;
  auto op = prepare_operation(source, target, "+proj=noop");
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(op).value(), "Change of height unit or direction",
                                               "Identity");
  c.accuracy = 0.0;
  return c;
}

std::optional<CandidateOperation> identity_candidate(const Crs& source, const Crs& target,
                                                     const std::optional<std::string>& s,
                                                     const std::optional<std::string>& t, crs::DatabaseLookup* lookup) {
  // A compound CRS's text says nothing of its vertical datum (two heights on one horizontal CRS write the
  // same text): compound pairs are left to the compound branch, which compares their parts.
  if (source.kind() == CrsKind::Compound || target.kind() == CrsKind::Compound) return std::nullopt;
  // Their units apart: the operation converts between the units of its two ends.
  auto ps = proj_string_of_the_maths(source);
  auto pt = proj_string_of_the_maths(target);
  if (!ps.ok() || !pt.ok() || without_metre_heights(*ps) != without_metre_heights(*pt)) return std::nullopt;
  if (lookup != nullptr && s.has_value() && t.has_value()) {
    auto ds = lookup->datum_code(*s);
    auto dt = lookup->datum_code(*t);
    if (ds.has_value() && dt.has_value() && *ds != *dt) return std::nullopt;
  }
  auto op = crs_to_crs_prepared(source, target);
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(op).value(), "Identity transformation", "Identity");
  c.accuracy = 0.0;
  return c;
}

bool same_datum(const Crs& source, const Crs& target, const std::optional<std::string>& s,
                const std::optional<std::string>& t, crs::DatabaseLookup* lookup) {
  if (lookup != nullptr && s.has_value() && t.has_value()) {
    const std::optional<std::string> ds = lookup->datum_code(*s);
    const std::optional<std::string> dt = lookup->datum_code(*t);
    if (ds.has_value() && dt.has_value()) return *ds == *dt;
  }
  const GeodeticCrs* bs = source.geodetic_base();
  const GeodeticCrs* bt = target.geodetic_base();
  return bs != nullptr && bt != nullptr && GeodeticDatum::is_equivalent(bs->datum, bt->datum);
}

// The database candidates between a geographic or projected CRS and a geocentric CRS on another datum. A
// geocentric CRS's datum shifts are those of the geographic CRS on its datum (of the other side's
// dimension, as EPSG records them, mostly between geographic 2D CRSs): they are looked up by that CRS's
// code, built to a geographic 3D CRS on the geocentric CRS's datum, so that the height takes part in the
// shift, and then joined to the geocentric coordinates by the geodetic-geocentric conversion.
List through_geographic_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                   crs::DatabaseLookup& lookup, const std::optional<std::string>& s,
                                   const std::optional<std::string>& t, MissingGrids& missing) {
  const bool geocentric_source = source.kind() == CrsKind::Geocentric;
  const Crs& geocentric = geocentric_source ? source : target;
  const Crs& other = geocentric_source ? target : source;
  const std::optional<std::string>& code = geocentric_source ? s : t;
  if (!code.has_value()) return {};
  // The geographic CRS of the other side's dimension, else the one of the other dimension.
  std::optional<std::string> first = lookup.geographic_2d_code(*code), second = lookup.geographic_3d_code(*code);
  if (other.axis_count() != 2) std::swap(first, second);
  const std::optional<std::string> geographic_code = first.has_value() ? first : second;
  if (!geographic_code.has_value()) return {};
  const Crs stand_in = geographic_3d_on_datum(*geocentric.as_geodetic());
  List found = geocentric_source
                   ? database_candidates(stand_in, target, options, lookup, geographic_code, t, missing)
                   : database_candidates(source, stand_in, options, lookup, s, geographic_code, missing);
  List out;
  for (CandidateOperation& c : found) {
    const std::string text =
        geocentric_source
            ? pipeline_around({cart_inverse_step_text(stand_in), geographic_step_text_of(stand_in, false)},
                              c.operation.text, {})
            : pipeline_around({}, c.operation.text,
                              {geographic_step_text_of(stand_in, true), cart_step_text(stand_in)});
    auto op = prepare_operation(source, target, text);
    if (!op.ok()) continue;
    c.operation = std::move(op).value();
    out.push_back(std::move(c));
  }
  return out;
}

// A geographic or projected CRS and a geocentric CRS: on one datum, or with the datum shift of the
// definitions' towgs84, the conversion; on two datums, the database's datum shifts between them, else the
// ballpark.
List geocentric_pair_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                crs::DatabaseLookup* lookup, const std::optional<std::string>& s,
                                const std::optional<std::string>& t, MissingGrids& missing, const Frames& frames,
                                Compiled& compiled) {
  const bool geocentric_source = source.kind() == CrsKind::Geocentric;
  List out;
  if (same_datum(source, target, s, t, lookup)) {
    auto c = geocentric_source ? geocentric_to_geographic_candidate(source, target)
                               : geographic_to_geocentric_candidate(source, target);
    compiled.add(out, single(c.has_value() ? std::move(c) : prepared_ballpark_hub_candidate(source, target)), frames);
    return out;
  }
  if (lookup != nullptr) {
    compiled.add(out, through_geographic_candidates(source, target, options, *lookup, s, t, missing), frames);
  }
  if (out.empty() || (options.ensure_area_coverage && !crs::select_by_area(out, source, target, lookup))) {
    const GeodeticCrs* bs = source.geodetic_base();
    const GeodeticCrs* bt = target.geodetic_base();
    std::optional<CandidateOperation> shifted;
    if (bs != nullptr && bt != nullptr &&
        (datum_shift_steps(bs->datum, bt->datum).applies || shifts_by_grids(bs->datum, bt->datum))) {
      shifted = geocentric_source ? geocentric_to_geographic_candidate(source, target)
                                  : geographic_to_geocentric_candidate(source, target);
    }
    if (!shifted.has_value()) shifted = prepared_ballpark_hub_candidate(source, target);
    compiled.add(out, single(std::move(shifted)), frames);
  }
  if (out.empty()) missing.settle(lookup);
  return out;
}

// Between a compound CRS of gravity-related heights and a geocentric CRS: the geographic 3D CRS of the
// geocentric CRS's datum, whose ellipsoidal heights X, Y, Z hold, with the frame that turns its coordinates
// into X, Y, Z (or back). The compound CRS's heights meet ellipsoidal heights there by the dataset's geoid
// records, as toward that geographic 3D CRS itself: taken for ellipsoidal heights as they stand, they would
// put X, Y, Z the geoid's height off (tens of metres). A geocentric CRS without a code meets them at the
// geographic 3D CRS on its datum. None for another pair, or without that geographic 3D CRS.
struct GeocentricMeeting {
  Crs three_d;
  Frame frame;
};

std::optional<GeocentricMeeting> geocentric_meeting(const Crs& source, const Crs& target,
                                                    crs::DatabaseLookup* lookup) {
  if (lookup == nullptr) return std::nullopt;
  const bool geocentric_source = source.kind() == CrsKind::Geocentric;
  if (!geocentric_source && target.kind() != CrsKind::Geocentric) return std::nullopt;
  const Crs& compound = geocentric_source ? target : source;
  const std::optional<Crs> heights = compound.kind() == CrsKind::Compound ? height_side(compound) : std::nullopt;
  if (!heights.has_value() || heights->kind() != CrsKind::Vertical) return std::nullopt;
  const Crs& geocentric = geocentric_source ? source : target;
  const std::optional<std::string> code = database_code_of(geocentric, *lookup);
  const std::optional<std::string> three_d_code = code.has_value() ? lookup->geographic_3d_code(*code) : std::nullopt;
  std::optional<Crs> three_d = three_d_code.has_value() ? lookup->crs_by_code(*three_d_code) : std::nullopt;
  // One the dataset does not hold meets them at the geographic 3D CRS on its own datum, whose heights
  // meet the compound CRS's as a geographic CRS without a code does.
  if (!code.has_value()) three_d = geographic_3d_on_datum(*geocentric.as_geodetic());
  if (!three_d.has_value() || three_d->kind() != CrsKind::Geographic) return std::nullopt;
  Frame frame{&source, &target, {}, {}};
  if (geocentric_source) {
    frame.before = {cart_inverse_step_text(*three_d), geographic_step_text_of(*three_d, false)};
  } else {
    frame.after = {geographic_step_text_of(*three_d, true), cart_step_text(*three_d)};
  }
  return GeocentricMeeting{std::move(*three_d), std::move(frame)};
}

// The candidates, each compiled once, in `outer` (the frames of the search this one serves).
List operations(const Crs& source, const Crs& target, const OperationOptions& options, crs::DatabaseLookup* lookup,
                std::vector<std::string>* missing_grids, std::vector<std::string>* refusals, const Frames& outer,
                Compiled& compiled) {
  // A site's grid is joined to the grids of its own datum alone, by their axes.
  if (std::optional<List> site = engineering_candidates(source, target, refusals)) {
    compile_kept(*site, outer, refusals);
    return std::move(*site);
  }
  // A bound CRS is transformed as its source with the shift to WGS 84 on its datum; one whose shift cannot
  // be put there has no candidate, rather than one that leaves the shift out.
  if (holds_bound_crs(source) || holds_bound_crs(target)) {
    engine::OpResult<Crs> s = fold_bound_crs(source);
    engine::OpResult<Crs> t = fold_bound_crs(target);
    if (!s.ok() || !t.ok()) return {};
    return operations(*s, *t, options, lookup, missing_grids, refusals, outer, compiled);
  }
  // A geocentric CRS whose X points to another meridian than Greenwich's is searched as the geographic 3D
  // CRS on its datum, meridian and all, its X, Y, Z turned into that CRS's values and back around every
  // candidate: every route then applies the meridian as it does a geographic CRS's.
  std::optional<MeridianTwin> source_twin = meridian_twin(source, target);
  std::optional<MeridianTwin> target_twin = meridian_twin(target, source);
  if (source_twin.has_value() || target_twin.has_value()) {
    Frame frame{&source, &target, {}, {}};
    if (source_twin.has_value()) frame.before = {source_twin->to_geographic};
    if (target_twin.has_value()) frame.after = {target_twin->from_geographic};
    const Frames frames = framed_in(std::move(frame), outer);
    return operations(source_twin.has_value() ? source_twin->geographic : source,
                      target_twin.has_value() ? target_twin->geographic : target, options, lookup, missing_grids,
                      refusals, frames, compiled);
  }
  if (std::optional<GeocentricMeeting> meeting = geocentric_meeting(source, target, lookup)) {
    const bool geocentric_source = source.kind() == CrsKind::Geocentric;
    const Frames frames = framed_in(std::move(meeting->frame), outer);
    return geocentric_source
               ? operations(meeting->three_d, target, options, lookup, missing_grids, refusals, frames, compiled)
               : operations(source, meeting->three_d, options, lookup, missing_grids, refusals, frames, compiled);
  }
  MissingGrids missing(missing_grids, refusals);
  // A CRS without an EPSG code takes the operations of the code its datum is known by, if any.
  const auto s = lookup != nullptr ? database_code_of(source, *lookup) : crs::epsg_code(source);
  const auto t = lookup != nullptr ? database_code_of(target, *lookup) : crs::epsg_code(target);
  if (auto identity = identity_candidate(source, target, s, t, lookup)) {
    List out = single(std::move(identity));
    compile_kept(out, outer, refusals);
    if (!out.empty()) return out;
  }
  // Every candidate below runs from and to the two CRSs' own heights.
  const Frames frames = with_heights(source, target, outer);
  if (auto twin = same_heights_candidate(source, target, lookup)) {
    List out = single(std::move(twin));
    compile_kept(out, frames, refusals);
    if (!out.empty()) return out;
  }
  if (source.kind() == CrsKind::Compound || target.kind() == CrsKind::Compound) {
    // A vertical side that is not compound stands as its own horizontal part in the search of the
    // horizontal parts, whose heights the compound candidates then set aside: it is framed here as well.
    return compound_candidates(source, target, options, lookup, missing, frames, compiled);
  }
  if ((geographic_or_projected(source) && target.kind() == CrsKind::Geocentric) ||
      (source.kind() == CrsKind::Geocentric && geographic_or_projected(target))) {
    return geocentric_pair_candidates(source, target, options, lookup, s, t, missing, frames, compiled);
  }
  List out;
  if (lookup != nullptr) {
    compiled.add(out, database_candidates(source, target, options, *lookup, s, t, missing), frames);
    // Heights that no record joins directly may meet as the ellipsoidal heights of another datum.
    if (out.empty() && (source.kind() == CrsKind::Vertical || target.kind() == CrsKind::Vertical)) {
      compiled.add(out, heights_through_candidates(source, target, options, *lookup, s, t, missing), frames);
    }
  }
  if (out.empty() || (options.ensure_area_coverage && !crs::select_by_area(out, source, target, lookup))) {
    compiled.add(out, single(prepared_ballpark_hub_candidate(source, target)), frames);
  }
  if (out.empty() && lookup != nullptr && missing.held_back() == 0 && missing.refusals() != nullptr) {
    // Heights joined to others only by records that do not reach the other side: say so, and what serves.
    if (const std::optional<Crs> heights = heights_recorded_elsewhere(source, target, *lookup)) {
      missing.refusals()->push_back(heights_chain_refusal(*heights));
    }
  }
  if (out.empty()) missing.settle(lookup);
  return out;
}

}  // namespace

List framed_operations(const Crs& source, const Crs& target, const OperationOptions& options,
                       crs::DatabaseLookup* lookup, std::vector<std::string>* missing_grids,
                       std::vector<std::string>* refusals, const Frames& outer) {
  Compiled compiled{refusals};
  List out = operations(source, target, options, lookup, missing_grids, refusals, outer, compiled);
  if (out.empty() && compiled.refused) {
    out = single(prepared_ballpark_hub_candidate(source, target));
    compile_kept(out, outer, refusals);
  }
  return out;
}

}  // namespace detail

std::vector<CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                  const OperationOptions& options, crs::DatabaseLookup* lookup) {
  return create_operations(source, target, options, lookup, nullptr, nullptr);
}

std::vector<CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                  const OperationOptions& options, crs::DatabaseLookup* lookup,
                                                  std::vector<std::string>* missing_grids,
                                                  std::vector<std::string>* refusals) {
  return create_operations(source, target, options, lookup, missing_grids, refusals, SidesCoded{});
}

std::vector<CandidateOperation> create_operations(const Crs& source, const Crs& target,
                                                  const OperationOptions& options, crs::DatabaseLookup* lookup,
                                                  std::vector<std::string>* missing_grids,
                                                  std::vector<std::string>* refusals, SidesCoded coded) {
  // The CRSs without identifiers that are dataset CRSs are searched as their codes, once: the searches of
  // their parts start from the parts of the coded CRSs.
  if (lookup != nullptr) {
    const std::optional<Crs> s = coded.source ? std::nullopt : with_database_codes(source, *lookup);
    const std::optional<Crs> t = coded.target ? std::nullopt : with_database_codes(target, *lookup);
    if (s.has_value() || t.has_value()) {
      return detail::framed_operations(s.value_or(source), t.value_or(target), options, lookup, missing_grids,
                                       refusals, {});
    }
  }
  return detail::framed_operations(source, target, options, lookup, missing_grids, refusals, {});
}

}  // namespace meridra::crs
