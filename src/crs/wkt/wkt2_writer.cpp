#include "crs/wkt/wkt2_writer.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "crs/map_axes.hpp"
#include "crs/wkt/wkt_text.hpp"
#include "crs/wkt/wkt_writer_elements.hpp"

namespace meridra::crs {

using engine::OpResult;

namespace {

std::string order(std::size_t depth, std::size_t n) { return wkt_node(depth, "ORDER", std::to_string(n), {}); }

std::string axis(std::size_t depth, std::string_view header, std::vector<std::string> children) {
  return wkt_node(depth, "AXIS", header, children);
}

std::string_view geographic_axis_name(AxisDirection d) {
  switch (d) {
    case AxisDirection::North:
    case AxisDirection::South: return "geodetic latitude (Lat)";
    case AxisDirection::East:
    case AxisDirection::West: return "geodetic longitude (Lon)";
    default: return "ellipsoidal height (h)";
  }
}

std::string axis_header(std::string_view name, AxisDirection d) {
  return wkt_quoted(name) + "," + std::string(axis_direction_text(d));
}

std::string_view temporal_cs_word(TemporalCsKind kind) {
  switch (kind) {
    case TemporalCsKind::Count: return "TemporalCount";
    case TemporalCsKind::Measure: return "TemporalMeasure";
    case TemporalCsKind::DateTime: break;
  }
  return "TemporalDateTime";
}

// AXIS[name,direction,ORDER[n],unit] in one string: every geographic and projected CRS writes a few.
std::string ordered_axis(std::size_t d, std::string_view name, AxisDirection direction, std::size_t n,
                         const UnitOfMeasure& unit) {
  const std::string unit_text = write_unit(unit, d + 1);
  std::string out = wkt_node_head(d, "AXIS", name, (d + 1) * 4 + unit_text.size() + 40);
  out += axis_direction_text(direction);
  out += ",\n";
  out.append((d + 1) * 4, ' ');
  out += "ORDER[";
  out += std::to_string(n);
  out += "],\n";
  out += unit_text;
  out += ']';
  return out;
}

// The axes of a geographic CRS as stored (order and units); the model's own axes when the stored set
// does not have the dimension the CS element states.
void geographic_axes(const CoordinateSystem& cs, bool three_d, std::size_t d, std::vector<std::string>& out) {
  const bool stored = cs.axes.size() == (three_d ? 3u : 2u);
  const CoordinateSystem fallback = stored ? CoordinateSystem{} : three_d ? geographic_3d_axes() : geographic_2d_axes();
  const CoordinateSystem& use = stored ? cs : fallback;
  for (std::size_t i = 0; i < use.axes.size(); ++i) {
    const Axis& a = use.axes[i];
    out.push_back(ordered_axis(d, geographic_axis_name(a.direction), a.direction, i + 1, a.unit));
  }
}

// The two map axes in their order and directions (a south-orientated grid counts west and south), and an
// ellipsoidal height after them in its own unit.
bool has_height_axis(const CoordinateSystem& cs) { return cs.axes.size() == 3; }

std::string projected_cs(const CoordinateSystem& cs, std::size_t d) {
  return wkt_node(d, "CS", has_height_axis(cs) ? "Cartesian,3" : "Cartesian,2", {});
}

void projected_axes(const CoordinateSystem& cs, const UnitOfMeasure& unit, std::size_t d,
                    std::vector<std::string>& out) {
  const CoordinateSystem& use = cs.axes.size() == 2 || has_height_axis(cs) ? cs : easting_northing_metre_axes();
  for (std::size_t i = 0; i < 2; ++i) {
    const Axis& a = use.axes[i];
    out.push_back(ordered_axis(d, "(" + a.abbreviation + ")", a.direction, i + 1, unit));
  }
  if (has_height_axis(use)) {
    const Axis& h = use.axes[2];
    out.push_back(ordered_axis(d, "ellipsoidal height (h)", h.direction, 3, h.unit));
  }
}

void usage_and_id(const std::optional<Usage>& usage, const std::optional<Identifier>& id, bool suppress_ids,
                  std::size_t d, std::vector<std::string>& out) {
  if (usage.has_value()) out.push_back(write_usage(*usage, d));
  if (id.has_value() && !suppress_ids) out.push_back(write_id(*id, d));
}

std::string cs(std::size_t d, std::string_view header) { return wkt_node(d, "CS", header, {}); }

std::string base_projected(const ProjectedCrs& p, std::size_t d, bool dialect_2019) {
  return wkt_node(d, "BASEPROJCRS", wkt_quoted(p.name),
                  {write_base_crs(p.base, d + 1, dialect_2019), write_conversion(p.conversion, d + 1, "CONVERSION")});
}

// A projected CRS whose values come in the other order than a PROJCRS stating its axes is read with (a
// northing first from "+axis=neu", where the text's values come east-west first): the CRS derived from
// itself by the axis order reversal, which reads back in its own order.
std::string reversed_projected(const ProjectedCrs& p, std::size_t d, bool dialect_2019, bool suppress_ids) {
  std::vector<std::string> c = {
      base_projected(p, d + 1, dialect_2019),
      wkt_node(d + 1, "DERIVINGCONVERSION", "\"Axis order reversal\"",
               {wkt_node(d + 2, "METHOD", "\"Axis Order Reversal (2D)\"",
                         {wkt_node(d + 3, "ID", "\"EPSG\",9843", {})})}),
      projected_cs(p.coordinate_system, d + 1)};
  projected_axes(p.coordinate_system, projected_linear_unit(p), d + 2, c);
  usage_and_id(p.usage, p.identifier, suppress_ids, d + 1, c);
  return wkt_node(d, "DERIVEDPROJCRS", wkt_quoted(p.name), c);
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

std::string write_base_crs(const GeodeticCrs& base, std::size_t depth, bool dialect_2019) {
  std::vector<std::string> children = {write_datum(base.datum, depth + 1),
                                       write_prime_meridian(base.datum.prime_meridian, depth + 1)};
  // The base's angle unit when it is not the degree (the grad of NTF (Paris)): the unit its latitudes
  // and longitudes are given in.
  const auto& axes = base.coordinate_system.axes;
  if (!axes.empty() && axes.front().unit.kind == UnitKind::Angular && !is_degree(axes.front().unit)) {
    children.push_back(write_unit(axes.front().unit, depth + 1));
  }
  if (base.identifier.has_value()) children.push_back(write_id(*base.identifier, depth + 1));
  return wkt_node(depth, dialect_2019 ? "BASEGEOGCRS" : "BASEGEODCRS", wkt_quoted(base.name), children);
}

OpResult<std::string> write_bound_crs(const BoundCrs& bound, std::size_t d, bool dialect_2019, bool suppress_ids) {
  MERIDRA_TRY(std::string source, write_wkt2(*bound.source, d + 2, dialect_2019, suppress_ids));
  MERIDRA_TRY(std::string target, write_wkt2(*bound.target, d + 2, dialect_2019, suppress_ids));
  std::vector<std::string> children;
  if (!bound.transformation.has_value()) {
    children.push_back(wkt_node(d + 2, "METHOD", "\"Position Vector transformation (geog2D domain)\"", {}));
  } else {
    const Towgs84& t = *bound.transformation;
    const bool seven = t.kind == Towgs84::Kind::SevenParameter || !(t.rx == 0) || !(t.ry == 0) || !(t.rz == 0) ||
                       !(t.ds == 0);
    children.push_back(wkt_node(d + 2, "METHOD",
                                seven ? "\"Position Vector transformation (geog2D domain)\""
                                      : "\"Geocentric translations (geog2D domain)\"",
                                {}));
    children.push_back(write_plain_parameter("X-axis translation", t.tx, d + 2));
    children.push_back(write_plain_parameter("Y-axis translation", t.ty, d + 2));
    children.push_back(write_plain_parameter("Z-axis translation", t.tz, d + 2));
    if (seven) {
      children.push_back(write_plain_parameter("X-axis rotation", t.rx, d + 2));
      children.push_back(write_plain_parameter("Y-axis rotation", t.ry, d + 2));
      children.push_back(write_plain_parameter("Z-axis rotation", t.rz, d + 2));
      children.push_back(write_plain_parameter("Scale difference", 1 + t.ds * 1e-6, d + 2));
    }
  }
  return wkt_indent(d) + "BOUNDCRS[\n" + wkt_indent(d + 1) + "SOURCECRS[\n" + source + "],\n" + wkt_indent(d + 1) +
         "TARGETCRS[\n" + target + "],\n" +
         wkt_node(d + 1, "ABRIDGEDTRANSFORMATION", "\"Transformation\"", children) + "]";
}

OpResult<std::string> write_wkt2(const Crs& crs, std::size_t d, bool dialect_2019, bool suppress_ids) {
  MERIDRA_TRY(std::optional<BoundCrs> shifted, bound_to_wgs84(crs));
  if (shifted.has_value()) return write_bound_crs(*shifted, d, dialect_2019, suppress_ids);

  std::vector<std::string> c;
  switch (crs.kind()) {
    case CrsKind::Geographic: {
      const GeodeticCrs& g = *crs.as_geodetic();
      const bool three_d = g.coordinate_system.kind == CoordinateSystemKind::Ellipsoidal3D;
      c.push_back(write_datum(g.datum, d + 1));
      c.push_back(write_prime_meridian(g.datum.prime_meridian, d + 1));
      c.push_back(cs(d + 1, three_d ? "ellipsoidal,3" : "ellipsoidal,2"));
      geographic_axes(g.coordinate_system, three_d, d + 2, c);
      usage_and_id(g.usage, g.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, dialect_2019 ? "GEOGCRS" : "GEODCRS", wkt_quoted(g.name), c);
    }
    case CrsKind::Geocentric: {
      const GeodeticCrs& g = *crs.as_geodetic();
      c.push_back(write_datum(g.datum, d + 1));
      c.push_back(write_prime_meridian(g.datum.prime_meridian, d + 1));
      c.push_back(cs(d + 1, "Cartesian,3"));
      const char* names[] = {"\"(X)\",geocentricX", "\"(Y)\",geocentricY", "\"(Z)\",geocentricZ"};
      const auto& axes = g.coordinate_system.axes;
      for (std::size_t i = 0; i < 3; ++i) {
        const UnitOfMeasure unit = i < axes.size() ? axes[i].unit : unit_metre();
        c.push_back(axis(d + 2, names[i], {order(d + 3, i + 1), write_unit(unit, d + 3)}));
      }
      usage_and_id(g.usage, g.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, "GEODCRS", wkt_quoted(g.name), c);
    }
    case CrsKind::Projected: {
      const ProjectedCrs& p = *crs.as_projected();
      if (map_axes_read_reversed(p.conversion, p.coordinate_system)) {
        return reversed_projected(p, d, dialect_2019, suppress_ids);
      }
      c.push_back(write_base_crs(p.base, d + 1, dialect_2019));
      c.push_back(write_conversion(p.conversion, d + 1, "CONVERSION"));
      c.push_back(projected_cs(p.coordinate_system, d + 1));
      projected_axes(p.coordinate_system, projected_linear_unit(p), d + 2, c);
      usage_and_id(p.usage, p.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, "PROJCRS", wkt_quoted(p.name), c);
    }
    case CrsKind::DerivedProjected: {
      const DerivedProjectedCrs& p = *crs.as_derived_projected();
      c.push_back(base_projected(p.base, d + 1, dialect_2019));
      c.push_back(write_conversion(p.conversion, d + 1, "DERIVINGCONVERSION"));
      c.push_back(cs(d + 1, "Cartesian,2"));
      projected_axes(p.coordinate_system, unit_metre(), d + 2, c);
      usage_and_id(p.usage, p.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, "DERIVEDPROJCRS", wkt_quoted(p.name), c);
    }
    case CrsKind::Vertical: {
      const VerticalCrs& v = *crs.as_vertical();
      // The datum's own identifier inside it, as a geodetic datum's, whether or not the CRS's is written.
      if (v.datum.ensemble.has_value()) {
        c.push_back(write_ensemble(*v.datum.ensemble, d + 1, true));
      } else if (v.datum.identifier.has_value()) {
        c.push_back(wkt_node(d + 1, "VDATUM", wkt_quoted(v.datum.name), {write_id(*v.datum.identifier, d + 2)}));
      } else {
        c.push_back(wkt_node(d + 1, "VDATUM", wkt_quoted(v.datum.name), {}));
      }
      c.push_back(cs(d + 1, "vertical,1"));
      const Axis* stored = v.coordinate_system.axes.empty() ? nullptr : &v.coordinate_system.axes.front();
      const bool depth_axis = stored != nullptr && stored->direction == AxisDirection::Down;
      const UnitOfMeasure unit =
          stored != nullptr && stored->unit.kind == UnitKind::Linear ? stored->unit : unit_metre();
      c.push_back(axis(d + 2, depth_axis ? "\"depth (D)\",down" : "\"gravity-related height (H)\",up",
                       {write_unit(unit, d + 3)}));
      usage_and_id(v.usage, v.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, "VERTCRS", wkt_quoted(v.name), c);
    }
    case CrsKind::Compound: {
      const CompoundCrs& k = *crs.as_compound();
      const bool inner_suppress = suppress_ids || k.identifier.has_value();
      for (const Crs& component : k.components) {
        MERIDRA_TRY(std::string text, write_wkt2(component, d + 1, dialect_2019, inner_suppress));
        c.push_back(std::move(text));
      }
      usage_and_id(k.usage, k.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, "COMPOUNDCRS", wkt_quoted(k.name), c);
    }
    case CrsKind::Bound:
      return write_bound_crs(*crs.as_bound(), d, dialect_2019, suppress_ids);
    case CrsKind::Temporal: {
      const TemporalCrs& t = *crs.as_temporal();
      c.push_back(wkt_node(d + 1, "TDATUM", wkt_quoted(t.datum_name),
                           {wkt_node(d + 2, "TIMEORIGIN", wkt_quoted(t.origin), {})}));
      c.push_back(cs(d + 1, std::string(temporal_cs_word(t.cs_kind)) + ",1"));
      c.push_back(axis(d + 2, axis_header("time (T)", t.direction), {}));
      // The unit's size as read; a unit read without one is written without one.
      std::string unit = wkt_quoted(t.unit_name);
      if (t.unit_factor.has_value()) unit += "," + wkt_number_text(*t.unit_factor);
      c.push_back(wkt_node(d + 1, "TIMEUNIT", unit, {}));
      usage_and_id(std::nullopt, t.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, "TIMECRS", wkt_quoted(t.name), c);
    }
    case CrsKind::Engineering: {
      const EngineeringCrs& e = *crs.as_engineering();
      c.push_back(wkt_node(d + 1, "EDATUM", wkt_quoted(e.datum_name), {}));
      c.push_back(cs(d + 1, "Cartesian,2"));
      c.push_back(axis(d + 2, "\"E\",east", {}));
      c.push_back(axis(d + 2, "\"N\",north", {}));
      usage_and_id(std::nullopt, e.identifier, suppress_ids, d + 1, c);
      return wkt_node(d, "ENGCRS", wkt_quoted(e.name), c);
    }
  }
  return std::string();
}

}  // namespace meridra::crs
