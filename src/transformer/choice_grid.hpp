// ChoiceGrid: the per-point choice among a facade's candidates, made once per cell. The bounds of the
// candidates' extents (and of the records of their routes through WGS 84) cut the plane into cells inside
// which every extent either holds every point or none; the first choice (no candidate excluded) depends
// only on which extents hold the point, so it is the same all over a cell and is worked out at build for
// one point of each. A point then costs two binary searches instead of a test of every extent. Points on a
// bound, outside [-180, 180] in longitude or not numbers are left to select_candidate_for_point itself.
// Immutable once built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "transformer/selection.hpp"

namespace meridra::transformer {

class ChoiceGrid {
 public:
  // The answer of `choose` for a point the grid does not answer for.
  static constexpr std::size_t kAsk = static_cast<std::size_t>(-2);

  // An empty grid (which answers for no point) when the candidates are too many for a small table.
  static ChoiceGrid build(const std::vector<ChoiceFacts>& facts);

  // select_candidate_for_point(facts, lon, lat, no exclusion) with none as static_cast<size_t>(-1), or kAsk.
  std::size_t choose(double lon, double lat) const noexcept;

  // The cuts of one axis, with a table over even bins that gives a value's cell in one look-up unless
  // a cut falls in the value's bin.
  class Cuts {
   public:
    explicit Cuts(std::vector<double> cuts = {});
    // The number of cuts below v (its cell), or none when v is a cut.
    std::optional<std::size_t> cell_of(double v) const noexcept;
    const std::vector<double>& values() const noexcept { return cuts_; }

   private:
    std::size_t bin_of(double v) const noexcept;
    std::vector<double> cuts_;          // ascending, distinct, finite
    std::vector<std::uint16_t> bins_;   // cuts below the bin, or kMixed for a bin that holds a cut
    double low_ = 0, scale_ = 0;
  };

 private:
  Cuts lons_, lats_;
  std::vector<std::uint32_t> choices_;  // per cell, latitude rows of lons_.values().size() + 1 cells
};

}  // namespace meridra::transformer
