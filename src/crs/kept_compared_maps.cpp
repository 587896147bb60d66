#include "crs/kept_compared_maps.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/word_hash.hpp"
#include "crs/projected_unit.hpp"

namespace meridra::crs {
namespace {

std::size_t conversion_hash(const Conversion& c) noexcept {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = common::word_hash(c.method);
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * kOdd; };
  mix(common::word_hash(c.name));
  for (const ConversionParameter& p : c.parameters) {
    mix(common::word_hash(p.name));
    mix(std::bit_cast<std::uint64_t>(p.value));
    mix(std::bit_cast<std::uint64_t>(p.unit.factor));
  }
  for (const ProjParam& p : c.proj_params) {
    mix(common::word_hash(p.key));
    mix(p.value.has_value() ? common::word_hash(*p.value) : 1);
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// A map with what it was made of: the conversion and the linear unit (its size in metres).
struct KeptMap {
  Conversion conversion;
  double unit = 1;
  std::shared_ptr<const ComparedMap> map;
};

class KeptMaps {
 public:
  std::shared_ptr<const ComparedMap> find(std::size_t hash, const Conversion& conversion, double unit) {
    const std::lock_guard lock(mutex_);
    const auto [first, last] = maps_.equal_range(hash);
    for (auto at = first; at != last; ++at) {
      // The unit as a number, bit for bit: the readings hold it so.
      if (std::bit_cast<std::uint64_t>(at->second.unit) == std::bit_cast<std::uint64_t>(unit) &&
          at->second.conversion == conversion) {
        return at->second.map;
      }
    }
    return nullptr;
  }

  void keep(std::size_t hash, KeptMap map) {
    const std::lock_guard lock(mutex_);
    // Past the bound everything kept is given up; a conversion read again is kept again.
    if (maps_.size() >= kBound) maps_.clear();
    maps_.emplace(hash, std::move(map));
  }

 private:
  static constexpr std::size_t kBound = 256;
  std::mutex mutex_;
  std::unordered_multimap<std::size_t, KeptMap> maps_;
};

KeptMaps& kept_maps() {
  // Never destroyed: a comparison may run while the interpreter exits.
  static KeptMaps* const maps = new KeptMaps();
  return *maps;
}

}  // namespace

std::shared_ptr<const ComparedMap> kept_compared_map(const ProjectedCrs& crs) {
  const double unit = projected_linear_factor(crs);
  const std::size_t hash = conversion_hash(crs.conversion);
  if (std::shared_ptr<const ComparedMap> kept = kept_maps().find(hash, crs.conversion, unit)) return kept;
  auto made = std::make_shared<const ComparedMap>(compared_map(crs));
  kept_maps().keep(hash, KeptMap{crs.conversion, unit, made});
  return made;
}

}  // namespace meridra::crs
