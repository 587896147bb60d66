#include <algorithm>

#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/database_candidates.hpp"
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

std::optional<CandidateOperation> helmert_pair_candidate(const Crs& source, const Crs& target,
                                                         const crs::DbHelmertStep& first,
                                                         const crs::DbHelmertStep& second,
                                                         std::optional<crs::Usage> area) {
  std::optional<double> accuracy;
  if (first.helmert.accuracy.has_value() || second.helmert.accuracy.has_value()) {
    accuracy = first.helmert.accuracy.value_or(0.0) + second.helmert.accuracy.value_or(0.0);
  }
  // The first runs to WGS 84 and the second from it: each against its record where the record is stated
  // the other way.
  std::string text = pipeline_from_steps({
      projected_inverse_step_text(source),
      geographic_step_text_of(source, true),
      cart_step_text(source),
      helmert_record_step_text(first.helmert, first.reversed),
      helmert_record_step_text(second.helmert, !second.reversed),
      cart_inverse_step_text(target),
      geographic_step_text_of(target, false),
      projected_forward_step_text(target),
  });
  auto op = prepare_operation(source, target, std::move(text));
  if (!op.ok()) return std::nullopt;
  CandidateOperation c = make_candidate_record(
      std::move(op).value(), first.helmert.name + kJoinedNames + second.helmert.name + kViaHubName, "Helmert");
  c.accuracy = accuracy;
  c.area_of_use = std::move(area);
  return c;
}

std::optional<CandidateOperation> helmert_pair_candidate(const Crs& source, const Crs& target,
                                                         const crs::DbHubPair& pair, crs::DatabaseLookup& lookup) {
  auto first = lookup.helmert_by_code(pair.source_helmert_code);
  if (!first.has_value()) return std::nullopt;
  auto second = lookup.helmert_by_code(pair.target_helmert_code);
  if (!second.has_value()) return std::nullopt;
  std::optional<crs::Usage> area = crs::extent_intersection(first->extent_code, second->extent_code, lookup);
  return helmert_pair_candidate(source, target, {std::move(*first), false}, {std::move(*second), false},
                                std::move(area));
}

namespace {

struct HubPair {
  std::size_t first, second;
  std::optional<double> accuracy;
  std::optional<crs::Usage> area;
  SupersededMarks marks;  // the higher generation of the two records, superseded elsewhere where one is
};

std::optional<double> summed(const std::optional<double>& a, const std::optional<double>& b) {
  if (!a.has_value() && !b.has_value()) return std::nullopt;
  return a.value_or(0.0) + b.value_or(0.0);
}

bool area_holds(const HubPair& q, const HubPair& p) {
  if (!q.area.has_value()) return true;
  if (!p.area.has_value()) return false;
  return box_contains(box_of(*q.area), box_of(*p.area));
}

// Whether pair q makes pair p needless for the choice per point, which takes the most accurate candidate
// that holds the point and, among equally accurate ones, the one of smaller area, a superseded one only
// where none of a lower generation holds the point (crs::gives_way): q is of a lower generation than p and
// its area holds p's; or both are of one generation, and q is known to be more accurate and its area holds
// p's, or as accurate on the same area, or as accurate, holding p's area, where p alone is superseded
// elsewhere.
bool outdoes(const HubPair& q, const HubPair& p) {
  if (q.marks.generation != p.marks.generation) return q.marks.generation < p.marks.generation && area_holds(q, p);
  if (!q.accuracy.has_value() || !p.accuracy.has_value() || !(*q.accuracy <= *p.accuracy)) return false;
  if (*q.accuracy == *p.accuracy) {
    // A pair of a record superseded elsewhere gives way to an as accurate one without, wherever that holds.
    if (q.marks.elsewhere != p.marks.elsewhere) return p.marks.elsewhere && area_holds(q, p);
    return q.area.has_value() == p.area.has_value() && (!q.area.has_value() || box_of(*q.area) == box_of(*p.area));
  }
  return area_holds(q, p);
}

}  // namespace

std::vector<CandidateOperation> helmert_pair_candidates(const Crs& source, const Crs& target,
                                                        const std::string& source_code,
                                                        const std::string& target_code, crs::DatabaseLookup& lookup,
                                                        const SupersededSet& superseded) {
  std::vector<CandidateOperation> out;
  // Most datums have no record to WGS 84: asked first, without reading any record.
  if (!lookup.has_helmert_to_wgs84(target_code) || !lookup.has_helmert_to_wgs84(source_code)) return out;
  // Superseded records take part too, their pairs marked: such a pair gives way where one nearer to current
  // holds the point.
  const std::vector<crs::DbHelmertStep> firsts = lookup.helmert_to_wgs84(source_code);
  if (firsts.empty()) return out;
  const std::vector<crs::DbHelmertStep> seconds = lookup.helmert_to_wgs84(target_code);
  if (seconds.empty()) return out;
  const auto marks = [&](const crs::DbHelmertStep& r) {
    return marks_in(superseded, {"helmert_transformation", r.helmert.code});
  };
  auto box_of_record = [&](const crs::DbHelmertStep& r) -> std::optional<GeoBox> {
    return r.helmert.extent_code.has_value() ? lookup.extent_bbox(*r.helmert.extent_code) : std::nullopt;
  };
  std::vector<std::optional<GeoBox>> second_boxes;
  for (const crs::DbHelmertStep& r : seconds) second_boxes.push_back(box_of_record(r));
  // Every pair whose two areas meet: the area where a point may take it is their common part.
  std::vector<HubPair> pairs;
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    const std::optional<GeoBox> a = box_of_record(firsts[i]);
    for (std::size_t j = 0; j < seconds.size(); ++j) {
      const std::optional<GeoBox>& b = second_boxes[j];
      if (a.has_value() && b.has_value() && !boxes_overlap(*a, *b)) continue;
      std::optional<crs::Usage> area;
      if (a.has_value() || b.has_value()) {
        area = crs::extent_intersection(firsts[i].helmert.extent_code, seconds[j].helmert.extent_code, lookup);
      }
      pairs.push_back({i, j, summed(firsts[i].helmert.accuracy, seconds[j].helmert.accuracy), std::move(area),
                       joined_marks(marks(firsts[i]), marks(seconds[j]))});
    }
  }
  const auto name_of = [&](const HubPair& p) {
    return firsts[p.first].helmert.name + kJoinedNames + seconds[p.second].helmert.name + kViaHubName;
  };
  // A pair that another, no less accurate pair covers wholly is never chosen for a point: not built.
  std::vector<bool> needless(pairs.size(), false);
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    for (std::size_t q = 0; q < pairs.size() && !needless[p]; ++q) {
      if (q == p || needless[q] || !outdoes(pairs[q], pairs[p])) continue;
      // Of two that outdo each other (same accuracy, same area) the one the candidates' order puts first is
      // kept, whichever order the records were listed in: the one a point then takes.
      if (outdoes(pairs[p], pairs[q]) && named_before(name_of(pairs[p]), name_of(pairs[q]))) continue;
      needless[p] = true;
    }
  }
  std::vector<std::size_t> order;
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    if (!needless[p]) order.push_back(p);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const std::optional<double>& a = pairs[x].accuracy;
    const std::optional<double>& b = pairs[y].accuracy;
    if (a.has_value() != b.has_value()) return a.has_value();
    return a.has_value() && *a < *b;
  });
  for (std::size_t p : order) {
    if (auto c = helmert_pair_candidate(source, target, firsts[pairs[p].first], seconds[pairs[p].second],
                                        pairs[p].area)) {
      add_marks(*c, pairs[p].marks);
      c->compiled_when_chosen = true;
      out.push_back(std::move(*c));
    }
  }
  return out;
}

}  // namespace meridra::crs
