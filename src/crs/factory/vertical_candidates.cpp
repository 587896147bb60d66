#include "crs/factory/vertical_candidates.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/database_search.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/factory/vertical_leg.hpp"
#include "crs/superseded_generations.hpp"

namespace meridra::crs::detail {
namespace {

using Steps = std::vector<std::string>;

// A vertical CRS's heights as the ellipsoidal heights of a geographic 3D CRS: that CRS and the operations
// from its ellipsoidal heights to the vertical CRS's heights.
struct Meeting {
  std::string code;
  Crs at;
  List legs;
};

// The geographic 3D CRSs the heights meet, but `searched`, with their operations.
std::vector<Meeting> meetings(const Crs& vertical, const std::string& code, const std::optional<std::string>& searched,
                              const OperationOptions& options, crs::DatabaseLookup& lookup, MissingGrids& missing) {
  std::vector<Meeting> out;
  for (const std::string& g : lookup.geographic_3d_crss_joined_to_heights(code)) {
    if (g == searched) continue;
    std::optional<Crs> at = lookup.crs_by_code(g);
    if (!at.has_value()) continue;
    List legs = database_candidates(*at, vertical, options, lookup, g, code, missing);
    if (!legs.empty()) out.push_back(Meeting{g, std::move(*at), std::move(legs)});
  }
  return out;
}

void append(Steps& to, const Steps& more) { to.insert(to.end(), more.begin(), more.end()); }

// A record's grid is read at longitudes from Greenwich.
Steps to_greenwich(const Crs& at) {
  std::string step = geographic_step_text_of(at, true);
  return step.empty() ? Steps{} : Steps{std::move(step)};
}

// From the ellipsoidal heights of `at` to the heights of `leg`, at the point's position there.
std::optional<Steps> leg_forward(const Crs& at, const CandidateOperation& leg) {
  std::optional<Steps> inner = pipeline_step_texts(leg.operation.text);
  if (!inner.has_value()) return std::nullopt;
  Steps out = to_greenwich(at);
  append(out, *inner);
  append(out, invert_step_texts(to_greenwich(at)));
  return out;
}

// Back from the heights of `leg` to the ellipsoidal heights of `at`: the way back runs where the way there
// puts the point, found by running the way there with the height at hand.
std::optional<Steps> leg_backward(const Crs& at, const CandidateOperation& leg) {
  std::optional<Steps> inner = pipeline_step_texts(leg.operation.text);
  if (!inner.has_value()) return std::nullopt;
  Steps out = to_greenwich(at);
  out.emplace_back("+proj=push +v_3");
  append(out, *inner);
  out.emplace_back("+proj=pop +v_3");
  append(out, invert_step_texts(*inner));
  append(out, invert_step_texts(to_greenwich(at)));
  return out;
}

// The whole operation from the steps `chain`, which take the point to where the last height is given:
// run there and back, the height kept, the horizontal values set aside and given back as they came (the
// vertical side has none of its own). `inverse`: the operation the other way.
std::string height_pipeline(const Steps& chain, bool inverse) {
  Steps held = height_where_path_leads(chain, {});
  if (inverse) held = invert_step_texts(held);
  Steps steps{"+proj=push +v_1 +v_2"};
  append(steps, held);
  steps.emplace_back("+proj=pop +v_1 +v_2");
  return pipeline_from_steps(steps);
}

// The candidate of `parts` (each in the direction named in its name) running `text`: both names, the sum
// of the accuracies, the grids of all, the area common to all, ballpark when any part is, superseded when
// any part's record is, a route rather than a record between the datums. A ballpark on the way adds
// nothing to the accuracy: such a route is a fallback, taken only where no route of records holds the
// point, and among such routes (from a geographic CRS the dataset does not hold, every route) ranked by its
// records, as the compound CRSs' routes are.
std::optional<CandidateOperation> joined(const Crs& source, const Crs& target, const std::string& text,
                                         const std::vector<std::pair<const CandidateOperation*, bool>>& parts,
                                         crs::DatabaseLookup& lookup) {
  auto op = prepare_operation(source, target, text);
  if (!op.ok() || parts.size() < 2) return std::nullopt;
  CandidateOperation c = joined_record(*parts[0].first, *parts[1].first, std::move(op).value(), lookup);
  for (std::size_t i = 2; i < parts.size(); ++i) {
    CompiledOperation moved = std::move(c.operation);
    c = joined_record(c, *parts[i].first, std::move(moved), lookup);
  }
  std::optional<double> records = 0.0;
  for (const auto& [part, inverted] : parts) {
    c.ballpark = c.ballpark || part->ballpark;
    c.fallback = std::max(c.fallback, part->fallback);
    add_marks(c, marks_of(*part));
    if (part->ballpark && !part->accuracy.has_value()) continue;
    records = records.has_value() && part->accuracy.has_value() ? std::optional(*records + *part->accuracy)
                                                                : std::nullopt;
  }
  if (c.ballpark) {
    c.accuracy = records;
    c.fallback = std::max<std::uint8_t>(c.fallback, 1);
  }
  c.recorded = false;  // a route through ellipsoidal heights
  if (holds_no_point(c)) return std::nullopt;
  std::string name;
  for (const auto& [part, inverted] : parts) {
    name += std::string(name.empty() ? "" : kJoinedNames) + (inverted ? kInverseName : "") + part->name;
  }
  c.name = std::move(name);
  return c;
}

// The geographic 3D CRS whose ellipsoidal heights a geographic CRS carries: itself, or the one on its
// datum for a 2D CRS.
std::optional<Crs> geographic_3d(const Crs& geographic, const std::optional<std::string>& code,
                                 crs::DatabaseLookup& lookup) {
  if (geographic.axis_count() == 3) return geographic;
  if (code.has_value()) {
    if (std::optional<std::string> three_d = lookup.geographic_3d_code(*code)) return lookup.crs_by_code(*three_d);
  }
  engine::OpResult<Crs> promoted = promote_to_3d(geographic);
  if (!promoted.ok()) return std::nullopt;
  return std::move(promoted).value();
}

// Between a geographic CRS and heights: the point goes to each geographic 3D CRS the heights meet, with
// its ellipsoidal height, by each horizontal candidate there worth joining; the record gives the height.
List geographic_and_heights(const Crs& source, const Crs& target, bool heights_first, const Crs& geographic,
                            const std::optional<std::string>& geographic_code, const Crs& vertical,
                            const std::string& vertical_code, const OperationOptions& options,
                            crs::DatabaseLookup& lookup, MissingGrids& missing) {
  List out;
  const std::optional<Crs> from = geographic_3d(geographic, geographic_code, lookup);
  if (!from.has_value()) return out;
  // The records from the geographic CRS's own 3D CRS were the direct search's.
  const std::optional<std::string> from_code = epsg_code(*from);
  for (const Meeting& m : meetings(vertical, vertical_code, from_code, options, lookup, missing)) {
    const List paths = covering(
        framed_operations(*from, m.at, options, &lookup, missing.names(), missing.refusals(), {}), lookup);
    for (const CandidateOperation& path : paths) {
      const std::optional<Steps> to_there = pipeline_step_texts(path.operation.text);
      if (!to_there.has_value()) continue;
      for (const CandidateOperation& leg : m.legs) {
        std::optional<Steps> height = leg_forward(m.at, leg);
        if (!height.has_value()) continue;
        Steps chain = *to_there;
        append(chain, *height);
        const std::string text = height_pipeline(chain, heights_first);
        if (auto c = joined(source, target, text, {{&path, false}, {&leg, heights_first}}, lookup)) {
          out.push_back(std::move(*c));
        }
      }
    }
  }
  return out;
}

// Between two heights: from the source's heights to the ellipsoidal heights they meet, then, by each
// horizontal candidate worth joining, to those the target's heights meet (none between the same geographic
// 3D CRS), there to the target's heights. The horizontal values are those of the first.
List heights_and_heights(const Crs& source, const Crs& target, const std::string& s, const std::string& t,
                         const OperationOptions& options, crs::DatabaseLookup& lookup, MissingGrids& missing) {
  List out;
  const std::vector<Meeting> from = meetings(source, s, std::nullopt, options, lookup, missing);
  const std::vector<Meeting> to = meetings(target, t, std::nullopt, options, lookup, missing);
  // Every pair of meetings: where both heights meet one geographic 3D CRS, the models recorded elsewhere
  // may still be the ones whose areas hold the point (AHD's model for Tasmania is recorded on GDA2020, AHD
  // (Tasmania) height's on GDA94), and a route through a datum shift ranks after one without by the shift's
  // accuracy.
  for (const Meeting& a : from) {
    for (const Meeting& b : to) {
      List paths;
      if (a.code != b.code) {
        paths = covering(framed_operations(a.at, b.at, options, &lookup, missing.names(), missing.refusals(), {}),
                         lookup);
      }
      const std::vector<const CandidateOperation*> path_list = [&] {
        std::vector<const CandidateOperation*> l;
        for (const CandidateOperation& p : paths) l.push_back(&p);
        if (a.code == b.code) l.push_back(nullptr);
        return l;
      }();
      for (const CandidateOperation& first : a.legs) {
        const std::optional<Steps> back = leg_backward(a.at, first);
        if (!back.has_value()) continue;
        for (const CandidateOperation* path : path_list) {
          std::optional<Steps> across = path == nullptr ? Steps{} : pipeline_step_texts(path->operation.text);
          if (!across.has_value()) continue;
          for (const CandidateOperation& second : b.legs) {
            const std::optional<Steps> there = leg_forward(b.at, second);
            if (!there.has_value()) continue;
            Steps chain = *back;
            append(chain, *across);
            append(chain, *there);
            std::vector<std::pair<const CandidateOperation*, bool>> parts{{&first, true}};
            if (path != nullptr) parts.emplace_back(path, false);
            parts.emplace_back(&second, false);
            if (auto c = joined(source, target, height_pipeline(chain, false), parts, lookup)) {
              out.push_back(std::move(*c));
            }
          }
        }
      }
    }
  }
  return out;
}

// The routes but those made of a superseded record where a route of current records, no more of a
// fallback, holds the whole area: EPSG marks the model it succeeds as superseded, also where the successor
// is recorded on another datum (GEOID99 on NAD83(HARN), GEOID09 on NAD83(NSRS2007), GEOID12B and GEOID18
// on NAD83(2011), in turn). Where the successor's grid is missing, its route is not among them, and the
// superseded model still serves.
List without_superseded_routes(List routes, crs::DatabaseLookup& lookup) {
  std::vector<std::optional<GeoBox>> current;
  std::vector<std::uint8_t> current_fallback;
  for (const CandidateOperation& c : routes) {
    if (c.superseded) continue;
    current.push_back(candidate_box(c, &lookup));
    current_fallback.push_back(c.fallback);
  }
  List out;
  for (CandidateOperation& c : routes) {
    bool succeeded = false;
    if (c.superseded) {
      const std::optional<GeoBox> box = candidate_box(c, &lookup);
      for (std::size_t i = 0; i < current.size() && !succeeded; ++i) {
        const bool holds = !current[i].has_value() || (box.has_value() && box_contains(*current[i], *box));
        succeeded = holds && current_fallback[i] <= c.fallback;
      }
    }
    if (!succeeded) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

List heights_through_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                crs::DatabaseLookup& lookup, const std::optional<std::string>& source_code,
                                const std::optional<std::string>& target_code, MissingGrids& missing) {
  const bool vertical_source = source.kind() == CrsKind::Vertical;
  const bool vertical_target = target.kind() == CrsKind::Vertical;
  List out;
  if (vertical_source && vertical_target) {
    if (source_code.has_value() && target_code.has_value()) {
      out = heights_and_heights(source, target, *source_code, *target_code, options, lookup, missing);
    }
  } else if (vertical_target && source.kind() == CrsKind::Geographic && target_code.has_value()) {
    out = geographic_and_heights(source, target, false, source, source_code, target, *target_code, options, lookup,
                                 missing);
  } else if (vertical_source && target.kind() == CrsKind::Geographic && source_code.has_value()) {
    out = geographic_and_heights(source, target, true, target, target_code, source, *source_code, options, lookup,
                                 missing);
  }
  out = without_superseded_routes(std::move(out), lookup);
  crs::sort_candidates_either_way(out, options, &lookup);
  return out;
}

}  // namespace meridra::crs::detail
