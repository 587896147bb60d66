#include "crs/wkt/wkt2_writer.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "crs/map_axes.hpp"
#include "crs/wkt/wkt_engineering_axes.hpp"
#include "crs/wkt/wkt_text.hpp"
#include "crs/wkt/wkt_writer_elements.hpp"

namespace meridra::crs {

using engine::OpResult;
using engine::OpStatus;

namespace {

std::string_view geographic_axis_name(AxisDirection d) {
  switch (d) {
    case AxisDirection::North:
    case AxisDirection::South: return "geodetic latitude (Lat)";
    case AxisDirection::East:
    case AxisDirection::West: return "geodetic longitude (Lon)";
    default: return "ellipsoidal height (h)";
  }
}

std::string_view temporal_cs_word(TemporalCsKind kind) {
  switch (kind) {
    case TemporalCsKind::Count: return "TemporalCount";
    case TemporalCsKind::Measure: return "TemporalMeasure";
    case TemporalCsKind::DateTime: break;
  }
  return "TemporalDateTime";
}

// The separator before each child of a node.
void next_child(std::string& out) { out += ",\n"; }

// AXIS["name",direction -- the caller appends the children and the closing bracket.
void open_axis(std::string& out, std::size_t d, std::string_view name, AxisDirection direction) {
  open_wkt_node(out, d, "AXIS", name);
  out += ',';
  out += axis_direction_text(direction);
}

// AXIS[name,direction,ORDER[n],unit], each after the separator of its parent's children; without a unit
// where there is none (`unit` null: an ordinal axis counts in none).
void ordered_axis(std::string& out, std::size_t d, std::string_view name, AxisDirection direction, std::size_t n,
                  const UnitOfMeasure* unit) {
  next_child(out);
  open_axis(out, d, name, direction);
  next_child(out);
  out.append((d + 1) * 4, ' ');
  out += "ORDER[";
  append_wkt_number(out, static_cast<double>(n));
  out += ']';
  if (unit != nullptr) {
    out += ",\n";
    append_unit(out, *unit, d + 1);
  }
  out += ']';
}

void ordered_axis(std::string& out, std::size_t d, std::string_view name, AxisDirection direction, std::size_t n,
                  const UnitOfMeasure& unit) {
  ordered_axis(out, d, name, direction, n, &unit);
}

// The axes of a geographic CRS as stored (order and units); the model's own axes when the stored set
// does not have the dimension the CS element states.
void geographic_axes(std::string& out, const CoordinateSystem& cs, bool three_d, std::size_t d) {
  const bool stored = cs.axes.size() == (three_d ? 3u : 2u);
  const CoordinateSystem fallback = stored ? CoordinateSystem{} : three_d ? geographic_3d_axes() : geographic_2d_axes();
  const CoordinateSystem& use = stored ? cs : fallback;
  for (std::size_t i = 0; i < use.axes.size(); ++i) {
    const Axis& a = use.axes[i];
    ordered_axis(out, d, geographic_axis_name(a.direction), a.direction, i + 1, a.unit);
  }
}

// The two map axes in their order and directions (a south-orientated grid counts west and south), and an
// ellipsoidal height after them in its own unit.
bool has_height_axis(const CoordinateSystem& cs) { return cs.axes.size() == 3; }

void child_cs(std::string& out, std::size_t d, std::string_view header) {
  next_child(out);
  append_wkt_leaf(out, d, "CS", header);
}

void projected_axes(std::string& out, const CoordinateSystem& cs, const UnitOfMeasure& unit, std::size_t d) {
  const CoordinateSystem& use = cs.axes.size() == 2 || has_height_axis(cs) ? cs : easting_northing_metre_axes();
  for (std::size_t i = 0; i < 2; ++i) {
    const Axis& a = use.axes[i];
    ordered_axis(out, d, "(" + a.abbreviation + ")", a.direction, i + 1, unit);
  }
  if (has_height_axis(use)) {
    const Axis& h = use.axes[2];
    ordered_axis(out, d, "ellipsoidal height (h)", h.direction, 3, h.unit);
  }
}

// The CS of a projected CRS and its axes, children of the CRS's node at depth d - 1.
void projected_cs_and_axes(std::string& out, const CoordinateSystem& cs, const UnitOfMeasure& unit,
                           std::size_t d) {
  child_cs(out, d, has_height_axis(cs) ? "Cartesian,3" : "Cartesian,2");
  projected_axes(out, cs, unit, d + 1);
}

// The closing children of a CRS: its usage, its identifier unless suppressed, and its bracket.
void usage_id_and_close(std::string& out, const std::optional<Usage>& usage, const std::optional<Identifier>& id,
                        bool suppress_ids, std::size_t d) {
  if (usage.has_value()) {
    next_child(out);
    append_usage(out, *usage, d);
  }
  if (id.has_value() && !suppress_ids) {
    next_child(out);
    append_id(out, *id, d);
  }
  out += ']';
}

void base_projected(std::string& out, const ProjectedCrs& p, std::size_t d, bool dialect_2019) {
  open_wkt_node(out, d, "BASEPROJCRS", p.name);
  next_child(out);
  append_base_crs(out, p.base, d + 1, dialect_2019);
  next_child(out);
  append_conversion(out, p.conversion, d + 1, "CONVERSION");
  out += ']';
}

// A projected CRS whose values come in the other order than a PROJCRS stating its axes is read with (a
// northing first from "+axis=neu", where the text's values come east-west first): the CRS derived from
// itself by the axis order reversal, which reads back in its own order.
void reversed_projected(std::string& out, const ProjectedCrs& p, std::size_t d, bool dialect_2019,
                        bool suppress_ids) {
  open_wkt_node(out, d, "DERIVEDPROJCRS", p.name);
  next_child(out);
  base_projected(out, p, d + 1, dialect_2019);
  next_child(out);
  open_wkt_node(out, d + 1, "DERIVINGCONVERSION", "Axis order reversal");
  next_child(out);
  open_wkt_node(out, d + 2, "METHOD", "Axis Order Reversal (2D)");
  next_child(out);
  append_wkt_leaf(out, d + 3, "ID", "\"EPSG\",9843");
  out += "]]";
  projected_cs_and_axes(out, p.coordinate_system, projected_linear_unit(p), d + 1);
  usage_id_and_close(out, p.usage, p.identifier, suppress_ids, d + 1);
}

// own_geodetic_datum, to read.
const GeodeticDatum* stated_geodetic_datum(const Crs& crs) {
  if (const GeodeticCrs* g = crs.as_geodetic()) return &g->datum;
  if (const ProjectedCrs* p = crs.as_projected()) return &p->base.datum;
  if (const DerivedProjectedCrs* d = crs.as_derived_projected()) return &d->base.base.datum;
  return nullptr;
}

OpResult<Crs> wgs84_geographic() {
  GeodeticDatum datum;
  MERIDRA_TRY(datum.ellipsoid, engine::Ellipsoid::named("WGS84"));
  datum.name = "World Geodetic System 1984";
  datum.prime_meridian = PrimeMeridian::greenwich();
  datum.ellipsoid_keyword = "WGS84";
  datum.datum_keyword = "WGS84";
  datum.towgs84 = Towgs84::three(0, 0, 0);
  return Crs::geographic(
      GeodeticCrs{std::move(datum), "WGS 84", geographic_2d_axes(), Identifier{"EPSG", "4326"}, std::nullopt});
}

}  // namespace

OpResult<std::optional<BoundCrs>> bound_to_wgs84(const Crs& crs) {
  // A null shift says the datum coincides with WGS 84, which is not what a datum without a shift says (its
  // relation to WGS 84 unknown): it is written too, except on the built-in datums whose keyword implies it.
  // The CRS is copied only when it is written as a bound CRS.
  const GeodeticDatum* stated = stated_geodetic_datum(crs);
  if (stated == nullptr || !stated->towgs84.has_value() ||
      (!towgs84_moves(*stated) && stated->datum_keyword.has_value())) {
    return std::optional<BoundCrs>();
  }
  Crs source = crs;
  GeodeticDatum* datum = own_geodetic_datum(source);
  Towgs84 shift = *datum->towgs84;
  datum->towgs84.reset();
  MERIDRA_TRY(Crs target, wgs84_geographic());
  std::string name = source.name();
  return std::optional<BoundCrs>(BoundCrs{std::move(name), std::nullopt, shift, std::move(source), std::move(target)});
}

void append_base_crs(std::string& out, const GeodeticCrs& base, std::size_t depth, bool dialect_2019) {
  open_wkt_node(out, depth, dialect_2019 ? "BASEGEOGCRS" : "BASEGEODCRS", base.name);
  next_child(out);
  append_datum(out, base.datum, depth + 1);
  next_child(out);
  append_prime_meridian(out, base.datum.prime_meridian, depth + 1);
  // The base's angle unit when it is not the degree (the grad of NTF (Paris)): the unit its latitudes
  // and longitudes are given in.
  const auto& axes = base.coordinate_system.axes;
  if (!axes.empty() && axes.front().unit.kind == UnitKind::Angular && !is_degree(axes.front().unit)) {
    next_child(out);
    append_unit(out, axes.front().unit, depth + 1);
  }
  if (base.identifier.has_value()) {
    next_child(out);
    append_id(out, *base.identifier, depth + 1);
  }
  out += ']';
}

OpStatus append_bound_crs(std::string& out, const BoundCrs& bound, std::size_t d, bool dialect_2019,
                          bool suppress_ids) {
  out.append(d * 4, ' ');
  out += "BOUNDCRS[\n";
  out.append((d + 1) * 4, ' ');
  out += "SOURCECRS[\n";
  MERIDRA_CHECK(append_wkt2(out, *bound.source, d + 2, dialect_2019, suppress_ids));
  out += "],\n";
  out.append((d + 1) * 4, ' ');
  out += "TARGETCRS[\n";
  MERIDRA_CHECK(append_wkt2(out, *bound.target, d + 2, dialect_2019, suppress_ids));
  out += "],\n";
  open_wkt_node(out, d + 1, "ABRIDGEDTRANSFORMATION", "Transformation");
  next_child(out);
  if (!bound.transformation.has_value()) {
    open_wkt_node(out, d + 2, "METHOD", "Position Vector transformation (geog2D domain)");
    out += ']';
  } else {
    const Towgs84& t = *bound.transformation;
    const bool seven = t.kind == Towgs84::Kind::SevenParameter || !(t.rx == 0) || !(t.ry == 0) || !(t.rz == 0) ||
                       !(t.ds == 0);
    open_wkt_node(out, d + 2, "METHOD",
                  seven ? "Position Vector transformation (geog2D domain)" : "Geocentric translations (geog2D domain)");
    out += ']';
    const auto parameter = [&](std::string_view name, double value) {
      next_child(out);
      append_plain_parameter(out, name, value, d + 2);
    };
    parameter("X-axis translation", t.tx);
    parameter("Y-axis translation", t.ty);
    parameter("Z-axis translation", t.tz);
    if (seven) {
      parameter("X-axis rotation", t.rx);
      parameter("Y-axis rotation", t.ry);
      parameter("Z-axis rotation", t.rz);
      parameter("Scale difference", 1 + t.ds * 1e-6);
    }
  }
  out += "]]";
  return common::Unit{};
}

OpResult<std::string> write_wkt2(const Crs& crs, std::size_t d, bool dialect_2019, bool suppress_ids) {
  // Room for the text of a projected CRS with its usage (a UTM zone's, over 2000 bytes), so that it is
  // written without growing.
  std::string out;
  out.reserve(4096);
  MERIDRA_CHECK(append_wkt2(out, crs, d, dialect_2019, suppress_ids));
  return out;
}

OpStatus append_wkt2(std::string& out, const Crs& crs, std::size_t d, bool dialect_2019, bool suppress_ids) {
  MERIDRA_TRY(std::optional<BoundCrs> shifted, bound_to_wgs84(crs));
  if (shifted.has_value()) return append_bound_crs(out, *shifted, d, dialect_2019, suppress_ids);

  switch (crs.kind()) {
    case CrsKind::Geographic: {
      const GeodeticCrs& g = *crs.as_geodetic();
      const bool three_d = g.coordinate_system.kind == CoordinateSystemKind::Ellipsoidal3D;
      open_wkt_node(out, d, dialect_2019 ? "GEOGCRS" : "GEODCRS", g.name);
      next_child(out);
      append_datum(out, g.datum, d + 1);
      next_child(out);
      append_prime_meridian(out, g.datum.prime_meridian, d + 1);
      child_cs(out, d + 1, three_d ? "ellipsoidal,3" : "ellipsoidal,2");
      geographic_axes(out, g.coordinate_system, three_d, d + 2);
      usage_id_and_close(out, g.usage, g.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
    case CrsKind::Geocentric: {
      const GeodeticCrs& g = *crs.as_geodetic();
      open_wkt_node(out, d, "GEODCRS", g.name);
      next_child(out);
      append_datum(out, g.datum, d + 1);
      next_child(out);
      append_prime_meridian(out, g.datum.prime_meridian, d + 1);
      child_cs(out, d + 1, "Cartesian,3");
      const std::string_view names[] = {"(X)", "(Y)", "(Z)"};
      const std::string_view directions[] = {"geocentricX", "geocentricY", "geocentricZ"};
      const auto& axes = g.coordinate_system.axes;
      for (std::size_t i = 0; i < 3; ++i) {
        const UnitOfMeasure unit = i < axes.size() ? axes[i].unit : unit_metre();
        next_child(out);
        open_wkt_node(out, d + 2, "AXIS", names[i]);
        out += ',';
        out += directions[i];
        next_child(out);
        out.append((d + 3) * 4, ' ');
        out += "ORDER[";
        append_wkt_number(out, static_cast<double>(i + 1));
        out += "],\n";
        append_unit(out, unit, d + 3);
        out += ']';
      }
      usage_id_and_close(out, g.usage, g.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
    case CrsKind::Projected: {
      const ProjectedCrs& p = *crs.as_projected();
      if (map_axes_read_reversed(p.conversion, p.coordinate_system)) {
        reversed_projected(out, p, d, dialect_2019, suppress_ids);
        return common::Unit{};
      }
      open_wkt_node(out, d, "PROJCRS", p.name);
      next_child(out);
      append_base_crs(out, p.base, d + 1, dialect_2019);
      next_child(out);
      append_conversion(out, p.conversion, d + 1, "CONVERSION");
      projected_cs_and_axes(out, p.coordinate_system, projected_linear_unit(p), d + 1);
      usage_id_and_close(out, p.usage, p.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
    case CrsKind::DerivedProjected: {
      const DerivedProjectedCrs& p = *crs.as_derived_projected();
      open_wkt_node(out, d, "DERIVEDPROJCRS", p.name);
      next_child(out);
      base_projected(out, p.base, d + 1, dialect_2019);
      next_child(out);
      append_conversion(out, p.conversion, d + 1, "DERIVINGCONVERSION");
      child_cs(out, d + 1, "Cartesian,2");
      projected_axes(out, p.coordinate_system, unit_metre(), d + 2);
      usage_id_and_close(out, p.usage, p.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
    case CrsKind::Vertical: {
      const VerticalCrs& v = *crs.as_vertical();
      open_wkt_node(out, d, "VERTCRS", v.name);
      next_child(out);
      // The datum's own identifier inside it, as a geodetic datum's, whether or not the CRS's is written.
      if (v.datum.ensemble.has_value()) {
        append_ensemble(out, *v.datum.ensemble, d + 1, true);
      } else {
        open_wkt_node(out, d + 1, "VDATUM", v.datum.name);
        if (v.datum.identifier.has_value()) {
          next_child(out);
          append_id(out, *v.datum.identifier, d + 2);
        }
        out += ']';
      }
      child_cs(out, d + 1, "vertical,1");
      const Axis* stored = v.coordinate_system.axes.empty() ? nullptr : &v.coordinate_system.axes.front();
      const bool depth_axis = stored != nullptr && stored->direction == AxisDirection::Down;
      const UnitOfMeasure unit =
          stored != nullptr && stored->unit.kind == UnitKind::Linear ? stored->unit : unit_metre();
      next_child(out);
      out.append((d + 2) * 4, ' ');
      out += depth_axis ? "AXIS[\"depth (D)\",down" : "AXIS[\"gravity-related height (H)\",up";
      next_child(out);
      append_unit(out, unit, d + 3);
      out += ']';
      usage_id_and_close(out, v.usage, v.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
    case CrsKind::Compound: {
      const CompoundCrs& k = *crs.as_compound();
      const bool inner_suppress = suppress_ids || k.identifier.has_value();
      open_wkt_node(out, d, "COMPOUNDCRS", k.name);
      for (const Crs& component : k.components) {
        next_child(out);
        MERIDRA_CHECK(append_wkt2(out, component, d + 1, dialect_2019, inner_suppress));
      }
      usage_id_and_close(out, k.usage, k.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
    case CrsKind::Bound:
      return append_bound_crs(out, *crs.as_bound(), d, dialect_2019, suppress_ids);
    case CrsKind::Temporal: {
      const TemporalCrs& t = *crs.as_temporal();
      open_wkt_node(out, d, "TIMECRS", t.name);
      next_child(out);
      open_wkt_node(out, d + 1, "TDATUM", t.datum_name);
      next_child(out);
      open_wkt_node(out, d + 2, "TIMEORIGIN", t.origin);
      out += "]]";
      child_cs(out, d + 1, std::string(temporal_cs_word(t.cs_kind)) + ",1");
      next_child(out);
      open_axis(out, d + 2, "time (T)", t.direction);
      out += ']';
      next_child(out);
      // The unit's size as read; a unit read without one is written without one.
      open_wkt_node(out, d + 1, "TIMEUNIT", t.unit_name);
      if (t.unit_factor.has_value()) {
        out += ',';
        append_wkt_number(out, *t.unit_factor);
      }
      out += ']';
      usage_id_and_close(out, std::nullopt, t.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
    case CrsKind::Engineering: {
      const EngineeringCrs& e = *crs.as_engineering();
      open_wkt_node(out, d, "ENGCRS", e.name);
      next_child(out);
      open_wkt_node(out, d + 1, "EDATUM", e.datum_name);
      out += ']';
      const std::vector<Axis>& axes = e.coordinate_system.axes;
      child_cs(out, d + 1, e.cs_type + "," + std::to_string(axes.size()));
      // Each axis as read, in its own unit; an ordinal axis counts in none.
      const bool ordinal = common::equals_ignore_ascii_case(e.cs_type, "ordinal");
      for (std::size_t i = 0; i < axes.size(); ++i) {
        const Axis& a = axes[i];
        ordered_axis(out, d + 2, wkt2_axis_name(a), a.direction, i + 1, ordinal ? nullptr : &a.unit);
      }
      usage_id_and_close(out, std::nullopt, e.identifier, suppress_ids, d + 1);
      return common::Unit{};
    }
  }
  return common::Unit{};
}

}  // namespace meridra::crs
