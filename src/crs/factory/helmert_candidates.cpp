#include <algorithm>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/database_candidates.hpp"
#include "crs/factory/giving_way.hpp"
#include "crs/factory/hub_legs.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/factory/pipeline_text.hpp"
#include "crs/factory/step_text.hpp"
#include "crs/superseded_generations.hpp"

namespace meridra::crs {

std::string helmert_method(const crs::DbHelmert& record) {
  return record.pivot.has_value() ? "Molodensky-Badekas" : "Helmert";
}

bool keeps_height_2d(const Crs& source, const Crs& target) {
  auto own_axes = [](const Crs& c) -> std::size_t {
    switch (c.kind()) {
      case CrsKind::Geographic:
      case CrsKind::Geocentric:
      case CrsKind::Projected:
      case CrsKind::DerivedProjected:
      case CrsKind::Vertical:
        return c.axis_count();
      default:
        return 0;
    }
  };
  return own_axes(source) == 2 && own_axes(target) == 2;
}

std::optional<CandidateOperation> helmert_candidate(const Crs& source, const Crs& target,
                                                    const crs::DbHelmert& record, bool inverse, bool exact_way_back) {
  std::vector<std::string> shift{cart_step_text(source), helmert_record_step_text(record, inverse),
                                 cart_inverse_step_text(target)};
  if (keeps_height_2d(source, target)) shift = height_kept_steps(shift, inverse, exact_way_back);
  std::vector<std::string> steps{projected_inverse_step_text(source), geographic_step_text_of(source, true)};
  steps.insert(steps.end(), shift.begin(), shift.end());
  steps.push_back(geographic_step_text_of(target, false));
  steps.push_back(projected_forward_step_text(target));
  std::string text = pipeline_from_steps(steps);
  auto op = prepare_operation(source, target, std::move(text));
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(std::move(op).value(), record.name, helmert_method(record));
  c.accuracy = record.accuracy;
  c.extent_code = record.extent_code;
  c.against_record = inverse;
  c.compiled_when_chosen = true;
  return c;
}

std::optional<CandidateOperation> helmert_pair_candidate(const Crs& source, const Crs& target, const HubLeg& first,
                                                         const HubLeg& second, std::optional<crs::Usage> area) {
  std::optional<double> accuracy;
  if (first.accuracy.has_value() || second.accuracy.has_value()) {
    accuracy = first.accuracy.value_or(0.0) + second.accuracy.value_or(0.0);
  }
  // The first runs to WGS 84 and the second from it, on geocentric coordinates throughout: the height each
  // shift gives is carried to the next, as within a concatenated operation.
  std::vector<std::string> steps{projected_inverse_step_text(source), geographic_step_text_of(source, true),
                                 cart_step_text(source)};
  for (std::string& t : helmert_chain_texts(first.steps)) steps.push_back(std::move(t));
  for (std::string& t : helmert_chain_texts_reversed(second.steps)) steps.push_back(std::move(t));
  steps.push_back(cart_inverse_step_text(target));
  steps.push_back(geographic_step_text_of(target, false));
  steps.push_back(projected_forward_step_text(target));
  auto op = prepare_operation(source, target, pipeline_from_steps(steps));
  if (!op.ok()) return std::nullopt;
  CandidateOperation c =
      make_candidate_record(std::move(op).value(), first.name + kJoinedNames + second.name + kViaHubName, "Helmert");
  c.accuracy = accuracy;
  c.area_of_use = std::move(area);
  return c;
}

namespace {

// What the pruning of a side's records reads of one.
struct Leg {
  std::optional<GeoBox> box;  // none: it holds every point
  std::optional<double> accuracy;
  SupersededMarks marks;
  bool offshore = false;
};

// Whether the box `q` (none: every point) holds every point of `area` (none: every point).
bool holds_area(const std::optional<GeoBox>& q, const std::optional<GeoBox>& area) {
  if (!q.has_value()) return true;
  return area.has_value() && box_contains(*q, *area);
}

// Whether the side's ranking (transformer/selection) never takes record p at a point where record q of the
// same side holds too: q is of a lower generation, which p gives way to; or of p's, p superseded elsewhere
// and q not and at least as accurate, which p gives way to as well; or of p's, listed before p (`q_first`),
// no offshore record (which displaces none), not superseded elsewhere unless p is too (so that it gives way
// only where p does), and known to be more accurate, or as accurate on the same area.
bool outranks(const Leg& q, const Leg& p, bool q_first) {
  if (q.marks.generation != p.marks.generation) return q.marks.generation < p.marks.generation;
  if (p.marks.elsewhere && !q.marks.elsewhere && at_least_as_accurate(q.accuracy, p.accuracy)) return true;
  if (!q_first || q.offshore || (q.marks.elsewhere && !p.marks.elsewhere)) return false;
  if (!q.accuracy.has_value() || !p.accuracy.has_value()) return false;
  if (*q.accuracy < *p.accuracy) return true;
  return *q.accuracy == *p.accuracy && holds_area(q.box, p.box) && holds_area(p.box, q.box);
}

// The records of one side as its datum's search to WGS 84 ranks them, and which of them no point takes.
struct Side {
  std::vector<HubLeg> records;       // in the ranking's order
  std::vector<HubLegRecord> ranked;  // the same, as the ranking reads them
  std::vector<Leg> legs;

  // Whether its record i is never taken where `area` holds the point: another of the side that outranks it
  // holds all of the area.
  bool outranked(std::size_t i, const std::optional<GeoBox>& area) const {
    for (std::size_t q = 0; q < legs.size(); ++q) {
      if (q != i && holds_area(legs[q].box, area) && outranks(legs[q], legs[i], q < i)) return true;
    }
    return false;
  }
};

// The records of a datum to or from WGS 84 that a route joins: its Helmert records, each run toward WGS 84,
// and its concatenated operations to WGS 84 of Helmert records alone, each as the datum's own search marks
// it (the operation's own supersession, not its steps'). `toward_wgs84`: the side's records run to WGS 84
// in the route (its source side), else from it.
Side side_of(const std::string& code, bool toward_wgs84, const OperationOptions& options, crs::DatabaseLookup& lookup,
             const SupersededSet& superseded) {
  std::vector<HubLeg> records;
  std::vector<HubLegRecord> made;
  const auto add = [&](HubLeg leg, bool against, const char* table, const std::string& record_code) {
    HubLegRecord c;
    c.name = (against ? kInverseName : "") + leg.name;
    c.accuracy = leg.accuracy;
    c.extent_code = leg.extent_code;
    add_marks(c, marks_in(superseded, {table, record_code}));
    made.push_back(std::move(c));
    records.push_back(std::move(leg));
  };
  for (crs::DbHelmertStep& r : lookup.helmert_to_wgs84(code)) {
    const bool against = r.reversed == toward_wgs84;
    const std::string record_code = r.helmert.code;
    std::string name = r.helmert.name;
    std::optional<double> accuracy = r.helmert.accuracy;
    std::optional<std::string> extent = r.helmert.extent_code;
    add(HubLeg{{{std::move(r.helmert), r.reversed}}, std::move(name), accuracy, std::move(extent)}, against,
        "helmert_transformation", record_code);
  }
  for (crs::DbHelmertRoute& route : lookup.helmert_routes_to_wgs84(code)) {
    // A route that turns longitudes starts on another datum, reached through the rotation's own search.
    const bool helmert_alone = std::all_of(route.steps.begin(), route.steps.end(), [](const auto& step) {
      return step.first == "helmert_transformation";
    });
    if (!helmert_alone || route.table != "concatenated_operation") continue;
    HelmertChain steps;
    for (crs::DbHelmertStep& s : route.helmert_steps) steps.emplace_back(std::move(s.helmert), s.reversed);
    add(HubLeg{std::move(steps), route.name, route.accuracy, route.extent_code}, !toward_wgs84,
        "concatenated_operation", route.code);
  }
  Side side;
  for (const std::size_t i : order_either_way(made, options, &lookup)) {
    side.records.push_back(std::move(records[i]));
    side.ranked.push_back(std::move(made[i]));
  }
  for (const HubLegRecord& c : side.ranked) {
    side.legs.push_back({candidate_box(c, &lookup), c.accuracy, marks_of(c), offshore_name(c.name)});
  }
  return side;
}

}  // namespace

std::vector<CandidateOperation> helmert_pair_candidates(const Crs& source, const Crs& target,
                                                        const std::string& source_code,
                                                        const std::string& target_code,
                                                        const OperationOptions& options, crs::DatabaseLookup& lookup,
                                                        const SupersededSet& superseded) {
  std::vector<CandidateOperation> out;
  // Most datums have no record to WGS 84: asked first, without reading any record.
  const auto may_join = [&](const std::string& code) {
    return lookup.has_helmert_to_wgs84(code) || lookup.has_concatenated_to_wgs84(code);
  };
  if (!may_join(target_code) || !may_join(source_code)) return out;
  // Superseded records take part too, as they do in each datum's own search.
  Side first = side_of(source_code, true, options, lookup, superseded);
  if (first.records.empty()) return out;
  Side second = side_of(target_code, false, options, lookup, superseded);
  if (second.records.empty()) return out;
  // Every two records that a point may take together: of two whose areas meet, the area where a point
  // takes their candidate is their common part, where neither is outranked by another of its side.
  struct Pair {
    std::size_t first, second;
    std::optional<double> accuracy;
    std::optional<crs::Usage> area;
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < first.records.size(); ++i) {
    const std::optional<GeoBox>& a = first.legs[i].box;
    if (first.outranked(i, a)) continue;
    for (std::size_t j = 0; j < second.records.size(); ++j) {
      const std::optional<GeoBox>& b = second.legs[j].box;
      if (a.has_value() && b.has_value() && !boxes_overlap(*a, *b)) continue;
      std::optional<crs::Usage> area = box_intersection(a, b);
      const std::optional<GeoBox> common = area.has_value() ? std::optional(box_of(*area)) : std::nullopt;
      if (first.outranked(i, common) || second.outranked(j, common)) continue;
      const std::optional<double>& x = first.records[i].accuracy;
      const std::optional<double>& y = second.records[j].accuracy;
      pairs.push_back({i, j,
                       x.has_value() || y.has_value() ? std::optional(x.value_or(0.0) + y.value_or(0.0))
                                                      : std::nullopt,
                       std::move(area)});
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
    if (x.accuracy.has_value() != y.accuracy.has_value()) return x.accuracy.has_value();
    return x.accuracy.has_value() && *x.accuracy < *y.accuracy;
  });
  // The legs the choice ranks: a record of no pair is outranked wherever a record of the other side holds
  // the point, so it is never the one its side takes where a pair could run, and it changes no other's
  // place (what outranks it holds the point too and ranks no worse): left out, with the bounds of its area.
  auto legs = std::make_shared<HubLegs>();
  std::vector<std::size_t> source_at(first.records.size(), 0), target_at(second.records.size(), 0);
  std::vector<bool> source_used(first.records.size(), false), target_used(second.records.size(), false);
  for (const Pair& p : pairs) source_used[p.first] = target_used[p.second] = true;
  for (std::size_t i = 0; i < first.records.size(); ++i) {
    if (!source_used[i]) continue;
    source_at[i] = legs->source.size();
    legs->source.push_back(std::move(first.ranked[i]));
  }
  for (std::size_t j = 0; j < second.records.size(); ++j) {
    if (!target_used[j]) continue;
    target_at[j] = legs->target.size();
    legs->target.push_back(std::move(second.ranked[j]));
  }
  for (Pair& p : pairs) {
    auto c = helmert_pair_candidate(source, target, first.records[p.first], second.records[p.second],
                                    std::move(p.area));
    if (!c.has_value()) continue;
    add_marks(*c, joined_marks(first.legs[p.first].marks, second.legs[p.second].marks));
    c->compiled_when_chosen = true;
    c->hub_route = {legs, static_cast<std::uint16_t>(source_at[p.first]),
                    static_cast<std::uint16_t>(target_at[p.second])};
    out.push_back(std::move(*c));
  }
  return out;
}

}  // namespace meridra::crs
