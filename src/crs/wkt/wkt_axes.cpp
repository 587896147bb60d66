#include "crs/wkt/wkt_axes.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <variant>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/quoted.hpp"
#include "crs/wkt/wkt_elements.hpp"
#include "crs/units.hpp"

namespace meridra::crs {

namespace {

// The AXIS children in their order. A CRS has two or three, kept in place; a text of more keeps the rest in a
// list.
class AxisNodes {
 public:
  explicit AxisNodes(const WktChildren& children) {
    for (const WktNode* node : wkt_children_named(children, "AXIS")) {
      if (size_ < kKept) {
        kept_[size_] = node;
      } else {
        more_.push_back(node);
      }
      ++size_;
    }
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // requires: i < size().
  const WktNode* operator[](std::size_t i) const { return i < kKept ? kept_[i] : more_[i - kKept]; }

 private:
  static constexpr std::size_t kKept = 4;
  std::array<const WktNode*, kKept> kept_{};
  std::vector<const WktNode*> more_;
  std::size_t size_ = 0;
};

// The first bare word of the children (an axis's direction), viewing the tree.
std::optional<std::string_view> first_word_view(const WktChildren& children) {
  for (const WktValue& v : children) {
    if (const WktWord* w = std::get_if<WktWord>(&v)) return w->text;
  }
  return std::nullopt;
}

AxisDirection direction_of(const WktNode& axis) {
  const std::optional<std::string_view> word = first_word_view(axis.children);
  if (!word.has_value()) return AxisDirection::Unspecified;
  for (AxisDirection d : {AxisDirection::North, AxisDirection::South, AxisDirection::East, AxisDirection::West,
                          AxisDirection::Up, AxisDirection::Down}) {
    if (common::equals_ignore_ascii_case(*word, axis_direction_text(d))) return d;
  }
  return AxisDirection::Unspecified;
}

bool is_east_west(AxisDirection d) { return d == AxisDirection::East || d == AxisDirection::West; }
bool is_north_south(AxisDirection d) { return d == AxisDirection::North || d == AxisDirection::South; }

// The unit node of the axes: the first axis's own unit, else the one standing among the CRS's children.
const WktNode* axes_unit(const WktChildren& children, const AxisNodes& axes,
                         std::initializer_list<std::string_view> keywords) {
  for (std::size_t i = 0; i < axes.size(); ++i) {
    if (const WktNode* unit = wkt_find_child(axes[i]->children, keywords)) return unit;
  }
  return wkt_find_child(children, keywords);
}

// The horizontal axes are swapped when the text lists them the other way round from the model's order.
bool swapped(const AxisNodes& axes, bool (*first_is)(AxisDirection),
             bool (*second_is)(AxisDirection)) {
  return axes.size() >= 2 && first_is(direction_of(*axes[0])) && second_is(direction_of(*axes[1]));
}

}  // namespace

const WktNode* wkt_axes_unit(const WktChildren& children, std::initializer_list<std::string_view> keywords) {
  return axes_unit(children, AxisNodes(children), keywords);
}

namespace {

// The latitude and longitude are angles: a length stated for them, by an axis of the two or for the whole
// CRS, is refused, naming it (the GEOGCS's "metre" read as an angle unit of size 1 took every value for
// radians). Otherwise the unit node they are stated in, or none.
engine::OpResult<const WktNode*> latitude_longitude_unit(const WktChildren& children, const AxisNodes& axes,
                                                         std::string_view keyword) {
  const auto length = [](const WktNode& unit) {
    return wkt_keyword_eq(unit.keyword, "LENGTHUNIT") ||
           (wkt_keyword_eq(unit.keyword, "UNIT") && wkt_unit_names_a_length(wkt_name_or(unit.children, "")));
  };
  const auto refused = [&](const WktNode& unit, const WktNode* axis) {
    const bool wkt1 = wkt_keyword_eq(keyword, "GEOGCS");
    return common::Err{engine::OpError::invalid_crs(
        "WKT: the " + common::to_ascii_upper(keyword) + " " + common::quoted(wkt_name_or(children, "unknown")) +
        " has the unit " + common::quoted(wkt_name_or(unit.children, "unknown")) + ", a length" +
        (axis == nullptr ? "" : ", for its axis " + common::quoted(wkt_name_or(axis->children, "unknown"))) +
        ": its latitude and longitude take an angle unit (" + (wkt1 ? "UNIT" : "ANGLEUNIT") + "[\"degree\",...])")};
  };
  const WktNode* stated = nullptr;
  for (std::size_t i = 0; i < axes.size() && i < 2; ++i) {
    const WktNode* own = wkt_find_child(axes[i]->children, {"ANGLEUNIT", "LENGTHUNIT", "UNIT"});
    if (own == nullptr) continue;
    if (length(*own)) return refused(*own, axes[i]);
    if (stated == nullptr) stated = own;
  }
  if (stated != nullptr) return stated;
  // The CRS's unit, an angle unit first: a three-dimensional CRS may state its height's beside it. The first
  // of each keyword is noted in one walk of the children (most bases state none, and each search found none).
  const WktNode* firsts[3] = {nullptr, nullptr, nullptr};
  for (const WktValue& v : children) {
    const WktNode* node = std::get_if<WktNode>(&v);
    if (node == nullptr) continue;
    if (firsts[0] == nullptr && wkt_keyword_eq(node->keyword, "ANGLEUNIT")) {
      firsts[0] = node;
    } else if (firsts[1] == nullptr && wkt_keyword_eq(node->keyword, "UNIT")) {
      firsts[1] = node;
    } else if (firsts[2] == nullptr && wkt_keyword_eq(node->keyword, "LENGTHUNIT")) {
      firsts[2] = node;
    }
  }
  for (const WktNode* unit : firsts) {
    if (unit == nullptr) continue;
    if (length(*unit)) return refused(*unit, nullptr);
    return unit;
  }
  return nullptr;
}

}  // namespace

engine::OpResult<CoordinateSystem> wkt_geographic_axes(const WktChildren& children, std::string_view keyword,
                                                       bool three_d) {
  const AxisNodes axes(children);
  MERIDRA_TRY(const WktNode* const unit, latitude_longitude_unit(children, axes, keyword));
  const std::optional<double> factor = unit != nullptr ? wkt_first_number(unit->children) : std::nullopt;
  // Within rounding of one degree the unit stays the model's degree (WKT rounds it to 16 decimals).
  const bool own_unit = factor.has_value() && *factor > 0 && std::fabs(*factor / kDegToRad - 1) > 1e-12;
  // The base of most projected CRSs states no axes and no unit of its own: the model's latitude and
  // longitude in degrees, made once.
  if (!three_d && !own_unit && axes.empty()) {
    static const CoordinateSystem* const kLatitudeLongitude = new CoordinateSystem(geographic_2d_axes());
    return CoordinateSystem(*kLatitudeLongitude);
  }
  CoordinateSystem cs = three_d ? geographic_3d_axes() : geographic_2d_axes();
  if (own_unit) {
    UnitOfMeasure angular{wkt_name_or(unit->children, "unknown"), *factor, UnitKind::Angular};
    cs.axes[0].unit = angular;
    cs.axes[1].unit = angular;
  }
  // The ellipsoidal height keeps its own length unit (a height in feet beside angles in degrees).
  const WktNode* height_unit = three_d && axes.size() >= 3 ? wkt_find_child(axes[2]->children, {"LENGTHUNIT", "UNIT"})
                                                            : nullptr;
  if (height_unit != nullptr) {
    auto factor = wkt_first_number(height_unit->children);
    if (factor.has_value() && *factor > 0 && std::isfinite(*factor) && std::fabs(*factor - 1) >= 1e-15) {
      cs.axes[2].unit = UnitOfMeasure{wkt_name_or(height_unit->children, "unknown"), *factor, UnitKind::Linear};
    }
  }
  if (swapped(axes, is_east_west, is_north_south)) std::swap(cs.axes[0], cs.axes[1]);
  // Each axis counts the way its text says: a latitude counted south, a longitude counted west, a height
  // counted down (a depth) place every value on the other side of the origin.
  for (std::size_t i = 0; i < cs.axes.size() && i < axes.size(); ++i) {
    const AxisDirection stated = direction_of(*axes[i]);
    AxisDirection& direction = cs.axes[i].direction;
    if ((direction == AxisDirection::North && stated == AxisDirection::South) ||
        (direction == AxisDirection::East && stated == AxisDirection::West) ||
        (direction == AxisDirection::Up && stated == AxisDirection::Down)) {
      direction = stated;
    }
  }
  return cs;
}

CoordinateSystem wkt_geocentric_axes(const WktChildren& children) {
  const AxisNodes axes(children);
  const WktNode* unit = axes_unit(children, axes, {"LENGTHUNIT", "UNIT"});
  const std::optional<double> factor = unit != nullptr ? wkt_first_number(unit->children) : std::nullopt;
  // X, Y and Z share the unit; within rounding of one it stays the model's metre.
  if (!factor.has_value() || !(*factor > 0) || !std::isfinite(*factor) || std::fabs(*factor - 1) < 1e-15) {
    return geocentric_axes();
  }
  return geocentric_axes(UnitOfMeasure{wkt_name_or(unit->children, "unknown"), *factor, UnitKind::Linear});
}

std::vector<AxisDirection> wkt_axis_directions(const WktChildren& children) {
  const AxisNodes axes(children);
  std::vector<AxisDirection> out;
  out.reserve(axes.size());
  for (std::size_t i = 0; i < axes.size(); ++i) out.push_back(direction_of(*axes[i]));
  return out;
}

bool wkt_axes_east_north_or_none(const WktChildren& children) {
  const WktNode* axes[2] = {nullptr, nullptr};
  std::size_t count = 0;
  for (const WktNode* node : wkt_children_named(children, "AXIS")) {
    if (count == 2) return false;
    axes[count++] = node;
  }
  if (count == 0) return true;
  return count == 2 && direction_of(*axes[0]) == AxisDirection::East &&
         direction_of(*axes[1]) == AxisDirection::North;
}

std::optional<Axis> wkt_height_axis(const WktChildren& children, const UnitOfMeasure& unit) {
  const AxisNodes axes(children);
  if (axes.size() != 3 || direction_of(*axes[2]) != AxisDirection::Up) return std::nullopt;
  UnitOfMeasure own = unit;
  if (const WktNode* node = wkt_find_child(axes[2]->children, {"LENGTHUNIT", "UNIT"})) {
    auto factor = wkt_first_number(node->children);
    if (factor.has_value() && *factor > 0 && std::isfinite(*factor)) {
      own = std::fabs(*factor - 1) < 1e-15 ? unit_metre()
                                            : UnitOfMeasure{wkt_name_or(node->children, "unknown"), *factor,
                                                            UnitKind::Linear};
    }
  }
  return ellipsoidal_height_axis(std::move(own));
}

CoordinateSystem wkt_vertical_axes(const WktChildren& children) {
  const AxisNodes axes(children);
  UnitOfMeasure unit = unit_metre();
  if (const WktNode* node = axes_unit(children, axes, {"LENGTHUNIT", "UNIT"})) {
    auto factor = wkt_first_number(node->children);
    if (factor.has_value() && *factor > 0 && std::fabs(*factor - 1) >= 1e-15) {
      unit = UnitOfMeasure{wkt_name_or(node->children, "unknown"), *factor, UnitKind::Linear};
    }
  }
  if (!axes.empty() && direction_of(*axes[0]) == AxisDirection::Down) return depth_axis_list(unit);
  return gravity_height_axis_list(unit);
}

}  // namespace meridra::crs
