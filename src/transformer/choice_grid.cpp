#include "transformer/choice_grid.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::transformer {
namespace {

// Beyond this many candidates the table (up to (2n + 1)^2 cells) is not worth its build.
constexpr std::size_t kMostCandidates = 64;
constexpr std::uint32_t kNoCandidate = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t kNoPoint = static_cast<std::uint32_t>(-2);  // a cell that holds no point to ask for

constexpr std::uint16_t kMixed = 0xffff;
constexpr std::size_t kBinsPerCut = 16;

void add_cut(std::vector<double>& cuts, double v) {
  if (!std::isnan(v)) cuts.push_back(v);
}

// A value strictly inside cell k of the cuts (cell k lies between cuts k - 1 and k) and strictly within
// (low, high); none when the cell holds no such value.
std::optional<double> inside(const std::vector<double>& cuts, std::size_t k, double low, double high) {
  const double from = k == 0 ? low : std::max(cuts[k - 1], low);
  const double to = k == cuts.size() ? high : std::min(cuts[k], high);
  if (!(from < to)) return std::nullopt;
  const double mid = from + (to - from) / 2;
  if (!(from < mid && mid < to)) return std::nullopt;
  return mid;
}

}  // namespace

ChoiceGrid::Cuts::Cuts(std::vector<double> cuts) : cuts_(std::move(cuts)) {
  std::sort(cuts_.begin(), cuts_.end());
  cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
  if (cuts_.size() < 2) return;
  low_ = cuts_.front();
  const std::size_t bins = kBinsPerCut * cuts_.size();
  scale_ = static_cast<double>(bins) / (cuts_.back() - low_);
  if (!std::isfinite(scale_)) return;
  // bin_of never decreases as its value grows: a cut below a value lies in the value's bin or one before
  // it, and a cut above it in its bin or one after. So in a bin that holds no cut, every value has below
  // it exactly the cuts of the bins before.
  bins_.assign(bins, 0);
  for (const double c : cuts_) bins_[bin_of(c)] = kMixed;
  std::size_t below = 0, next = 0;
  for (std::size_t b = 0; b < bins; ++b) {
    while (next < cuts_.size() && bin_of(cuts_[next]) < b) {
      ++below;
      ++next;
    }
    if (bins_[b] != kMixed) bins_[b] = static_cast<std::uint16_t>(below);
  }
}

std::size_t ChoiceGrid::Cuts::bin_of(double v) const noexcept {
  const double at = (v - low_) * scale_;
  return std::min(static_cast<std::size_t>(at), bins_.size() - 1);
}

std::optional<std::size_t> ChoiceGrid::Cuts::cell_of(double v) const noexcept {
  if (std::isnan(v)) return std::nullopt;
  if (!bins_.empty()) {
    if (v < low_) return 0;
    if (v > cuts_.back()) return cuts_.size();
    const std::uint16_t in_bin = bins_[bin_of(v)];
    if (in_bin != kMixed) return in_bin;
  }
  // Counted without a branch: the points come in any order.
  std::size_t below = 0;
  bool on_cut = false;
  for (const double c : cuts_) {
    below += c < v;
    on_cut |= c == v;
  }
  if (on_cut) return std::nullopt;
  return below;
}

ChoiceGrid ChoiceGrid::build(const std::vector<ChoiceFacts>& facts) {
  ChoiceGrid g;
  if (facts.empty() || facts.size() > kMostCandidates) return g;
  std::vector<double> lons, lats;
  // An infinite bound leaves the points beyond the last cut without a value to stand for them.
  const auto cut_at = [&](const ChoiceFacts& f) {
    if (!f.extent.has_value()) return true;
    for (const double v : {f.extent->west, f.extent->east, f.extent->south, f.extent->north}) {
      if (std::isinf(v)) return false;
    }
    add_cut(lons, f.extent->west);
    add_cut(lons, f.extent->east);
    add_cut(lats, f.extent->south);
    add_cut(lats, f.extent->north);
    return true;
  };
  std::vector<const RouteLegs*> routes;
  for (const ChoiceFacts& f : facts) {
    if (!cut_at(f)) return g;
    // A route through WGS 84 runs where its records are its sides' choices: their areas cut as well.
    if (f.legs == nullptr || std::find(routes.begin(), routes.end(), f.legs.get()) != routes.end()) continue;
    routes.push_back(f.legs.get());
    for (const std::vector<ChoiceFacts>* side : {&f.legs->source, &f.legs->target}) {
      for (const ChoiceFacts& leg : *side) {
        if (!cut_at(leg)) return g;
      }
    }
  }
  g.lons_ = Cuts(std::move(lons));
  g.lats_ = Cuts(std::move(lats));
  const std::vector<double>& lon_cuts = g.lons_.values();
  const std::vector<double>& lat_cuts = g.lats_.values();
  const ExclusionSlots none;
  g.choices_.reserve((lon_cuts.size() + 1) * (lat_cuts.size() + 1));
  for (std::size_t j = 0; j <= lat_cuts.size(); ++j) {
    // Latitudes are compared as they are: any value outside the cuts stands for its cell.
    const std::optional<double> lat = inside(lat_cuts, j, lat_cuts.empty() ? -1.0 : lat_cuts.front() - 1,
                                             lat_cuts.empty() ? 1.0 : lat_cuts.back() + 1);
    for (std::size_t i = 0; i <= lon_cuts.size(); ++i) {
      // Longitudes within [-180, 180] only: further out the choice also tries the longitude brought back.
      const std::optional<double> lon = inside(lon_cuts, i, -180.0, 180.0);
      std::uint32_t choice = kNoPoint;
      if (lat.has_value() && lon.has_value()) {
        const std::optional<std::size_t> pick = select_candidate_for_point(facts, *lon, *lat, none);
        choice = pick.has_value() ? static_cast<std::uint32_t>(*pick) : kNoCandidate;
      }
      g.choices_.push_back(choice);
    }
  }
  return g;
}

std::size_t ChoiceGrid::choose(double lon, double lat) const noexcept {
  if (choices_.empty() || !(lon >= -180.0 && lon <= 180.0) || std::isnan(lat)) return kAsk;
  const std::optional<std::size_t> i = lons_.cell_of(lon);
  const std::optional<std::size_t> j = lats_.cell_of(lat);
  if (!i.has_value() || !j.has_value()) return kAsk;
  const std::uint32_t choice = choices_[*j * (lons_.values().size() + 1) + *i];
  if (choice == kNoPoint) return kAsk;
  return choice == kNoCandidate ? static_cast<std::size_t>(-1) : choice;
}

}  // namespace meridra::transformer
