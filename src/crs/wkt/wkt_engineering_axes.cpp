/*
 * Turns the CS, AXIS, ORDER and unit nodes of an engineering CRS into the model's coordinate
 * system. The reader first settles the CS type and the unit shared by the axes, then puts the AXIS
 * nodes in order, and then reads each one's name, direction and unit. The first error ends the
 * reading, and its message quotes the name of the CRS, so that name has to be set beforehand. The
 * writer at the end joins an axis's name and abbreviation in the form that the reader splits.
 */
#include "crs/wkt/wkt_engineering_axes.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/quoted.hpp"
#include "common/saturating_cast.hpp"
#include "common/unicode.hpp"

namespace meridra::crs {

using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;
using engine::OpStatus;

namespace {

// The unit node among the children.
const WktNode* unit_child(const WktChildren& children) {
  return wkt_find_child(children, {"LENGTHUNIT", "ANGLEUNIT", "SCALEUNIT", "UNIT"});
}

// Gives a bare Err, which converts to the OpStatus of the reader as well as to the OpResult of
// each helper.
[[gnu::cold]] common::Err<OpError> refused(const EngineeringCrs& crs, OpErrorKind kind, const std::string& what) {
  return common::Err{OpError(kind, "WKT: the engineering CRS " + common::quoted(crs.name) + " " + what)};
}

// A unit node's unit: its kind by its keyword (WKT1's UNIT of a LOCAL_CS, and WKT2's UNIT, counts lengths).
OpResult<UnitOfMeasure> unit_of(const WktNode& node, const EngineeringCrs& crs) {
  const std::string name = wkt_name_or(node.children, "unknown");
  const std::optional<double> factor = wkt_first_number(node.children);
  // Written as !(factor > 0) so that NaN is refused along with zero and negative sizes; infinity
  // needs the separate test.
  if (!factor.has_value() || !(*factor > 0) || !std::isfinite(*factor)) {
    return refused(crs, OpErrorKind::InvalidCrs,
                   "states the unit " + common::quoted(name) + " without a size that is a positive number");
  }
  UnitKind kind = UnitKind::Linear;
  if (wkt_keyword_eq(node.keyword, "ANGLEUNIT")) kind = UnitKind::Angular;
  if (wkt_keyword_eq(node.keyword, "SCALEUNIT")) kind = UnitKind::Scale;
  // A length unit of size 1 becomes the model's metre whatever the text calls it, so "Meter" and
  // "metre" give equal axes. An angle or scale unit of size 1 must not match here, and keeps its
  // own name and kind.
  if (kind == UnitKind::Linear && std::fabs(*factor - 1) < 1e-15) return unit_metre();
  return UnitOfMeasure{name, *factor, kind};
}

// "easting (X)" -> easting, X; "(X)" -> the abbreviation alone; "x" -> the name alone.
void split_axis_name(std::string_view text, Axis& axis) {
  text = common::trim_unicode_whitespace(text);
  if (text.ends_with(')')) {
    // The last "(" is the one that counts, so "a (b) (X)" gives the name "a (b)" and the
    // abbreviation X. The 2 taken off the length stands for the two brackets: "easting (X)" has 11
    // characters and its "(" at 8, which leaves 11 - 8 - 2 = 1 character. A ")" without any "("
    // stays part of the name.
    if (const std::size_t open = text.rfind('('); open != std::string_view::npos) {
      axis.name = std::string(common::trim_unicode_whitespace(text.substr(0, open)));
      axis.abbreviation = std::string(common::trim_unicode_whitespace(text.substr(open + 1, text.size() - open - 2)));
      return;
    }
  }
  axis.name = std::string(text);
}

// Needs the axis already split into name and abbreviation, since its messages call the axis by the
// one or, where that is empty, by the other.
OpResult<AxisDirection> direction_of(const WktNode& node, const EngineeringCrs& crs, const Axis& axis) {
  const std::optional<std::string> word = wkt_first_word(node.children);
  const std::string named = common::quoted(axis.name.empty() ? axis.abbreviation : axis.name);
  if (!word.has_value()) {
    return refused(crs, OpErrorKind::InvalidCrs, "states the axis " + named + " without a direction");
  }
  // WKT1's OTHER is a direction it does not name.
  if (common::equals_ignore_ascii_case(*word, "other")) return AxisDirection::Unspecified;
  const std::optional<AxisDirection> direction = axis_direction_named(*word);
  if (!direction.has_value()) {
    return refused(crs, OpErrorKind::InvalidCrs,
                   "states the axis " + named + " in the direction " + common::quoted(*word) +
                       ", which WKT does not name");
  }
  if (wkt_find_child(node.children, {"MERIDIAN", "BEARING"}) != nullptr) {
    return refused(crs, OpErrorKind::NotSupported,
                   "ties the direction of its axis " + named + " to a meridian or a bearing, which is not supported");
  }
  return *direction;
}

// The axes in their order: by ORDER where every axis states one and they number 1 to n, else as written.
std::vector<const WktNode*> ordered_axes(const WktChildren& children) {
  std::vector<const WktNode*> axes;
  for (const WktNode* node : wkt_children_named(children, "AXIS")) axes.push_back(node);
  std::vector<std::size_t> order;
  for (const WktNode* node : axes) {
    const WktNode* o = wkt_find_child(node->children, {"ORDER"});
    const std::optional<double> n = o != nullptr ? wkt_first_number(o->children) : std::nullopt;
    // The range is tested before the cast, so the subtraction below cannot wrap and the index
    // stays within the axes. The negated comparisons also turn away NaN. One unusable ORDER drops
    // them all, since a partial order would not place the other axes.
    if (!n.has_value() || !(*n >= 1) || !(*n <= static_cast<double>(axes.size())) || *n != std::trunc(*n)) {
      return axes;
    }
    order.push_back(common::saturating_cast<std::size_t>(*n) - 1);
  }
  std::vector<const WktNode*> out(axes.size(), nullptr);
  for (std::size_t i = 0; i < axes.size(); ++i) {
    // A repeated ORDER finds its place taken and falls back to the order as written. Without
    // repeats, n axes numbered within 1 to n fill all n places, so no null pointer is returned.
    // Axes written with ORDER 2 and then ORDER 1 come out swapped.
    if (out[order[i]] != nullptr) return axes;
    out[order[i]] = axes[i];
  }
  return out;
}

// Every count but 3 gives Cartesian2D, whatever the CS type, so the number of axes has to be taken
// from the axes themselves and the type from cs_type.
CoordinateSystemKind kind_of(std::size_t count) {
  return count == 3 ? CoordinateSystemKind::Cartesian3D : CoordinateSystemKind::Cartesian2D;
}

}  // namespace

// The caller's cs_type stands where the text has no CS type word, and it is compared below, so it
// must hold its default on entry.
OpStatus wkt_read_engineering_axes(const WktChildren& children, EngineeringCrs& crs) {
  std::optional<double> dimension;
  const WktNode* cs = wkt_find_child(children, {"CS"});
  if (cs != nullptr) {
    if (const std::optional<std::string> type = wkt_first_word(cs->children)) crs.cs_type = *type;
    dimension = wkt_first_number(cs->children);
  }
  const bool ordinal = common::equals_ignore_ascii_case(crs.cs_type, "ordinal");
  // The unit of the axes that state none: the one among the CRS's children (WKT1's UNIT, WKT2's unit after
  // the axes), else the one in its CS, else the metre.
  UnitOfMeasure shared = unit_metre();
  const WktNode* shared_node = unit_child(children);
  if (shared_node == nullptr && cs != nullptr) shared_node = unit_child(cs->children);
  if (shared_node != nullptr) {
    MERIDRA_TRY(shared, unit_of(*shared_node, crs));
  }
  // Stands after the reading of the shared unit, so a malformed one is refused even in an ordinal
  // system, and a valid one is then replaced.
  if (ordinal) shared = UnitOfMeasure{"", 1.0, UnitKind::Scale};

  const std::vector<const WktNode*> nodes = ordered_axes(children);
  const std::size_t count = nodes.size();
  // Compared as doubles, so a fractional dimension never matches a count; the saturating cast
  // serves only the message. A text with no AXIS at all is left to the next step.
  if (dimension.has_value() && count != 0 && *dimension != static_cast<double>(count)) {
    return refused(crs, OpErrorKind::InvalidCrs,
                   "states a coordinate system of " +
                       std::to_string(common::saturating_cast<std::int64_t>(*dimension)) + " axes and " +
                       std::to_string(count) + " AXIS");
  }
  // CS[Cartesian,2] without axes gets the default pair, while CS[Cartesian,3] or an ordinal system
  // without axes is refused, because the default would misstate it.
  if (count == 0) {
    // The model's two axes stand for a text that states none, where it says nothing else.
    if ((dimension.has_value() && *dimension != 2) || !common::equals_ignore_ascii_case(crs.cs_type, "Cartesian")) {
      return refused(crs, OpErrorKind::InvalidCrs, "states a " + crs.cs_type + " coordinate system without its axes");
    }
    crs.coordinate_system = with_linear_unit(easting_northing_metre_axes(), shared);
    return common::Unit{};
  }
  CoordinateSystem out;
  out.kind = kind_of(count);
  out.axes.reserve(count);
  for (const WktNode* node : nodes) {
    Axis axis;
    split_axis_name(wkt_name_view_or(node->children, ""), axis);
    MERIDRA_TRY(axis.direction, direction_of(*node, crs, axis));
    axis.unit = shared;
    if (const WktNode* own = unit_child(node->children); own != nullptr && !ordinal) {
      MERIDRA_TRY(axis.unit, unit_of(*own, crs));
    }
    out.axes.push_back(std::move(axis));
  }
  // Assigned only once every axis has been read, so a refusal leaves the coordinate system of
  // `crs` as it was.
  crs.coordinate_system = std::move(out);
  return common::Unit{};
}

// An abbreviation alone keeps its brackets, because split_axis_name would read a bare "X" back as
// a name.
std::string wkt2_axis_name(const Axis& axis) {
  if (axis.abbreviation.empty()) return axis.name;
  if (axis.name.empty()) return "(" + axis.abbreviation + ")";
  return axis.name + " (" + axis.abbreviation + ")";
}

}  // namespace meridra::crs
