#include "crs/factory/compound_candidates.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/compiled_operation.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/factory/database_search.hpp"
#include "crs/factory/geographic_heights.hpp"
#include "crs/factory/height_aside.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/factory/vertical_candidates.hpp"
#include "crs/factory/vertical_leg.hpp"

namespace meridra::crs::detail {
namespace {

// The height operations of a compound pair's candidates: those run before the horizontal one at the
// source's horizontal position, and those run after it at the target's; none on a side without a list.
// The horizontal candidates run between the horizontal parts, or between the geographic 3D CRSs
// `through_source` and `through_target` in their place, which carry the ellipsoidal height from one datum
// to the other. A through-CRS is on its compound side's own datum, or on another datum when a path is
// given: the candidates between the compound side's horizontal part and it, run with the height set aside;
// the height operation then runs at the through-CRS's position.
struct HeightLegs {
  const List* before = nullptr;
  HeightChange before_change = HeightChange::Between;
  const List* after = nullptr;
  HeightChange after_change = HeightChange::Between;
  const Crs* through_source = nullptr;
  const Crs* through_target = nullptr;
  const List* source_path = nullptr;
  const List* target_path = nullptr;
};

// The steps from a horizontal part to the geographic 3D CRS of its datum (`inverse`: back): a
// projection's inverse gives longitudes from Greenwich, which the geographic CRS counts from its meridian.
std::vector<std::string> to_geographic_3d_steps(const Crs& horizontal, const Crs& three_d, bool inverse) {
  if (horizontal.kind() != CrsKind::Projected) return {};
  if (inverse) return {geographic_step_text(*three_d.as_geodetic(), true), projected_forward_step_text(horizontal)};
  return {projected_inverse_step_text(horizontal), geographic_step_text(*three_d.as_geodetic(), false)};
}

// The entries of `list`, or one none without a list.
std::vector<const CandidateOperation*> entries(const List* list) {
  if (list == nullptr) return {nullptr};
  std::vector<const CandidateOperation*> out;
  for (const CandidateOperation& c : *list) out.push_back(&c);
  return out;
}

// The steps before the horizontal candidates: the source's height operation at its horizontal position,
// or, on a path, the path with the height aside and then the height operation at the through-CRS's.
std::optional<std::vector<std::string>> source_steps(const Crs& hs, const HeightLegs& legs,
                                                     const CandidateOperation* leg,
                                                     const CandidateOperation* path) {
  std::vector<std::string> out;
  if (path != nullptr) {
    std::optional<std::vector<std::string>> aside = height_aside(*path);
    if (!aside.has_value()) return std::nullopt;
    out = std::move(*aside);
  }
  if (leg != nullptr) {
    auto steps = vertical_step_texts(path != nullptr ? *legs.through_source : hs, leg->operation.text,
                                     legs.before_change);
    if (!steps.has_value()) return std::nullopt;
    out.insert(out.end(), steps->begin(), steps->end());
  }
  return out;
}

// The steps after them, mirrored.
std::optional<std::vector<std::string>> target_steps(const Crs& ht, const HeightLegs& legs,
                                                     const CandidateOperation* leg,
                                                     const CandidateOperation* path) {
  std::vector<std::string> out;
  if (leg != nullptr) {
    auto steps = vertical_step_texts(path != nullptr ? *legs.through_target : ht, leg->operation.text,
                                     legs.after_change);
    if (!steps.has_value()) return std::nullopt;
    out = std::move(*steps);
  }
  if (path != nullptr) {
    std::optional<std::vector<std::string>> aside = height_aside(*path);
    if (!aside.has_value()) return std::nullopt;
    out.insert(out.end(), aside->begin(), aside->end());
  }
  return out;
}

// A route toward a compound target whose heights are recorded on another datum, in its pieces: the steps
// that carry the ellipsoidal height to the other datum's geographic 3D CRS (from a compound source, after
// its own height operation at its own position, which keeps the horizontal values), the height operation
// there, and the path from that CRS to the target's horizontal part.
struct TowardTarget {
  std::vector<std::string> carry, leg, path;
};

// The steps that give the horizontal values of `direct` (a route between the two sides' horizontal parts)
// and the height of `route` (which reaches a compound side's heights through another datum). The height
// operation has to run at the same place whichever way the pair is run, and in the transformer built the
// other way: where `route` takes the point as it stands on the compound side (`from_source`, else the
// target). From a compound source: the horizontal values set aside, `route`, the values set aside back
// with the height `route` gave, then `direct` with the height aside. Run inverse, `direct` runs back
// first, and `route` runs back from where its own horizontal values take that point (the way there along
// them runs in that direction alone). Toward a compound target, from its pieces (`toward`): the ellipsoidal
// height carried to the other datum at the point as given, `direct`, then the height operation where the
// path back from the target's horizontal values puts the point on the other datum; run inverse, the steps
// of the transformer the other way: the path, the height operation, the height carried back, `direct` back
// at the height that gives. Each direction runs each step once. None where a text cannot be split into
// steps.
std::optional<std::vector<std::string>> horizontal_values_of(const CandidateOperation& direct,
                                                             const CandidateOperation& route, bool from_source,
                                                             const std::optional<TowardTarget>& toward) {
  const std::optional<std::vector<std::string>> there = height_aside(direct);
  if (!there.has_value()) return std::nullopt;
  const auto one_way = [](std::vector<std::string>& out, const std::vector<std::string>& steps, const char* way) {
    for (const std::string& step : steps) out.push_back(step + way);
  };
  const auto aside = [](const std::vector<std::string>& steps) {
    std::vector<std::string> out{"+proj=push +v_3"};
    out.insert(out.end(), steps.begin(), steps.end());
    out.emplace_back("+proj=pop +v_3");
    return out;
  };
  std::vector<std::string> out;
  if (!from_source && toward.has_value()) {
    // Forward: the height carried to the other datum at the point as given; `direct` at the height given,
    // the carried one held meanwhile in the place of the first value (a height does not go back on the
    // height's own stack above the one given); the height operation where the path back from the target's
    // horizontal values puts the point on the other datum.
    static constexpr const char* kSwap = "+proj=axisswap +order=3,2,1";
    std::vector<std::string> forward{"+proj=push +v_3", "+proj=push +v_1 +v_2"};
    forward.insert(forward.end(), toward->carry.begin(), toward->carry.end());
    for (const char* step : {"+proj=pop +v_1 +v_2", kSwap, "+proj=push +v_1", kSwap, "+proj=pop +v_3"}) {
      forward.emplace_back(step);
    }
    forward.insert(forward.end(), there->begin(), there->end());
    for (const char* step : {kSwap, "+proj=pop +v_1", kSwap, "+proj=push +v_1 +v_2"}) forward.emplace_back(step);
    const std::vector<std::string> path = aside(toward->path);
    for (std::string& step : invert_step_texts(path)) forward.push_back(std::move(step));
    forward.insert(forward.end(), toward->leg.begin(), toward->leg.end());
    forward.emplace_back("+proj=pop +v_1 +v_2");
    one_way(out, forward, " +omit_inv");
    // Inverse: from the target's horizontal values along the path, the height operation, the height
    // carried back, then `direct` back at the height that gives, as the transformer the other way does.
    std::vector<std::string> back = *there;
    back.emplace_back("+proj=push +v_1 +v_2");
    back.insert(back.end(), toward->carry.begin(), toward->carry.end());
    back.insert(back.end(), toward->leg.begin(), toward->leg.end());
    back.insert(back.end(), path.begin(), path.end());
    back.emplace_back("+proj=pop +v_1 +v_2");
    one_way(out, back, " +omit_fwd");
    return out;
  }
  const std::optional<std::vector<std::string>> along = height_aside(route);
  const std::optional<std::vector<std::string>> steps = pipeline_step_texts(route.operation.text);
  if (!along.has_value() || !steps.has_value()) return std::nullopt;
  // The way back serves the direction in which the height operation runs from the point as it stands on
  // the target side alone: the values set aside are given back in the other.
  std::vector<std::string> way_back;
  one_way(way_back, invert_step_texts(*along), from_source ? " +omit_fwd" : " +omit_inv");
  if (from_source) {
    out.emplace_back("+proj=push +v_1 +v_2");
    out.insert(out.end(), steps->begin(), steps->end());
    out.insert(out.end(), way_back.begin(), way_back.end());
    out.emplace_back("+proj=pop +v_1 +v_2");
    out.insert(out.end(), there->begin(), there->end());
    return out;
  }
  out = *there;
  out.emplace_back("+proj=push +v_1 +v_2");
  out.insert(out.end(), way_back.begin(), way_back.end());
  out.insert(out.end(), steps->begin(), steps->end());
  out.emplace_back("+proj=pop +v_1 +v_2");
  return out;
}

// The accuracy of the records among the operations together, none when one's is unknown. A ballpark adds
// nothing: a route with one is ranked as a fallback (append_through_other_datum), after every route of
// records, and among such routes by their records (those of a route through another datum that has a
// ballpark on its way count).
std::optional<double> accuracy_of(std::initializer_list<const CandidateOperation*> parts) {
  double sum = 0;
  for (const CandidateOperation* part : parts) {
    if (part == nullptr || (part->ballpark && !part->accuracy.has_value())) continue;
    if (!part->accuracy.has_value()) return std::nullopt;
    sum += *part->accuracy;
  }
  return sum;
}

// `c` with its text to be compiled again (in other frames): a compiled operation is not copied.
CandidateOperation uncompiled_copy(const CandidateOperation& c) {
  CandidateOperation out{c.accuracy, CompiledOperation{engine::Pj{}, c.operation.source, c.operation.target,
                                                       c.operation.text}};
  out.name = c.name;
  for (const CandidateOperation& step : c.steps) out.steps.push_back(uncompiled_copy(step));
  out.grid_names = c.grid_names;
  out.method = c.method;
  out.extent_code = c.extent_code;
  out.area_of_use = c.area_of_use;
  out.ballpark = c.ballpark;
  out.fallback = c.fallback;
  out.superseded = c.superseded;
  out.superseded_elsewhere = c.superseded_elsewhere;
  out.recorded = c.recorded;
  out.compiled_when_chosen = c.compiled_when_chosen;
  out.hub_route = c.hub_route;
  return out;
}

// Whether one of the direct routes joined with `route` holds every point `route` holds.
bool covered_by(const CandidateOperation& route, const std::vector<const CandidateOperation*>& joined,
                crs::DatabaseLookup& lookup) {
  const std::optional<GeoBox> box = candidate_box(route, &lookup);
  return std::any_of(joined.begin(), joined.end(), [&](const CandidateOperation* d) {
    const std::optional<GeoBox> held = candidate_box(*d, &lookup);
    return !held.has_value() || (box.has_value() && box_contains(*held, *box));
  });
}

// A candidate that reaches a compound side's heights through another datum (the path of its legs): its
// horizontal values are each direct route's between the horizontal parts, joined with it (`direct`, those
// other than the ballpark), and the candidate's own route through the other datum gives the height alone:
// the datum shift to the other datum gives the ellipsoidal height there and the place where the geoid is
// read. Such a join is ranked by the direct route and the records of the route (`records`) together, so
// that at each point the route is the one the datum shifts alone would take there. A route with a
// ballpark on it is a fallback, taken only where no route of records holds the point: the ballpark puts
// the point on the other datum up to hundreds of metres from where a record does (OSGB36 to ETRS89 by
// the ballpark reads OSGM02 over 100 m away, centimetres off). The candidate gives the horizontal values
// too, as a fallback, where none of the direct routes holds the point, and not at all where one holds
// every point it holds; it too is ranked by its records, so that the datum shift to the other datum is
// the best one at the point also where a ballpark goes on from there (NAD83(HARN) on to Mexico ITRF2008).
// Each is compiled in `frames`, around `route`'s text.
void append_through_other_datum(List& out, CandidateOperation route, const std::optional<double>& records,
                                bool from_source, const std::optional<TowardTarget>& toward, const List& direct,
                                crs::DatabaseLookup& lookup, MissingGrids& missing, const Frames& frames) {
  std::vector<const CandidateOperation*> joined_with;
  for (const CandidateOperation& d : direct) {
    const std::optional<std::vector<std::string>> values = horizontal_values_of(d, route, from_source, toward);
    if (!values.has_value()) continue;
    List one;
    one.push_back(uncompiled_copy(route));
    one.back().operation.text = pipeline_from_steps(*values);
    compile_kept(one, frames, missing);
    for (CandidateOperation& c : one) {
      CompiledOperation op = std::move(c.operation);
      CandidateOperation joined = joined_record(d, c, std::move(op), lookup);
      joined.accuracy = d.accuracy.has_value() && records.has_value() ? std::optional(*d.accuracy + *records)
                                                                      : std::nullopt;
      joined.fallback = route.ballpark;
      joined.recorded = false;
      if (holds_no_point(joined)) continue;
      out.push_back(std::move(joined));
      joined_with.push_back(&d);
    }
  }
  if (covered_by(route, joined_with, lookup)) return;
  route.fallback = !direct.empty();
  route.accuracy = records;
  List one;
  one.push_back(std::move(route));
  compile_kept(one, frames, missing);
  for (CandidateOperation& c : one) out.push_back(std::move(c));
}

// The pieces of a route toward a compound target (see TowardTarget): `text` carries the height, `leg` is
// the target's height operation (none where the target's heights are the other datum's ellipsoidal ones),
// `path` the path. None where a text cannot be split into steps.
std::optional<TowardTarget> toward_target_pieces(const std::string& text, const HeightLegs& legs,
                                                 const CandidateOperation* leg, const CandidateOperation& path) {
  std::optional<std::vector<std::string>> carry = pipeline_step_texts(text);
  std::optional<std::vector<std::string>> path_steps = pipeline_step_texts(path.operation.text);
  if (!carry.has_value() || !path_steps.has_value()) return std::nullopt;
  TowardTarget out{std::move(*carry), {}, std::move(*path_steps)};
  if (leg != nullptr) {
    std::optional<std::vector<std::string>> steps =
        vertical_step_texts(*legs.through_target, leg->operation.text, legs.after_change);
    if (!steps.has_value()) return std::nullopt;
    out.leg = std::move(*steps);
  }
  return out;
}

// Each combination of the legs' operations and paths joined with each candidate between the horizontal
// parts (or the through-CRSs), with `around` set about the horizontal one. A combination with a path takes
// its horizontal values from the `direct` routes (append_through_other_datum).
void append_joined(List& out, const Crs& source, const Crs& target, const HeightLegs& legs,
                   const StepsAround& around, const OperationOptions& options, crs::DatabaseLookup& lookup,
                   MissingGrids& missing, const Frames& frames, const List& direct = {}) {
  const Crs& hs = horizontal_part(source);
  const Crs& ht = horizontal_part(target);
  for (const CandidateOperation* first : entries(legs.before)) {
    for (const CandidateOperation* source_path : entries(legs.source_path)) {
      std::optional<std::vector<std::string>> head = source_steps(hs, legs, first, source_path);
      if (!head.has_value()) continue;
      for (const CandidateOperation* second : entries(legs.after)) {
        for (const CandidateOperation* target_path : entries(legs.target_path)) {
          std::optional<std::vector<std::string>> tail = target_steps(ht, legs, second, target_path);
          if (!tail.has_value()) continue;
          std::vector<std::string> before = *head, after;
          before.insert(before.end(), around.before.begin(), around.before.end());
          if (legs.through_source != nullptr && source_path == nullptr) {
            for (std::string& step : to_geographic_3d_steps(hs, *legs.through_source, false)) {
              before.push_back(std::move(step));
            }
          }
          if (legs.through_target != nullptr && target_path == nullptr) {
            after = to_geographic_3d_steps(ht, *legs.through_target, true);
          }
          after.insert(after.end(), around.after.begin(), around.after.end());
          after.insert(after.end(), tail->begin(), tail->end());
          // Through another datum, the candidates are compiled once in their own frame alone, then in
          // each of the direct routes' frames. Toward a compound target alone their own frame leaves out
          // the target's height operation and path, which the direct routes' frames set elsewhere.
          const bool other_datum = source_path != nullptr || target_path != nullptr;
          const bool toward_target = source_path == nullptr && target_path != nullptr;
          const std::size_t tail_size = tail->size();
          if (toward_target) after.resize(after.size() - tail_size);
          Frame own{&source, &target, std::move(before), std::move(after)};
          const Frames inner = other_datum ? Frames{std::move(own)} : framed_in(std::move(own), frames);
          const Crs& from = legs.through_source != nullptr ? *legs.through_source : hs;
          const Crs& to = legs.through_target != nullptr ? *legs.through_target : ht;
          for (CandidateOperation& h :
               framed_operations(from, to, options, &lookup, missing.names(), missing.refusals(), inner)) {
            const std::optional<double> records = accuracy_of({&h, source_path, first, second, target_path});
            CandidateOperation joined = std::move(h);
            for (const CandidateOperation* part : {source_path, first, second, target_path}) {
              if (part == nullptr) continue;
              const bool ballpark = joined.ballpark || part->ballpark;
              CompiledOperation op = std::move(joined.operation);
              joined = joined_record(joined, *part, std::move(op), lookup);
              joined.ballpark = ballpark;
            }
            // A horizontal route and a height record whose areas do not meet serve no point together.
            if (holds_no_point(joined)) continue;
            // A ballpark between the horizontal parts of one datum adds nothing to the records' accuracy:
            // joined with the height records, it ranks by theirs, as the vertical CRS alone does.
            if (joined.ballpark) joined.accuracy = records;
            if (other_datum) {
              std::optional<TowardTarget> toward;
              if (toward_target) {
                toward = toward_target_pieces(joined.operation.text, legs, second, *target_path);
                if (!toward.has_value()) continue;
                // The route on its own, for the points no direct route holds: compiled again in full.
                auto whole = prepare_operation(source, target, pipeline_around({}, joined.operation.text, *tail));
                if (!whole.ok()) continue;
                joined.operation = std::move(whole).value();
              }
              append_through_other_datum(out, std::move(joined), records, source_path != nullptr, toward, direct,
                                         lookup, missing, frames);
            } else {
              out.push_back(std::move(joined));
            }
          }
        }
      }
    }
  }
}

// The geographic 3D CRS of a compound CRS's horizontal part (of its base when projected), from the
// database; none when it has none.
std::optional<Crs> horizontal_3d(const Crs& compound, crs::DatabaseLookup& lookup) {
  const Crs& horizontal = horizontal_part(compound);
  const std::optional<Crs> base = horizontal.kind() == CrsKind::Projected ? horizontal.base_crs() : horizontal;
  if (!base.has_value() || base->kind() != CrsKind::Geographic) return std::nullopt;
  const std::optional<std::string> code = crs::epsg_code(*base);
  if (!code.has_value()) return std::nullopt;
  const std::optional<std::string> three_d = base->axis_count() == 3 ? code : lookup.geographic_3d_code(*code);
  if (!three_d.has_value()) return std::nullopt;
  return lookup.crs_by_code(*three_d);
}

// The geographic 3D CRS whose ellipsoidal heights a compound side's heights meet, with the operations
// between the two (from the heights on the source side, to them on the target side), and the best few
// horizontal candidates between the side's horizontal part and it when it is on another datum (none on
// its own).
struct Through {
  Crs crs;
  List legs;
  List path;
};

// The compound side's own datum's geographic 3D CRS when an operation joins its heights to the side's,
// else every other one the dataset joins to them that has such an operation and a horizontal candidate to
// the side's horizontal part other than the ballpark (else the first with the ballpark): each model of the
// heights serves the points of its own area (Baltic 1957 heights in Czechia and in Slovakia). None when
// there is none, or every one needs a grid that is missing.
std::vector<Through> through_crss(const Crs& compound, const Crs& vertical, const std::string& vertical_code,
                                  bool source_side, const OperationOptions& options, crs::DatabaseLookup& lookup,
                                  MissingGrids& missing) {
  const auto legs_with = [&](const Crs& three_d, const std::optional<std::string>& code) {
    return source_side ? database_candidates(vertical, three_d, options, lookup, vertical_code, code, missing)
                       : database_candidates(three_d, vertical, options, lookup, code, vertical_code, missing);
  };
  const std::optional<Crs> own = horizontal_3d(compound, lookup);
  const std::optional<std::string> own_code = own.has_value() ? crs::epsg_code(*own) : std::nullopt;
  if (own.has_value()) {
    List legs = legs_with(*own, own_code);
    if (!legs.empty()) {
      std::vector<Through> one;
      one.push_back(Through{*own, std::move(legs), {}});
      return one;
    }
  }
  const Crs& horizontal = horizontal_part(compound);
  std::vector<Through> found, by_ballpark;
  for (const std::string& code : lookup.geographic_3d_crss_joined_to_heights(vertical_code)) {
    if (code == own_code) continue;
    std::optional<Crs> other = lookup.crs_by_code(code);
    if (!other.has_value()) continue;
    List legs = legs_with(*other, code);
    if (legs.empty()) continue;
    List path = source_side ? framed_operations(horizontal, *other, options, &lookup, missing.names(),
                                                missing.refusals(), {})
                            : framed_operations(*other, horizontal, options, &lookup, missing.names(),
                                                missing.refusals(), {});
    if (path.empty()) continue;
    path = covering(std::move(path), lookup);
    // Those reached by a database operation rather than the ballpark, else the first one.
    std::vector<Through>& into = path.front().ballpark ? by_ballpark : found;
    into.push_back(Through{std::move(*other), std::move(legs), std::move(path)});
  }
  if (found.empty() && !by_ballpark.empty()) found.push_back(std::move(by_ballpark.front()));
  return found;
}

// The compound pair's candidates that change the height too, compiled in `frames`: each database operation
// between the two sides' heights, run at the latitude and longitude of the CRS it is stated for (a
// geographic side's own, else the source's horizontal part, or the target's beside a vertical source),
// joined with each of the horizontal parts' candidates, which set the height aside. Beside a geographic
// CRS those are the operations between it and the compound CRS's vertical CRS alone, through the datums
// the heights' records start from where no record joins the two. Between two compound CRSs whose heights
// no operation joins, the heights of each one's own datum stand between: the horizontal candidates carry
// the ellipsoidal height from one datum to the other, and the operation between that datum's geographic
// 3D CRS and the compound CRS's heights runs at the compound CRS's horizontal position. Where the dataset
// joins those heights to no geographic 3D CRS of the compound CRS's own datum but to one of another datum,
// that one stands between: the height operation runs at its position, and the horizontal candidates
// between it and the compound CRS's horizontal part run with the height set aside; that way gives the
// height alone, and the direct routes between the horizontal parts the horizontal values, wherever one
// holds the point. None where the heights have no operation between them or a grid it needs is missing.
List height_changing_candidates(const Crs& source, const Crs& target, const OperationOptions& options,
                                crs::DatabaseLookup& lookup, MissingGrids& missing, const Frames& frames,
                                Compiled& compiled) {
  const std::optional<Crs> vs = height_side(source);
  const std::optional<Crs> vt = height_side(target);
  if (!vs.has_value() || !vt.has_value()) return {};
  const std::optional<std::string> s = database_code_of(*vs, lookup);
  const std::optional<std::string> t = database_code_of(*vt, lookup);
  // A geographic CRS beside a compound CRS has ellipsoidal heights whether or not the dataset holds it (a
  // datum of its own, a text's shift to WGS 84): without a code they meet the compound CRS's heights
  // through the geographic 3D CRSs those are recorded from, below, as for the vertical CRS alone.
  const bool codeless_geographic = (!s.has_value() && source.kind() == CrsKind::Geographic) ||
                                   (!t.has_value() && target.kind() == CrsKind::Geographic);
  const bool one_code = s.has_value() != t.has_value();
  const bool vertical_side = source.kind() == CrsKind::Vertical || target.kind() == CrsKind::Vertical;
  if ((!s.has_value() || !t.has_value()) && (!codeless_geographic || !one_code || vertical_side)) return {};
  // Heights of one vertical datum pass through, in the target's unit and direction: going through the
  // ellipsoidal heights of each side's model would take two models, on two datums, for one surface.
  if (!codeless_geographic && one_vertical_datum(*s, *t, lookup)) return {};
  List verticals = codeless_geographic ? List{} : database_candidates(*vs, *vt, options, lookup, s, t, missing);
  const Crs& hs = horizontal_part(source);
  const Crs& ht = horizontal_part(target);
  List out;
  if (source.kind() == CrsKind::Vertical || target.kind() == CrsKind::Vertical) {
    // The horizontal values pass through: they are the compound side's, at which the height changes.
    const Crs& at = source.kind() == CrsKind::Vertical ? ht : hs;
    // Heights that no record joins may meet as ellipsoidal heights, taken at that position.
    if (verticals.empty()) verticals = heights_through_candidates(*vs, *vt, options, lookup, s, t, missing);
    for (CandidateOperation& v : verticals) {
      const std::optional<std::vector<std::string>> steps =
          vertical_step_texts(at, v.operation.text, HeightChange::Between);
      if (!steps.has_value()) continue;
      auto op = prepare_operation(source, target, pipeline_from_steps(*steps));
      if (!op.ok()) continue;
      v.operation = std::move(op).value();
      compiled.add(out, single(std::move(v)), frames);
    }
    crs::sort_candidates_either_way(out, options, &lookup);
    return out;
  }
  if (source.kind() == CrsKind::Geographic || target.kind() == CrsKind::Geographic) {
    // Beside a geographic CRS the compound CRS's heights are its vertical CRS's: the operations between the
    // geographic CRS and the vertical CRS alone, which where no record joins the two reach the heights
    // through the ellipsoidal heights of the datums their records start from, whatever datum the compound
    // CRS's horizontal part is on, ranked alike (ODN heights by OSGM15 on ETRS89-GBR [OSNet v2009] in the
    // WSPG Grid too, where its datum's own route took OSGM02 on ETRS89; NGF-IGN69 heights beside
    // Lambert-93 on RGF93 v1 by RAF18 on RGF93 v2, not by RGF93 v1's ggf97a, half a metre less accurate).
    const bool whole = verticals.empty();
    if (whole) verticals = heights_through_candidates(*vs, *vt, options, lookup, s, t, missing);
    return heights_beside_geographic(source, target, HeightsBeside{verticals, whole}, options, lookup, missing,
                                     frames, compiled);
  }
  const StepsAround aside = compound_height_steps(source, target);
  append_joined(out, source, target, {&verticals, HeightChange::Between}, aside, options, lookup, missing, frames);
  if (!out.empty()) {
    crs::sort_candidates_either_way(out, options, &lookup);
    return out;
  }
  // Else through ellipsoidal heights which the horizontal candidates carry from one datum to the other.
  // Each compound side needs ellipsoidal heights joined to its own: a gravity-related height is never taken
  // for an ellipsoidal one.
  const std::vector<Through> froms = through_crss(source, *vs, *s, true, options, lookup, missing);
  if (froms.empty()) return out;
  const std::vector<Through> tos = through_crss(target, *vt, *t, false, options, lookup, missing);
  if (tos.empty()) return out;
  const auto path_of = [](const Through* side) -> const List* {
    return side != nullptr && !side->path.empty() ? &side->path : nullptr;
  };
  const auto any_path = [&](const std::vector<Through>& sides) {
    return std::any_of(sides.begin(), sides.end(), [&](const Through& t) { return path_of(&t) != nullptr; });
  };
  // Where a side's heights are recorded on another datum, the direct routes between the horizontal parts
  // give the horizontal values: the route to that datum is there for the height, and a point moved to
  // another datum and on is moved by the shifts of both, which disagree with the direct one by up to
  // metres (NAD83(CSRS) reaches ITRF2008, on which CGVD2013's geoid is recorded, by the ballpark alone).
  List direct;
  if (any_path(froms) || any_path(tos)) {
    for (CandidateOperation& d : framed_operations(hs, ht, options, &lookup, nullptr, nullptr, {})) {
      if (!d.ballpark) direct.push_back(std::move(d));
    }
  }
  for (const Through& from : froms) {
    for (const Through& to : tos) {
      const HeightLegs legs{&from.legs,     HeightChange::ToEllipsoidal, &to.legs,      HeightChange::FromEllipsoidal,
                            &from.crs,      &to.crs,                     path_of(&from), path_of(&to)};
      append_joined(out, source, target, legs, StepsAround{}, options, lookup, missing, frames, direct);
    }
  }
  crs::sort_candidates_either_way(out, options, &lookup);
  return out;
}

// Whether one side's heights are of a vertical datum the dataset does not know (by its code, its name or an
// alias in any spelling), the other side has heights too (a geographic CRS's ellipsoidal heights, a vertical
// CRS), and they are not of one datum: nothing can tell whether any operation joins them, so there is none.
// A height passes through between heights of one datum, and where the dataset knows that nothing joins them.
bool heights_of_unknown_datum(const Crs& source, const Crs& target, crs::DatabaseLookup& lookup) {
  const std::optional<Crs> vs = height_side(source);
  const std::optional<Crs> vt = height_side(target);
  if (!vs.has_value() || !vt.has_value()) return false;
  const auto unknown = [&](const Crs& heights) {
    return heights.kind() == CrsKind::Vertical && !database_code_of(heights, lookup).has_value();
  };
  if (!unknown(*vs) && !unknown(*vt)) return false;
  return !(vs->kind() == CrsKind::Vertical && vt->kind() == CrsKind::Vertical &&
           same_vertical_datum(*vs->as_vertical(), *vt->as_vertical()));
}

}  // namespace

std::optional<Crs> heights_recorded_elsewhere(const Crs& source, const Crs& target, crs::DatabaseLookup& lookup) {
  const std::optional<Crs> vs = height_side(source);
  const std::optional<Crs> vt = height_side(target);
  if (!vs.has_value() || !vt.has_value()) return std::nullopt;
  const std::optional<std::string> s = vs->kind() == CrsKind::Vertical ? database_code_of(*vs, lookup) : std::nullopt;
  const std::optional<std::string> t = vt->kind() == CrsKind::Vertical ? database_code_of(*vt, lookup) : std::nullopt;
  // Heights of a vertical datum the dataset does not know are refused for that (heights_of_unknown_datum).
  if ((vs->kind() == CrsKind::Vertical && !s.has_value()) || (vt->kind() == CrsKind::Vertical && !t.has_value())) {
    return std::nullopt;
  }
  if (s.has_value() && t.has_value() && one_vertical_datum(*s, *t, lookup)) return std::nullopt;
  if (s.has_value() && lookup.heights_have_records(*s)) return vs;
  if (t.has_value() && lookup.heights_have_records(*t)) return vt;
  return std::nullopt;
}

std::string heights_chain_refusal(const Crs& heights) {
  return "the dataset joins " + heights.name() +
         " to other heights only by operations between vertical datums, none of which reaches the other side "
         "here; a geoid model lies only at the end of a chain of them, which the search does not follow. Run "
         "the chain as a pipeline of its steps (\"+proj=pipeline +step +proj=vgridshift +grids=... +step ...\", "
         "Transformer.from_pipeline)";
}

List compound_candidates(const Crs& source, const Crs& target, const OperationOptions& given,
                         crs::DatabaseLookup* lookup, MissingGrids& missing, const Frames& frames,
                         Compiled& compiled) {
  // The pair's height is set aside around every horizontal candidate: the way back has to give the point
  // back, at whatever height the shifts run.
  OperationOptions options = given;
  options.exact_way_back = true;
  const Crs& hs = horizontal_part(source);
  const Crs& ht = horizontal_part(target);
  List out;
  if (hs.kind() == CrsKind::Compound || ht.kind() == CrsKind::Compound) {
    compiled.add(out, single(prepared_ballpark_hub_candidate(source, target)), frames);
    return out;
  }
  if (lookup != nullptr) {
    const std::size_t held_back = missing.held_back();
    out = height_changing_candidates(source, target, options, *lookup, missing, frames, compiled);
    if (!out.empty()) return out;
    // The dataset joins the two heights, by records that cannot run here (a grid missing, a method that
    // cannot be run): a height passed through as it came would be a wrong answer given as a right one, so
    // the pair has no candidate, and the user is told what is missing.
    if (missing.held_back() != held_back) return out;
    // Nor does a height pass through where the vertical CRS alone is refused for a vertical datum the
    // dataset does not know.
    if (heights_of_unknown_datum(source, target, *lookup)) return out;
    // Nor where the dataset joins its heights to others by records that do not reach the other side here.
    if (const std::optional<Crs> heights = heights_recorded_elsewhere(source, target, *lookup)) {
      if (missing.refusals() != nullptr) missing.refusals()->push_back(heights_chain_refusal(*heights));
      return out;
    }
  }
  // The horizontal candidates come compiled in their compound form.
  StepsAround height = compound_height_steps(source, target);
  const Frames inner = framed_in(Frame{&source, &target, std::move(height.before), std::move(height.after)}, frames);
  for (CandidateOperation& h :
       framed_operations(hs, ht, options, lookup, missing.names(), missing.refusals(), inner)) {
    CompiledOperation op = std::move(h.operation);
    out.push_back(compound_ballpark_record(h, std::move(op)));
  }
  crs::sort_candidates_either_way(out, options, lookup);
  if (out.empty()) compiled.add(out, single(prepared_ballpark_hub_candidate(source, target)), frames);
  return out;
}

}  // namespace meridra::crs::detail
