#include "crs/factory/geographic_heights.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/factory/height_aside.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/vertical_leg.hpp"

namespace meridra::crs::detail {
namespace {

using Steps = std::vector<std::string>;

// The mark of a horizontal candidate through a datum the heights are recorded on, which runs only where no
// direct one holds the point: above the marks of the height operations (a route with a ballpark on its
// way, 1), so that the horizontal choice comes first.
constexpr std::uint8_t kThroughHeightsDatum = 2;

void append(Steps& to, const Steps& more) { to.insert(to.end(), more.begin(), more.end()); }

void append_one_way(Steps& to, const Steps& more, const char* way) {
  for (const std::string& step : more) to.push_back(step + way);
}

// From the geographic CRS's point and ellipsoidal height to the compound CRS's: `height` (from the
// geographic CRS's coordinates to the same with the other height) at the point given, then `horizontal`
// (with the height aside) at the ellipsoidal height given, since a datum shift takes ellipsoidal heights;
// the height `height` gave is held meanwhile in the place of the first value. The way back takes the
// horizontal values back at the height at hand for the position there, runs the height back at that
// position, and takes the horizontal values back again at the ellipsoidal height that gives, which
// `horizontal` took forward: the two ways are one another's exact inverse.
Steps geographic_first(const Steps& horizontal, const Steps& height) {
  static constexpr const char* kSwap = "+proj=axisswap +order=3,2,1";
  Steps forward{"+proj=push +v_3"};
  append(forward, height);
  for (const char* step : {kSwap, "+proj=push +v_1", kSwap, "+proj=pop +v_3"}) forward.emplace_back(step);
  append(forward, horizontal);
  for (const char* step : {kSwap, "+proj=pop +v_1", kSwap}) forward.emplace_back(step);
  // Written as run forward; run inverse, read from the end.
  Steps back = horizontal;
  back.emplace_back("+proj=push +v_1 +v_2");
  append(back, height);
  append(back, horizontal);
  back.emplace_back("+proj=pop +v_1 +v_2");
  Steps out;
  append_one_way(out, forward, " +omit_inv");
  append_one_way(out, back, " +omit_fwd");
  return out;
}

// The routes of records from the geographic CRS to the horizontal part through each geographic 3D CRS the
// heights are recorded from, where none of `direct` holds all their points: each shift runs from the
// ellipsoidal height of its own datum, as the records to that datum and on from it run alone.
List through_heights_datums(const Crs& geographic, const Crs& horizontal, const Crs& vertical, const List& direct,
                            const OperationOptions& options, crs::DatabaseLookup& lookup, MissingGrids& missing) {
  List out;
  const std::optional<std::string> vertical_code = database_code_of(vertical, lookup);
  if (!vertical_code.has_value()) return out;
  const std::optional<std::string> own = epsg_code(geographic);
  const auto records_only = [&](const Crs& from, const Crs& to) {
    List kept;
    for (CandidateOperation& c :
         covering(framed_operations(from, to, options, &lookup, missing.names(), missing.refusals(), {}), lookup)) {
      if (!c.ballpark) kept.push_back(std::move(c));
    }
    return kept;
  };
  const auto covered = [&](const CandidateOperation& c) {
    const std::optional<GeoBox> box = candidate_box(c, &lookup);
    return std::any_of(direct.begin(), direct.end(), [&](const CandidateOperation& d) {
      const std::optional<GeoBox> held = candidate_box(d, &lookup);
      return !d.ballpark && (!held.has_value() || (box.has_value() && box_contains(*held, *box)));
    });
  };
  for (const std::string& code : lookup.geographic_3d_crss_joined_to_heights(*vertical_code)) {
    if (code == own) continue;
    const std::optional<Crs> at = lookup.crs_by_code(code);
    if (!at.has_value()) continue;
    const List first = records_only(geographic, *at);
    const List second = records_only(*at, horizontal);
    for (const CandidateOperation& a : first) {
      const std::optional<Steps> one = pipeline_step_texts(a.operation.text);
      if (!one.has_value()) continue;
      for (const CandidateOperation& b : second) {
        const std::optional<Steps> two = pipeline_step_texts(b.operation.text);
        if (!two.has_value()) continue;
        // Each shift at the ellipsoidal height of its own datum; the height is set aside around the two
        // together where they are joined with a height operation.
        Steps steps = *one;
        append(steps, *two);
        auto op = prepare_operation(geographic, horizontal, pipeline_from_steps(steps));
        if (!op.ok()) continue;
        CandidateOperation c = joined_record(a, b, std::move(op).value(), lookup);
        c.method = "Concatenated";
        c.fallback = kThroughHeightsDatum;
        c.recorded = false;
        if (holds_no_point(c) || covered(c)) continue;
        out.push_back(std::move(c));
      }
    }
  }
  return out;
}

}  // namespace

List heights_beside_geographic(const Crs& source, const Crs& target, const HeightsBeside& heights,
                               const OperationOptions& options, crs::DatabaseLookup& lookup, MissingGrids& missing,
                               const Frames& frames, Compiled& compiled) {
  const bool from_geographic = source.kind() == CrsKind::Geographic;
  const Crs& geographic = from_geographic ? source : target;
  const Crs& compound = from_geographic ? target : source;
  const Crs& horizontal = horizontal_part(compound);
  const std::optional<Crs> vertical = height_side(compound);
  List out;
  if (!vertical.has_value() || heights.operations.empty()) return out;
  List joined;
  List horizontals = from_geographic ? framed_operations(geographic, horizontal, options, &lookup, missing.names(),
                                                         missing.refusals(), {})
                                     : framed_operations(horizontal, geographic, options, &lookup, missing.names(),
                                                         missing.refusals(), {});
  // Each horizontal candidate's steps from the geographic CRS, with the height aside: at the ellipsoidal
  // height given one way, and back the exact inverse of that. A route through a datum the heights are
  // recorded on is so even from a geographic 2D CRS, whose third value here is the ellipsoidal height too.
  std::vector<std::optional<Steps>> asides;
  for (const CandidateOperation& h : horizontals) {
    std::optional<Steps> aside = height_aside(h);
    if (aside.has_value() && !from_geographic) aside = invert_step_texts(*aside);
    asides.push_back(std::move(aside));
  }
  if (heights.whole) {
    for (CandidateOperation& c :
         through_heights_datums(geographic, horizontal, *vertical, horizontals, options, lookup, missing)) {
      std::optional<Steps> steps = pipeline_step_texts(c.operation.text);
      if (!steps.has_value()) continue;
      asides.push_back(height_kept_steps(*steps, false, true));
      horizontals.push_back(std::move(c));
    }
  }
  // The height operations from the geographic CRS's coordinates, whichever way the pair runs.
  std::vector<Steps> legs;
  for (const CandidateOperation& v : heights.operations) {
    const HeightChange change = from_geographic ? HeightChange::FromEllipsoidal : HeightChange::ToEllipsoidal;
    std::optional<Steps> leg = heights.whole ? pipeline_step_texts(v.operation.text)
                                             : vertical_step_texts(geographic, v.operation.text, change);
    if (leg.has_value() && !from_geographic) leg = invert_step_texts(*leg);
    legs.push_back(leg.value_or(Steps{}));
  }
  for (std::size_t k = 0; k < horizontals.size(); ++k) {
    const CandidateOperation& h = horizontals[k];
    const std::optional<Steps>& aside = asides[k];
    if (!aside.has_value()) continue;
    for (std::size_t i = 0; i < legs.size(); ++i) {
      if (legs[i].empty()) continue;
      const CandidateOperation& v = heights.operations[i];
      Steps steps = geographic_first(*aside, legs[i]);
      if (!from_geographic) steps = invert_step_texts(steps);
      auto op = prepare_operation(source, target, pipeline_from_steps(steps));
      if (!op.ok()) continue;
      CandidateOperation c = joined_record(h, v, std::move(op).value(), lookup);
      // A ballpark between the geographic CRS and the horizontal part adds nothing to the height's accuracy:
      // such candidates rank by the height's, after every one of records (the ballpark flag), as the
      // vertical CRS alone ranks them. The marks: the horizontal one's, then the height's among those.
      if (h.ballpark) c.accuracy = v.accuracy;
      c.fallback = static_cast<std::uint8_t>((h.fallback > 0 ? kThroughHeightsDatum : 0) + (v.fallback > 0 ? 1 : 0));
      if (holds_no_point(c)) continue;
      joined.push_back(std::move(c));
    }
  }
  compiled.add(out, std::move(joined), frames);
  crs::sort_candidates_either_way(out, options, &lookup);
  return out;
}

}  // namespace meridra::crs::detail
