#include "transformer/selection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

#include "crs/factory/ordering.hpp"
#include "crs/lookup_records.hpp"

namespace meridra::transformer {
namespace {

// The longitude brought into [-180, 180]; fmod keeps the sign of its first argument.
double alternative_longitude(double lon) noexcept {
  if (lon > 180) {
    if (lon - 360 > 180) return std::fmod(lon - 360 + 180, 360) - 180;
    return lon - 360;
  }
  if (lon >= -180) return lon;  // also every NaN falls through below
  if (lon + 360 >= -180) return lon + 360;
  double r = std::fmod(lon + 360 + 180, 360);
  if (r < 0) r += 360;
  return r - 180;
}

// Whether the box holds the point, without a branch on the point: points come in any order, and a
// branch per bound of every candidate would be guessed wrong for many of them.
bool holds(const crs::GeoBox& b, double lon, double lat) noexcept {
  const bool in_lat = (b.south <= lat) & (lat <= b.north);
  const bool in_lon = b.crosses_antimeridian() ? (lon >= b.west) | (lon <= b.east) : (b.west <= lon) & (lon <= b.east);
  return in_lat & in_lon;
}

template <class Candidate>
bool contains(const Candidate& c, double lon, double lat, double alt) noexcept {
  if (!c.extent.has_value()) return true;
  // The same answer as crs::box_contains_point for the longitude or its alternative.
  return holds(*c.extent, lon, lat) | holds(*c.extent, alt, lat);
}

bool excluded(std::size_t i, const ExclusionSlots& slots) noexcept {
  return (slots[0].has_value() && *slots[0] == i) || (slots[1].has_value() && *slots[1] == i);
}

}  // namespace

engine::OpResult<crs::CompiledOperation> compile_candidate(const crs::CandidateOperation& candidate) {
  const crs::CompiledOperation& op = candidate.operation;
  return crs::instantiate_operation(op.source, op.target, op.text);
}

namespace {

// What the choice reads of a candidate, or of a record a route through WGS 84 joins (the same fields).
template <class Ranked>
ChoiceFacts facts_of(const Ranked& ranked, crs::DatabaseLookup* lookup) {
  ChoiceFacts out;
  out.extent = crs::candidate_box(ranked, lookup);
  out.accuracy = ranked.accuracy;
  if (out.extent.has_value()) {
    out.area_key = crs::box_area(*out.extent);
    out.no_extent = false;
  } else {
    out.area_key = std::numeric_limits<double>::max();
    out.no_extent = true;
  }
  out.offshore = crs::offshore_name(ranked.name);
  out.preferred = crs::preferred_name(ranked.name);
  out.fallback = ranked.fallback;
  out.ballpark = ranked.ballpark;
  out.superseded = ranked.superseded;
  out.superseded_elsewhere = ranked.superseded_elsewhere;
  out.recorded = ranked.recorded;
  return out;
}

}  // namespace

ChoiceFacts choice_facts_of(const crs::CandidateOperation& candidate, crs::DatabaseLookup* lookup,
                            RouteLegsMade* legs) {
  ChoiceFacts out = facts_of(candidate, lookup);
  if (const crs::HubRoute& route = candidate.hub_route; route.legs != nullptr) {
    RouteLegsMade own;
    out.legs = (legs != nullptr ? legs : &own)->of(*route.legs, lookup);
    out.leg_source = route.source;
    out.leg_target = route.target;
  }
  return out;
}

std::shared_ptr<const RouteLegs> RouteLegsMade::of(const crs::HubLegs& legs, crs::DatabaseLookup* lookup) {
  for (const auto& [hub, made] : made_) {
    if (hub == &legs) return made;
  }
  auto made = std::make_shared<RouteLegs>();
  for (const crs::HubLegRecord& r : legs.source) made->source.push_back(facts_of(r, lookup));
  for (const crs::HubLegRecord& r : legs.target) made->target.push_back(facts_of(r, lookup));
  made_.emplace_back(&legs, made);
  return made;
}

namespace {

FacadeCandidate candidate_with(crs::CompiledOperation compiled, const crs::CandidateOperation& candidate,
                               crs::DatabaseLookup* lookup, RouteLegsMade* legs) {
  ChoiceFacts facts = choice_facts_of(candidate, lookup, legs);
  return FacadeCandidate{.operation = std::move(compiled),
                         .extent = std::move(facts.extent),
                         .accuracy = facts.accuracy,
                         .name = candidate.name,
                         .area_key = facts.area_key,
                         .offshore = facts.offshore,
                         .no_extent = facts.no_extent,
                         .preferred = facts.preferred,
                         .fallback = facts.fallback,
                         .ballpark = facts.ballpark,
                         .superseded = facts.superseded,
                         .superseded_elsewhere = facts.superseded_elsewhere,
                         .recorded = facts.recorded,
                         .uses_grids = !candidate.grid_names.empty(),
                         .lazy = nullptr,
                         .legs = std::move(facts.legs),
                         .leg_source = facts.leg_source,
                         .leg_target = facts.leg_target};
}

}  // namespace

std::optional<FacadeCandidate> make_candidate(const crs::CandidateOperation& candidate, crs::DatabaseLookup* lookup) {
  auto compiled = compile_candidate(candidate);
  if (!compiled.ok()) return std::nullopt;
  return candidate_with(std::move(compiled).value(), candidate, lookup, nullptr);
}

FacadeCandidate make_candidate(crs::CandidateOperation&& candidate, crs::DatabaseLookup* lookup,
                               RouteLegsMade* legs) {
  crs::CompiledOperation compiled = std::move(candidate.operation);
  const bool prepared = !crs::is_compiled(compiled);
  FacadeCandidate out = candidate_with(std::move(compiled), candidate, lookup, legs);
  if (prepared) out.lazy = std::make_shared<const LazyOperation>(out.operation.text);
  return out;
}

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Accuracies as numbers to compare: an unknown one is the worst.
double accuracy_key(const std::optional<double>& accuracy) noexcept {
  return accuracy.value_or(std::numeric_limits<double>::infinity());
}

// Of the candidates that hold a point, for each ballpark flag and mark (the marks above the last counted
// with it), of them all and of the records between the two datums: the lowest generation, and the best
// accuracy among those of that generation not superseded elsewhere. A candidate gives way (crs::gives_way)
// where the generation is below its own, or, superseded elsewhere, where it is its own and that accuracy
// is at least as good as its own.
class LowestGenerations {
 public:
  LowestGenerations() noexcept {
    for (auto& row : all_) row.fill(Lowest{});
    for (auto& row : recorded_) row.fill(Lowest{});
  }
  template <class Candidate>
  void add(const Candidate& c) noexcept {
    all_[c.ballpark][mark(c)].add(c);
    if (c.recorded) recorded_[c.ballpark][mark(c)].add(c);
  }
  template <class Candidate>
  bool gives_way(const Candidate& c) const noexcept {
    const Lowest& lowest = (c.recorded ? recorded_ : all_)[c.ballpark][mark(c)];
    if (c.superseded != lowest.generation) return c.superseded > lowest.generation;
    return c.superseded_elsewhere && lowest.best_current <= accuracy_key(c.accuracy);
  }

 private:
  struct Lowest {
    std::uint8_t generation = crs::kLastGeneration;
    // The best accuracy of those of that generation not superseded elsewhere; NaN while there is none.
    double best_current = std::numeric_limits<double>::quiet_NaN();
    template <class Candidate>
    void add(const Candidate& c) noexcept {
      if (c.superseded > generation) return;
      if (c.superseded < generation) {
        generation = c.superseded;
        best_current = std::numeric_limits<double>::quiet_NaN();
      }
      if (c.superseded_elsewhere) return;
      const double key = accuracy_key(c.accuracy);
      if (!(best_current <= key)) best_current = key;
    }
  };
  static constexpr std::size_t kMarks = 4;
  template <class Candidate>
  static std::size_t mark(const Candidate& c) noexcept {
    return std::min<std::size_t>(c.fallback, kMarks - 1);
  }
  std::array<std::array<Lowest, kMarks>, 2> all_, recorded_;
};

template <bool kRoutes = false, class Candidate>
std::size_t select_in(const std::vector<Candidate>& candidates, double lon, double lat,
                      const ExclusionSlots& slots) noexcept;

// For the routes through WGS 84 among the candidates: the record each side's ranking takes at the point,
// worked out once per route (the candidates of a few routes remembered; a list holds one route, or one per
// datum a longitude rotation reaches).
class RouteChoices {
 public:
  // Whether the candidate is no route's, or joins the two records its sides take at the point (the same
  // point at every call).
  template <class Candidate>
  bool allow(const Candidate& c, double lon, double lat) noexcept {
    const RouteLegs* legs = c.legs.get();
    if (legs == nullptr) return true;
    Chosen chosen{legs, kNone, kNone};
    std::size_t k = 0;
    while (k < count_ && known_[k].legs != legs) ++k;
    if (k < count_) {
      chosen = known_[k];
    } else {
      chosen.source = select_in(legs->source, lon, lat, {});
      chosen.target = select_in(legs->target, lon, lat, {});
      if (count_ < kKnown) known_[count_++] = chosen;
    }
    return chosen.source == c.leg_source && chosen.target == c.leg_target;
  }

 private:
  struct Chosen {
    const RouteLegs* legs;
    std::size_t source, target;
  };
  static constexpr std::size_t kKnown = 4;
  std::array<Chosen, kKnown> known_;  // the first count_ set
  std::size_t count_ = 0;
};

// Both forms of the choice: over the candidates themselves and over their facts. The index is kept as a
// plain number (kNone for none): held as an optional it goes through memory on every change. `kRoutes`:
// the candidates of routes through WGS 84 are asked whether their records are their sides' choices (a
// route that does not join them runs no point); the choice starts without asking, and starts again asking
// at the first route's candidate that holds the point, so that a list without one pays nothing for them.
template <bool kRoutes, class Candidate>
std::size_t select_in(const std::vector<Candidate>& candidates, double lon, double lat,
                      const ExclusionSlots& slots) noexcept {
  const double alt = alternative_longitude(lon);
  // Which candidates may run the point (the first 64 kept as bits, the rest asked again), and the lowest
  // generations among them.
  constexpr std::size_t kKept = 64;
  std::uint64_t holding = 0;
  bool superseded = false;
  LowestGenerations lowest;
  std::conditional_t<kRoutes, RouteChoices, std::monostate> routes;
  const auto may_run = [&](std::size_t i) noexcept {
    const bool held = !excluded(i, slots) & contains(candidates[i], lon, lat, alt);
    if constexpr (kRoutes) {
      if (candidates[i].legs != nullptr) return held && routes.allow(candidates[i], lon, lat);
    }
    return held;
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const bool runs = may_run(i);
    if constexpr (!kRoutes) {
      if (runs && candidates[i].legs != nullptr) return select_in<true>(candidates, lon, lat, slots);
    }
    if (i < kKept) holding |= static_cast<std::uint64_t>(runs) << i;
    if (!runs) continue;
    lowest.add(candidates[i]);
    superseded |= (candidates[i].superseded != 0) | candidates[i].superseded_elsewhere;
  }
  std::size_t best = kNone;
  // The facts of the best candidate so far, held apart from the list.
  double best_key = 0, best_area = 0;
  bool best_no_extent = false, best_preferred = false, best_ballpark = false;
  std::uint8_t best_fallback = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    const bool runs = i < kKept ? ((holding >> i) & 1) != 0 : may_run(i);
    // A superseded record gives way, whatever its accuracy, where the dataset holds a better one.
    if (!runs || (superseded && lowest.gives_way(c))) continue;
    const double key = c.accuracy.value_or(-1.0);
    const bool better = ((0 <= key) & (key < best_key)) |
                        ((key == best_key) & (best_area > c.area_key) & (best_no_extent | !c.no_extent) &
                         !best_preferred);
    // A fallback, ordered after the others, displaces none of lower mark, whatever its accuracy; nor does a
    // candidate with a ballpark in it, ordered after those of records alone, which it may rank with by the
    // records it joins (a ballpark between horizontal parts beside a height record).
    const bool may_displace = !c.offshore & (c.fallback <= best_fallback) & (!c.ballpark | best_ballpark);
    if ((best == kNone) | (better & may_displace)) {
      best = i;
      best_key = key;
      best_area = c.area_key;
      best_no_extent = c.no_extent;
      best_preferred = c.preferred;
      best_fallback = c.fallback;
      best_ballpark = c.ballpark;
    }
  }
  return best;
}

std::optional<std::size_t> index_or_none(std::size_t i) noexcept {
  return i == kNone ? std::nullopt : std::optional<std::size_t>(i);
}

}  // namespace

std::optional<std::size_t> select_candidate_for_point(const std::vector<FacadeCandidate>& candidates, double lon,
                                                      double lat, const ExclusionSlots& slots) noexcept {
  return index_or_none(select_in(candidates, lon, lat, slots));
}

std::vector<ChoiceFacts> choice_facts_of(const std::vector<FacadeCandidate>& candidates) {
  std::vector<ChoiceFacts> out;
  out.reserve(candidates.size());
  for (const FacadeCandidate& c : candidates) {
    out.push_back(ChoiceFacts{c.extent, c.accuracy, c.area_key, c.offshore, c.no_extent, c.preferred, c.fallback,
                              c.ballpark, c.superseded, c.superseded_elsewhere, c.recorded, c.legs, c.leg_source,
                              c.leg_target});
  }
  return out;
}

std::optional<std::size_t> select_candidate_for_point(const std::vector<ChoiceFacts>& facts, double lon, double lat,
                                                      const ExclusionSlots& slots) noexcept {
  return index_or_none(select_in(facts, lon, lat, slots));
}

}  // namespace meridra::transformer
