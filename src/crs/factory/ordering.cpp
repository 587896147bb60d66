#include "crs/factory/ordering.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_case.hpp"

namespace meridra::crs {
namespace {

std::optional<GeoBox> usage_box(const std::optional<crs::Usage>& u) {
  if (!u.has_value()) return std::nullopt;
  return box_of(*u);
}

// The area a CRS's datum shifts are judged over. A projected CRS is transformed as its base geographic CRS
// between its projection's inverse and forward, so the base's area stands for it: judged over the grid's own
// area, which may be larger than its datum's (American Samoa Lambert's holds Swains Island, the datum only
// Tutuila and Manu'a) or smaller, a point in it took another operation than from the base (the ballpark
// where the base's record serves, or a record where the base takes the ballpark).
std::optional<GeoBox> crs_area(const crs::Crs& crs, crs::DatabaseLookup* lookup) {
  const crs::Crs& c = crs.unbound();
  if (c.kind() == crs::CrsKind::Projected && lookup != nullptr) {
    const std::optional<crs::Crs> base = c.base_crs();
    const std::optional<std::string> code = base.has_value() ? epsg_code(*base) : std::nullopt;
    if (code.has_value()) {
      const std::optional<crs::Crs> recorded = lookup->crs_by_code(*code);
      const std::optional<crs::Usage>* usage = recorded.has_value() ? recorded->usage() : nullptr;
      if (usage != nullptr && usage->has_value()) return usage_box(*usage);
    }
  }
  const std::optional<crs::Usage>* usage = c.usage();
  if (usage == nullptr) return std::nullopt;
  return usage_box(*usage);
}

// Larger and smaller that take the other bound when one is NaN.
double max_ignoring_nan(double a, double b) noexcept {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a > b ? a : b;
}
double min_ignoring_nan(double a, double b) noexcept {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}

// The longitude intervals of a box: one, or two when it crosses the antimeridian.
struct Pieces {
  double lo[2];
  double hi[2];
  int count;
};
Pieces pieces_of(const GeoBox& b) noexcept {
  if (b.crosses_antimeridian()) return {{b.west, -180.0}, {180.0, b.east}, 2};
  return {{b.west, 0}, {b.east, 0}, 1};
}

}  // namespace

namespace {

// The ranking reads the same fields of a candidate and of a record a route through WGS 84 joins.
template <class Ranked>
std::optional<GeoBox> box_of_ranked(const Ranked& candidate, crs::DatabaseLookup* lookup) {
  if (candidate.area_of_use.has_value()) return usage_box(candidate.area_of_use);
  if (lookup != nullptr && candidate.extent_code.has_value()) {
    return lookup->extent_bbox(*candidate.extent_code);
  }
  return std::nullopt;
}

template <class Ranked>
bool holds_area_of_interest(const Ranked& candidate, const OperationOptions& options, crs::DatabaseLookup* lookup) {
  if (!options.area_of_interest.has_value()) return false;
  auto box = box_of_ranked(candidate, lookup);
  if (!box.has_value()) return false;
  return box_contains(*box, *options.area_of_interest);
}

template <class Ranked>
Ordering compare_ranked(const Ranked& a, const Ranked& b, const OperationOptions& options,
                        crs::DatabaseLookup* lookup) {
  if (a.ballpark != b.ballpark) return a.ballpark ? Ordering::Greater : Ordering::Less;
  if (a.fallback != b.fallback) return a.fallback > b.fallback ? Ordering::Greater : Ordering::Less;
  if (a.accuracy.has_value() != b.accuracy.has_value())
    return a.accuracy.has_value() ? Ordering::Less : Ordering::Greater;
  if (a.accuracy.has_value()) {
    if (*a.accuracy < *b.accuracy) return Ordering::Less;
    if (*b.accuracy < *a.accuracy) return Ordering::Greater;
  }
  // Of two alike, the nearer to current first.
  if (a.superseded != b.superseded) return a.superseded > b.superseded ? Ordering::Greater : Ordering::Less;
  if (a.superseded_elsewhere != b.superseded_elsewhere) {
    return a.superseded_elsewhere ? Ordering::Greater : Ordering::Less;
  }
  const bool sa = holds_area_of_interest(a, options, lookup);
  const bool sb = holds_area_of_interest(b, options, lookup);
  if (sa != sb) return sa ? Ordering::Less : Ordering::Greater;
  return Ordering::Equal;
}

}  // namespace

std::optional<GeoBox> candidate_box(const CandidateOperation& candidate, crs::DatabaseLookup* lookup) {
  return box_of_ranked(candidate, lookup);
}

std::optional<GeoBox> candidate_box(const HubLegRecord& record, crs::DatabaseLookup* lookup) {
  return box_of_ranked(record, lookup);
}

bool holds_no_point(const CandidateOperation& candidate) {
  return candidate.area_of_use.has_value() && candidate.area_of_use->south > candidate.area_of_use->north;
}

bool area_of_use_score(const CandidateOperation& candidate, const OperationOptions& options,
                       crs::DatabaseLookup* lookup) {
  return holds_area_of_interest(candidate, options, lookup);
}

Ordering compare_candidates(const CandidateOperation& a, const CandidateOperation& b,
                            const OperationOptions& options, crs::DatabaseLookup* lookup) {
  return compare_ranked(a, b, options, lookup);
}

namespace {

// The names of the records a candidate is made of, each as the record names it whichever way it runs, in
// name order: the same for a candidate and its counterpart in the search the other way. The words that say
// how a record runs are left out: "Inverse of" before a record run backwards, and the hub the route goes
// through after the last record (a route through WGS 84 names its records in the order it runs them).
std::vector<std::string_view> record_names(const std::string& name) {
  const std::string_view join = kJoinedNames, inverse = kInverseName;
  std::string_view rest = name;
  for (const std::string_view hub : {std::string_view(kViaHubName), std::string_view(kToHubName)}) {
    if (rest.ends_with(hub)) rest.remove_suffix(hub.size());
  }
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t at = rest.find(join);
    std::string_view part = rest.substr(0, at);
    while (part.starts_with(inverse)) part.remove_prefix(inverse.size());
    out.push_back(part);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + join.size());
  }
  std::sort(out.begin(), out.end());
  return out;
}

template <class T, class Compare>
void insertion_sort(std::vector<T>& list, Compare less) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    std::size_t j = i;
    while (j > 0 && less(list[i], list[j - 1])) --j;
    if (j == i) continue;
    T moving = std::move(list[i]);
    for (std::size_t k = i; k > j; --k) list[k] = std::move(list[k - 1]);
    list[j] = std::move(moving);
  }
}

// Operations whose published extent understates where they are the right choice: a smaller extent
// does not displace them.
constexpr std::string_view kPreferredNames[] = {
    "NAD83 to NAD83(HARN) (47)", "NAD83 to NAD83(HARN) (48)", "NAD83 to NAD83(HARN) (49)",
    "NAD83 to NAD83(HARN) (50)", "GDA94 to WGS 84 (1)",       "GDA2020 to WGS 84 (2)",
};

}  // namespace

bool offshore_name(const std::string& name) { return common::contains_ignore_ascii_case(name, "- offshore"); }

bool preferred_name(const std::string& name) {
  for (std::string_view p : kPreferredNames) {
    if (name.find(p) != std::string::npos) return true;
  }
  return false;
}

void sort_candidates(std::vector<CandidateOperation>& list, const OperationOptions& options,
                     crs::DatabaseLookup* lookup) {
  // A NaN accuracy is "equal" to every accuracy, so the comparator is not a strict weak ordering and the
  // standard sorts may misbehave on it. A stable insertion sort is well defined for any comparator: an
  // element moves in front of an earlier one only when it compares strictly less, and candidate lists
  // are short.
  insertion_sort(list, [&](const CandidateOperation& a, const CandidateOperation& b) {
    return compare_candidates(a, b, options, lookup) == Ordering::Less;
  });
}

bool named_before(const std::string& a, const std::string& b) { return record_names(a) < record_names(b); }

namespace {

template <class Ranked>
bool before_either_way(const Ranked& a, const Ranked& b, const OperationOptions& options,
                       crs::DatabaseLookup* lookup) {
  const Ordering order = compare_ranked(a, b, options, lookup);
  if (order != Ordering::Equal) return order == Ordering::Less;
  return named_before(a.name, b.name);
}

}  // namespace

void sort_candidates_either_way(std::vector<CandidateOperation>& list, const OperationOptions& options,
                                crs::DatabaseLookup* lookup) {
  insertion_sort(list, [&](const CandidateOperation& a, const CandidateOperation& b) {
    return before_either_way(a, b, options, lookup);
  });
}

std::vector<std::size_t> order_either_way(const std::vector<HubLegRecord>& list, const OperationOptions& options,
                                          crs::DatabaseLookup* lookup) {
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  insertion_sort(order,
                 [&](std::size_t a, std::size_t b) { return before_either_way(list[a], list[b], options, lookup); });
  return order;
}

std::optional<GeoBox> pair_area_of_use(const crs::Crs& source, const crs::Crs& target, crs::DatabaseLookup* lookup) {
  auto s = crs_area(source, lookup);
  auto t = crs_area(target, lookup);
  if (!s.has_value()) return t;
  if (!t.has_value()) return s;
  const double as = box_area(*s);
  const double at = box_area(*t);
  if (at < as || std::isnan(at) || std::isnan(as)) return t;
  return s;
}

std::optional<std::size_t> select_by_area(const std::vector<CandidateOperation>& candidates,
                                          const crs::Crs& source, const crs::Crs& target,
                                          crs::DatabaseLookup* lookup) {
  auto area = pair_area_of_use(source, target, lookup);
  if (!area.has_value()) return std::nullopt;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const CandidateOperation& c = candidates[i];
    if (c.ballpark || !c.grid_names.empty()) continue;
    auto box = candidate_box(c, lookup);
    if (box.has_value() && box_contains(*box, *area)) return i;
  }
  return std::nullopt;
}

std::optional<crs::Usage> extent_intersection(const std::optional<std::string>& first,
                                              const std::optional<std::string>& second, crs::DatabaseLookup& lookup) {
  std::optional<crs::GeoBox> a, b;
  if (first.has_value()) a = lookup.extent_bbox(*first);
  if (second.has_value()) b = lookup.extent_bbox(*second);
  return box_intersection(a, b);
}

std::optional<crs::Usage> box_intersection(const std::optional<GeoBox>& a, const std::optional<GeoBox>& b) {
  if (!a.has_value() && !b.has_value()) return std::nullopt;
  if (!a.has_value()) return usage_of(*b);
  if (!b.has_value()) return usage_of(*a);
  const crs::Usage empty = usage_of(GeoBox{0, 90, 0, -90});
  const double south = max_ignoring_nan(a->south, b->south);
  const double north = min_ignoring_nan(a->north, b->north);
  if (south > north) return empty;
  // Boxes that cross the antimeridian are cut into their longitude pieces; pieces are intersected pairwise
  // and the result is the one common piece, or, when the common part spans the antimeridian, a crossing box.
  const Pieces pa = pieces_of(*a);
  const Pieces pb = pieces_of(*b);
  double lo[4], hi[4];
  int n = 0;
  for (int i = 0; i < pa.count; ++i) {
    for (int j = 0; j < pb.count; ++j) {
      const double w = max_ignoring_nan(pa.lo[i], pb.lo[j]);
      const double e = min_ignoring_nan(pa.hi[i], pb.hi[j]);
      if (w > e) continue;
      lo[n] = w;
      hi[n] = e;
      ++n;
    }
  }
  if (n == 0) return empty;
  if (n == 1) return usage_of(GeoBox{lo[0], south, hi[0], north});
  // Two pieces: one ends at 180 and the other starts at -180 when both boxes cross; join them across the
  // antimeridian. Otherwise (a narrow box meeting both ends of a crossing one) keep the eastern-most
  // piece pair as one crossing box as well: it is the smallest box holding both pieces.
  double west = lo[0], east = hi[0];
  for (int k = 0; k < n; ++k) {
    if (hi[k] >= 180.0 && lo[k] > -180.0) west = lo[k];
  }
  for (int k = 0; k < n; ++k) {
    if (lo[k] <= -180.0 && hi[k] < 180.0) east = hi[k];
  }
  return usage_of(GeoBox{west, south, east, north});
}

}  // namespace meridra::crs
