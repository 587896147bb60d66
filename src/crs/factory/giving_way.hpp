// When a candidate made of a superseded record gives way to another at a point both hold: the rule of the
// choice per point (transformer/selection.cpp), which the factory's own pruning of candidates follows.
// Works on any record that carries the candidate's marks (CandidateOperation, the facade's facts).
#pragma once

namespace meridra::crs {

// Whether `a` gives way to `b` wherever both hold the point, however accurate `a` is: `b` is of a lower
// generation (current, or superseded fewer times over), of the same ballpark flag and mark, and `a` is a
// route joined of records through other datums or `b` a record between the two datums as well. A superseded
// record between the datums so gives way to those nearer to current (NAD27 to WGS 84 (80) to the current
// (4), CH1903 to WGS 84 (1) to (2)) and keeps its place by accuracy against routes through WGS 84; a route
// made of a superseded record gives way to every candidate of a lower generation.
template <class A, class B>
constexpr bool gives_way(const A& a, const B& b) noexcept {
  return a.superseded > b.superseded && a.ballpark == b.ballpark && a.fallback == b.fallback &&
         (!a.recorded || b.recorded);
}

}  // namespace meridra::crs
