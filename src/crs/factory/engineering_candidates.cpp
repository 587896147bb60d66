#include "crs/factory/engineering_candidates.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "common/result.hpp"
#include "crs/factory/basic_candidates.hpp"
#include "crs/factory/compiled_operation.hpp"

namespace meridra::crs::detail {
namespace {

// The most axes the one affine step between two grids handles: x, y and z.
constexpr std::size_t kMostAxes = 3;

// The target's values from the source's: row i of `s` holds how each source value enters target value i.
using Matrix = std::array<std::array<double, kMostAxes>, kMostAxes>;

constexpr Matrix kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

std::string axis_name(const Axis& axis) {
  return common::quoted(axis.name.empty() ? std::string(axis_direction_text(axis.direction)) : axis.name);
}

// The size of the source axis's unit in the target axis's: exactly 1 where the two agree (within the
// rounding texts give a unit), so that two grids `==` each other carry values over unchanged.
double unit_ratio(const Axis& from, const Axis& to) {
  const double x = from.unit.factor, y = to.unit.factor;
  return unit_sizes_agree(x, y) ? 1.0 : x / y;
}

bool usable_size(double factor) { return std::isfinite(factor) && factor > 0; }

// The source axis along the same line as `to`: -1 where it counts the other way. Where the source has
// several along that line, the one at the same place in the order.
struct Along {
  std::size_t from = 0;
  double sense = 1.0;
};

common::Result<Along, std::string> axis_along(const CoordinateSystem& source, const Axis& to, std::size_t place) {
  const std::optional<AxisDirection> other_way = opposite_direction(to.direction);
  std::optional<Along> found;
  std::size_t count = 0;
  for (std::size_t j = 0; j < source.axes.size(); ++j) {
    const AxisDirection d = source.axes[j].direction;
    const double sense = d == to.direction ? 1.0 : other_way == d ? -1.0 : 0.0;
    if (sense == 0.0) continue;
    ++count;
    if (!found.has_value() || j == place) found = Along{j, sense};
  }
  if (!found.has_value()) {
    return common::Err{"no axis of the source lies along the target's axis " + axis_name(to) + " (" +
                       std::string(axis_direction_text(to.direction)) + ")"};
  }
  if (count > 1 && found->from != place) {
    return common::Err{"several axes of the source lie along the target's axis " + axis_name(to)};
  }
  return *found;
}

// The matrix that takes the source's values to the target's, or why there is none.
common::Result<Matrix, std::string> axes_matrix(const EngineeringCrs& source, const EngineeringCrs& target) {
  const std::vector<Axis>& from = source.coordinate_system.axes;
  const std::vector<Axis>& to = target.coordinate_system.axes;
  if (!common::equals_ignore_ascii_case(source.cs_type, target.cs_type)) {
    return common::Err{"the source has a coordinate system of the kind " + common::quoted(source.cs_type) +
                       ", the target one of the kind " + common::quoted(target.cs_type)};
  }
  if (from.size() != to.size()) {
    return common::Err{"the source has " + common::format_int(static_cast<std::int64_t>(from.size())) +
                       " axes, the target " + common::format_int(static_cast<std::int64_t>(to.size()))};
  }
  if (to.size() > kMostAxes) return common::Err{std::string("they have more than three axes")};
  Matrix m{};
  for (std::size_t i = 0; i < kMostAxes; ++i) m[i][i] = i < to.size() ? 0.0 : 1.0;
  std::array<bool, kMostAxes> taken{};
  for (std::size_t i = 0; i < to.size(); ++i) {
    MERIDRA_TRY(const Along along, axis_along(source.coordinate_system, to[i], i));
    const Axis& axis = from[along.from];
    if (taken[along.from]) {
      return common::Err{"the source's axis " + axis_name(axis) + " lies along two of the target's axes"};
    }
    taken[along.from] = true;
    if (axis.unit.kind != to[i].unit.kind || !usable_size(axis.unit.factor) || !usable_size(to[i].unit.factor)) {
      return common::Err{"the source's axis " + axis_name(axis) + " counts in " + common::quoted(axis.unit.name) +
                         ", which does not convert to the unit " + common::quoted(to[i].unit.name) +
                         " of the target's axis " + axis_name(to[i])};
    }
    m[i][along.from] = along.sense * unit_ratio(axis, to[i]);
  }
  return m;
}

// One affine step of the matrix, its entries that are not the identity's written; "+proj=noop" for it.
std::string affine_text(const Matrix& m) {
  if (m == kIdentity) return "+proj=noop";
  std::string text = "+proj=affine";
  for (std::size_t i = 0; i < kMostAxes; ++i) {
    for (std::size_t j = 0; j < kMostAxes; ++j) {
      if (m[i][j] == kIdentity[i][j]) continue;
      text += " +s" + common::format_int(static_cast<std::int64_t>(i + 1)) +
              common::format_int(static_cast<std::int64_t>(j + 1)) + "=" + common::format_shortest(m[i][j]);
    }
  }
  return text;
}

void refuse(std::vector<std::string>* refusals, std::string why) {
  if (refusals != nullptr) refusals->push_back(std::move(why));
}

}  // namespace

std::optional<List> engineering_candidates(const Crs& source, const Crs& target, std::vector<std::string>* refusals) {
  const EngineeringCrs* from = source.as_engineering();
  const EngineeringCrs* to = target.as_engineering();
  if (from == nullptr && to == nullptr) return std::nullopt;
  if (from == nullptr || to == nullptr) {
    const EngineeringCrs& site = from != nullptr ? *from : *to;
    refuse(refusals, "the engineering CRS " + common::quoted(site.name) + " is joined to no CRS of another kind");
    return List{};
  }
  if (!same_engineering_datum(*from, *to)) {
    refuse(refusals, "the engineering CRSs are on two datums (" + common::quoted(from->datum_name) + " and " +
                         common::quoted(to->datum_name) + "), and no operation joins one engineering datum to "
                         "another");
    return List{};
  }
  const common::Result<Matrix, std::string> matrix = axes_matrix(*from, *to);
  if (!matrix.ok()) {
    refuse(refusals, "the axes of the engineering CRSs do not correspond: " + matrix.error());
    return List{};
  }
  engine::OpResult<CompiledOperation> op = prepare_operation(source, target, affine_text(*matrix));
  if (!op.ok()) return List{};
  CandidateOperation c =
      make_candidate_record(std::move(op).value(), "Change of engineering axes", "Axis order, direction and unit");
  c.accuracy = 0.0;
  return single(std::move(c));
}

}  // namespace meridra::crs::detail
