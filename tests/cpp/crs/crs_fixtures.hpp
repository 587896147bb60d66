// Small CRS values built by hand for the model tests, independent of any reader.
#pragma once

#include <initializer_list>
#include <string>

#include "crs/crs.hpp"

namespace meridra::crs::testing {

// Whether the CRS is one of the kinds or holds one, as a compound CRS's component or a bound CRS's source.
inline bool holds_kind(const Crs& crs, std::initializer_list<CrsKind> kinds) {
  for (CrsKind kind : kinds) {
    if (crs.kind() == kind) return true;
  }
  switch (crs.kind()) {
    case CrsKind::Bound:
      return holds_kind(*crs.as_bound()->source, kinds);
    case CrsKind::Compound:
      for (const Crs& component : crs.as_compound()->components) {
        if (holds_kind(component, kinds)) return true;
      }
      return false;
    default:
      return false;
  }
}

// Whether the CRS holds a part WKT1 has no element for (a temporal or derived projected CRS), which the WKT1
// writer refuses. An engineering CRS is WKT1's LOCAL_CS where that can state its axes (holds_kind tells).
inline bool holds_what_wkt1_lacks(const Crs& crs) {
  return holds_kind(crs, {CrsKind::Temporal, CrsKind::DerivedProjected});
}

// An ellipsoid with only the fields the CRS model reads filled in.
inline engine::Ellipsoid figure(double a, double es, double rf, double b) {
  engine::Ellipsoid e;
  e.a = a;
  e.es = es;
  e.rf = rf;
  e.b = b;
  return e;
}

inline GeodeticDatum wgs84_datum() {
  GeodeticDatum d;
  d.ellipsoid = figure(6378137.0, 0.0066943799901413165, 298.257223563, 6356752.314245179);
  d.name = "WGS84";
  d.prime_meridian = PrimeMeridian::greenwich();
  d.ellipsoid_keyword = "WGS84";
  d.datum_keyword = "WGS84";
  d.towgs84 = Towgs84::three(0, 0, 0);
  return d;
}

inline GeodeticDatum airy_datum() {
  GeodeticDatum d;
  d.ellipsoid = figure(6377563.396, 0.0066705397616, 299.3249646, 6356256.909237285);
  d.name = "OSGB36";
  d.prime_meridian = PrimeMeridian::greenwich();
  return d;
}

inline GeodeticCrs geodetic(GeodeticDatum datum, std::string name = "unknown") {
  return GeodeticCrs{std::move(datum), std::move(name), geographic_2d_axes(), std::nullopt, std::nullopt};
}

inline Crs geographic(GeodeticDatum datum = wgs84_datum(), std::string name = "unknown") {
  return Crs::geographic(geodetic(std::move(datum), std::move(name)));
}

inline ProjectedCrs projected_payload(std::string method, GeodeticDatum datum = wgs84_datum()) {
  ProjectedCrs p;
  p.base = geodetic(std::move(datum));
  p.name = method;
  p.conversion.name = "Transverse Mercator";
  p.conversion.method = std::move(method);
  p.coordinate_system = easting_northing_metre_axes();
  return p;
}

inline Crs projected(std::string method, GeodeticDatum datum = wgs84_datum()) {
  return Crs(projected_payload(std::move(method), std::move(datum)));
}

inline Crs derived_projected(std::string deriving_method = "affine") {
  DerivedProjectedCrs d;
  d.base = projected_payload("tmerc");
  d.name = "derived";
  d.conversion.method = std::move(deriving_method);
  d.coordinate_system = easting_northing_metre_axes();
  return Crs(std::move(d));
}

inline Crs vertical(std::string datum_name, std::string name = "height") {
  VerticalCrs v;
  v.name = std::move(name);
  v.datum.name = std::move(datum_name);
  v.coordinate_system = gravity_height_metre_axes();
  return Crs(std::move(v));
}

inline Crs bound(Crs source, std::optional<Towgs84> shift = Towgs84::three(1, 2, 3)) {
  return Crs(BoundCrs{"bound", std::nullopt, shift, std::move(source), geographic()});
}

inline Crs temporal(std::string datum_name, std::string origin = "2000-01-01T00:00:00Z") {
  return Crs(TemporalCrs{"time", std::move(datum_name), std::move(origin), "year", std::nullopt});
}

inline Crs engineering(std::string datum_name) {
  return Crs(EngineeringCrs{"site", std::move(datum_name), std::nullopt});
}

}  // namespace meridra::crs::testing
