#include "transformer/selection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "common/ascii_case.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/lookup_records.hpp"

namespace meridra::transformer {
namespace {

// Operations whose published extent understates where they are the right choice: a smaller extent
// does not displace them.
constexpr std::string_view kPreferredNames[] = {
    "NAD83 to NAD83(HARN) (47)", "NAD83 to NAD83(HARN) (48)", "NAD83 to NAD83(HARN) (49)",
    "NAD83 to NAD83(HARN) (50)", "GDA94 to WGS 84 (1)",       "GDA2020 to WGS 84 (2)",
};

bool is_offshore(const std::string& name) {
  return common::contains_ignore_ascii_case(name, "- offshore");
}

bool is_preferred(const std::string& name) {
  for (std::string_view p : kPreferredNames) {
    if (name.find(p) != std::string::npos) return true;
  }
  return false;
}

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

FacadeCandidate candidate_with(crs::CompiledOperation compiled, const crs::CandidateOperation& candidate,
                               crs::DatabaseLookup* lookup) {
  std::optional<crs::GeoBox> box = crs::candidate_box(candidate, lookup);
  FacadeCandidate out{std::move(compiled), box, candidate.accuracy, candidate.name};
  if (box.has_value()) {
    out.area_key = crs::box_area(*box);
    out.no_extent = false;
  } else {
    out.area_key = std::numeric_limits<double>::max();
    out.no_extent = true;
  }
  out.offshore = is_offshore(candidate.name);
  out.preferred = is_preferred(candidate.name);
  out.fallback = candidate.fallback;
  out.ballpark = candidate.ballpark;
  out.superseded = candidate.superseded;
  out.superseded_elsewhere = candidate.superseded_elsewhere;
  out.recorded = candidate.recorded;
  out.uses_grids = !candidate.grid_names.empty();
  return out;
}

}  // namespace

std::optional<FacadeCandidate> make_candidate(const crs::CandidateOperation& candidate, crs::DatabaseLookup* lookup) {
  auto compiled = compile_candidate(candidate);
  if (!compiled.ok()) return std::nullopt;
  return candidate_with(std::move(compiled).value(), candidate, lookup);
}

FacadeCandidate make_candidate(crs::CandidateOperation&& candidate, crs::DatabaseLookup* lookup) {
  crs::CompiledOperation compiled = std::move(candidate.operation);
  const bool prepared = !crs::is_compiled(compiled);
  FacadeCandidate out = candidate_with(std::move(compiled), candidate, lookup);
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

// Both forms of the choice: over the candidates themselves and over their facts. The index is kept as a
// plain number (kNone for none): held as an optional it goes through memory on every change.
template <class Candidate>
std::size_t select_in(const std::vector<Candidate>& candidates, double lon, double lat,
                      const ExclusionSlots& slots) noexcept {
  const double alt = alternative_longitude(lon);
  // Which candidates may run the point (the first 64 kept as bits, the rest asked again), and the lowest
  // generations among them.
  constexpr std::size_t kKept = 64;
  std::uint64_t holding = 0;
  bool superseded = false;
  LowestGenerations lowest;
  const auto may_run = [&](std::size_t i) noexcept {
    return !excluded(i, slots) & contains(candidates[i], lon, lat, alt);
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const bool runs = may_run(i);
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
    out.push_back(
        ChoiceFacts{c.extent, c.accuracy, c.area_key, c.offshore, c.no_extent, c.preferred, c.fallback, c.ballpark,
                    c.superseded, c.superseded_elsewhere, c.recorded});
  }
  return out;
}

std::optional<std::size_t> select_candidate_for_point(const std::vector<ChoiceFacts>& facts, double lon, double lat,
                                                      const ExclusionSlots& slots) noexcept {
  return index_or_none(select_in(facts, lon, lat, slots));
}

}  // namespace meridra::transformer
