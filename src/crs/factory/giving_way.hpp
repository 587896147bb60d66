// When a candidate made of a superseded record gives way to another at a point both hold: the rule of the
// choice per point (transformer/selection.cpp), which the factory's own pruning of candidates follows.
// Works on any record that carries the candidate's marks (CandidateOperation, the facade's facts).
#pragma once

#include <optional>

namespace meridra::crs {

// Whether an accuracy `b` is at least as good as `a` (metres; none is unknown, the worst).
constexpr bool at_least_as_accurate(const std::optional<double>& b, const std::optional<double>& a) noexcept {
  if (!b.has_value()) return !a.has_value();
  return !a.has_value() || *b <= *a;
}

// Whether `a` gives way to `b` wherever both hold the point: both are of the same ballpark flag and mark, and
// `a` is a route joined of records through other datums or `b` a record between the two datums as well;
// and `b` is of a lower generation (current, or superseded fewer times over) however accurate `a` is, or of
// the same generation, at least as accurate, and not superseded elsewhere where `a` is. A superseded record
// between the datums so gives way to those nearer to current (NAD27 to WGS 84 (80) to the current (4),
// CH1903 to WGS 84 (1) to (2)) and keeps its place by accuracy against routes through WGS 84; a route made
// of a superseded record gives way to every candidate of a lower generation; a record superseded by records
// between other datums alone keeps its place by accuracy (Segara to WGS 84 (4), 1 m, before (2), 5 m).
template <class A, class B>
constexpr bool gives_way(const A& a, const B& b) noexcept {
  if (a.ballpark != b.ballpark || a.fallback != b.fallback || (a.recorded && !b.recorded)) return false;
  if (a.superseded != b.superseded) return a.superseded > b.superseded;
  return a.superseded_elsewhere && !b.superseded_elsewhere && at_least_as_accurate(b.accuracy, a.accuracy);
}

}  // namespace meridra::crs
