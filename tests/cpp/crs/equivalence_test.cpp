/*
 * Checks which differences between two datums or two CRSs keep them equivalent and which part
 * them, with the expected answer written beside each pair. Cases are built by copying a fixture,
 * changing one thing in the copy and comparing the two in both directions, so a wrong answer
 * points at the one thing changed. The datum test has its own table and loop, while the CRS tests
 * share a case type and one checking function. NaN is kept apart throughout: a value holding it is
 * not equivalent even to itself, so the reflexivity checks run on cases without it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <span>

#include "crs/crs.hpp"
#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

using namespace testing;

// NaN compares unequal to everything, itself included, so a check of the form "difference below
// tolerance" fails on it, while one of the form "not above tolerance" would let it pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The datum is taken by value, so the caller's base stays as it was and can serve each row. The
// change is a plain function pointer, which accepts only lambdas that capture nothing.
GeodeticDatum with(GeodeticDatum d, void (*change)(GeodeticDatum&)) {
  change(d);
  return d;
}

// Pins the tolerances from both sides where it can: a semi-major axis 0.0009 off still matches and
// 0.001 does not, a translation 5e-7 off matches and 2e-6 does not. A shift present on one side
// only parts two datums even when it is the null shift, yet a null shift of three parameters
// equals one of seven zeros.
TEST(GeodeticDatumEquivalence, ThresholdsAndShifts) {
  const GeodeticDatum base = wgs84_datum();
  struct Case {
    const char* what;
    GeodeticDatum other;
    bool expected;
  };
  // Each row differs from base in one respect, except the second, which changes several names at
  // once because none of them may count. Where a row expects false, no other difference may creep
  // in, or the row would pass for the wrong reason.
  const Case cases[] = {
      {"identical", base, true},
      {"names and keywords differ",
       with(base, [](GeodeticDatum& d) { d.name = "x"; d.datum_keyword.reset(); d.ellipsoid_keyword = "GRS80"; }),
       true},
      {"null shift vs none", with(base, [](GeodeticDatum& d) { d.towgs84.reset(); }), false},
      {"translation 5e-7 apart", with(base, [](GeodeticDatum& d) { d.towgs84 = Towgs84::three(5e-7, 0, 0); }), true},
      {"translation 2e-6 apart", with(base, [](GeodeticDatum& d) { d.towgs84 = Towgs84::three(0, 2e-6, 0); }), false},
      {"scale 1e-8 apart",
       with(base, [](GeodeticDatum& d) { d.towgs84 = Towgs84::seven(0, 0, 0, 0, 0, 0, 1e-8); }), false},
      {"zero seven-parameter vs null shift",
       with(base, [](GeodeticDatum& d) { d.towgs84 = Towgs84::seven(0, 0, 0, 0, 0, 0, 0); }), true},
      {"semi-major 0.001 apart", with(base, [](GeodeticDatum& d) { d.ellipsoid.a += 0.001; }), false},
      {"semi-major 0.0009 apart", with(base, [](GeodeticDatum& d) { d.ellipsoid.a += 0.0009; }), true},
      {"es 1e-10 apart", with(base, [](GeodeticDatum& d) { d.ellipsoid.es += 1e-10; }), false},
      {"prime meridian moved",
       with(base, [](GeodeticDatum& d) { d.prime_meridian = PrimeMeridian{"paris", 0.04079234433}; }), false},
      {"NaN axis", with(base, [](GeodeticDatum& d) { d.ellipsoid.a = kNaN; }), false},
      {"NaN shift", with(base, [](GeodeticDatum& d) { d.towgs84 = Towgs84::three(kNaN, 0, 0); }), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GeodeticDatum::is_equivalent(base, c.other), c.expected) << c.what;
    // The swapped call catches a comparison that inspects an optional part, such as the shift, on
    // its first argument alone.
    EXPECT_EQ(GeodeticDatum::is_equivalent(c.other, base), c.expected) << c.what << " (swapped)";
  }
  // Both arguments are the same object here, so a shortcut that answers true for equal addresses
  // would fail this check.
  GeodeticDatum nan_datum = with(base, [](GeodeticDatum& d) { d.ellipsoid.a = kNaN; });
  EXPECT_FALSE(GeodeticDatum::is_equivalent(nan_datum, nan_datum));
}

// The counterpart of the datum helper for projected CRSs: it edits a copy of the payload before
// wrapping it, so one payload can feed many rows without carrying edits from one to the next.
Crs changed(ProjectedCrs p, void (*change)(ProjectedCrs&)) {
  change(p);
  return Crs(std::move(p));
}

// Both sides are held by value, so a row stays valid after the temporaries it was built from are
// gone. The text is streamed into a failure message and is the only thing that tells rows apart
// there.
struct EquivalenceCase {
  const char* what;
  Crs a;
  Crs b;
  bool expected;
};

// Each case both ways round: equivalence is symmetric.
void expect_cases(std::span<const EquivalenceCase> cases) {
  for (const EquivalenceCase& c : cases) {
    EXPECT_EQ(Crs::is_equivalent(c.a, c.b), c.expected) << c.what;
    EXPECT_EQ(Crs::is_equivalent(c.b, c.a), c.expected) << c.what << " (swapped)";
  }
}

// Parameters are compared by what they compute rather than by how they are written, so spelling,
// aliases, defaults and unread keys must not matter, while values, units, datum, method and kind
// must.
TEST(CrsEquivalence, ProjectedComparesMethodKindDatumParametersAndUnits) {
  ProjectedCrs zone31 = projected_payload("utm");
  // The list is replaced, not appended to, so the zone is element 0, and the "another zone" row
  // depends on that when it edits by index.
  zone31.conversion.proj_params = {{"zone", "31"}};
  ProjectedCrs tm = projected_payload("tmerc");
  // The order matters to the rows below, which edit by position: 0 is the origin latitude, 1 the
  // central meridian, 2 the scale and 3 the false easting. The meridian 9.5 is chosen so that it
  // can also be written 9d30', as 30 minutes are half a degree.
  tm.conversion.proj_params = {{"lat_0", "0"}, {"lon_0", "9.5"}, {"k", "0.9996"}, {"x_0", "500000"}};
  const Crs utm(zone31);
  const Crs tmerc(tm);
  // Units can be stated by the axes or by the PROJ parameters, and the rows cover both: feet in
  // either place differ from metres, feet by axes equal a to_meter of 0.3048, and an explicit
  // metre equals none given.
  const EquivalenceCase cases[] = {
      {"renamed, axes renamed", utm,
       changed(zone31, [](ProjectedCrs& p) { p.name = "x"; p.coordinate_system.axes[0].name = "X"; }), true},
      {"another zone", utm, changed(zone31, [](ProjectedCrs& p) { p.conversion.proj_params[0].value = "32"; }), false},
      {"southern", utm,
       changed(zone31, [](ProjectedCrs& p) { p.conversion.proj_params.push_back({"south", {}}); }), false},
      {"feet axes", utm,
       changed(zone31, [](ProjectedCrs& p) { p.coordinate_system = easting_northing_axes("foot", 0.3048); }), false},
      {"feet in the PROJ view", utm,
       changed(zone31, [](ProjectedCrs& p) { p.conversion.proj_params.push_back({"units", "ft"}); }), false},
      {"metres said out loud", utm,
       changed(zone31, [](ProjectedCrs& p) { p.conversion.proj_params.push_back({"units", "m"}); }), true},
      {"feet as axes and as factor",
       changed(zone31, [](ProjectedCrs& p) { p.coordinate_system = easting_northing_axes("foot", 0.3048); }),
       changed(zone31, [](ProjectedCrs& p) { p.conversion.proj_params.push_back({"to_meter", "0.3048"}); }), true},
      {"US survey foot against foot",
       changed(zone31, [](ProjectedCrs& p) { p.conversion.proj_params.push_back({"units", "us-ft"}); }),
       changed(zone31, [](ProjectedCrs& p) { p.conversion.proj_params.push_back({"units", "ft"}); }), false},
      {"the same angle in another spelling", tmerc,
       changed(tm, [](ProjectedCrs& p) { p.conversion.proj_params[1].value = "9d30'"; }), true},
      {"k for k_0, absent origin latitude", tmerc,
       changed(tm, [](ProjectedCrs& p) {
         // Two rules meet in one list. The missing lat_0 has to count as the 0 that the other side
         // states, and k_0 with 0.9996 has to be used although a k of 2 follows it; taking the 2
         // would make the sides differ.
         p.conversion.proj_params = {{"lon_0", "9.5"}, {"k_0", "0.9996"}, {"x_0", "500000"}, {"k", "2"}};
       }),
       true},
      {"false easting 1e-5 m apart", tmerc,
       changed(tm, [](ProjectedCrs& p) { p.conversion.proj_params[3].value = "500000.00001"; }), true},
      {"false easting 1 mm apart", tmerc,
       changed(tm, [](ProjectedCrs& p) { p.conversion.proj_params[3].value = "500000.001"; }), false},
      {"origin latitude that is not its default", tmerc,
       changed(tm, [](ProjectedCrs& p) { p.conversion.proj_params[0].value = "1"; }), false},
      {"scale stated as its default", projected("tmerc"),
       changed(projected_payload("tmerc"), [](ProjectedCrs& p) { p.conversion.proj_params = {{"k_0", "1"}}; }), true},
      {"a parameter without a default on one side", projected("merc"),
       changed(projected_payload("merc"), [](ProjectedCrs& p) { p.conversion.proj_params = {{"lat_ts", "10"}}; }),
       false},
      // True scale on the equator is the Mercator's scale 1: the two compute one map.
      {"a parameter without a default stated as what its absence computes", projected("merc"),
       changed(projected_payload("merc"), [](ProjectedCrs& p) { p.conversion.proj_params = {{"lat_ts", "0"}}; }),
       true},
      // The transverse Mercator reads no "lat_ts" and no "lonc", and a key only as written.
      {"parameters the projection does not read", tmerc,
       changed(tm,
               [](ProjectedCrs& p) {
                 // The values are far from those in force, so reading one by mistake would show:
                 // 115 against the central meridian 9.5, and 4 against the origin latitude 0.
                 p.conversion.proj_params.push_back({"lat_ts", "10"});
                 p.conversion.proj_params.push_back({"lonc", "115"});
                 p.conversion.proj_params.push_back({"LAT_0", "4"});
               }),
       true},
      {"text values", tmerc, changed(tm, [](ProjectedCrs& p) { p.conversion.proj_params.push_back({"axis", "wsu"}); }),
       false},
      {"a parameter only the EPSG view holds",
       changed(tm, [](ProjectedCrs& p) { p.conversion.parameters = {ConversionParameter::make("Odd", 1, {})}; }),
       changed(tm, [](ProjectedCrs& p) { p.conversion.parameters = {ConversionParameter::make("Odd", 2, {})}; }),
       false},
      {"NaN", tmerc, changed(tm, [](ProjectedCrs& p) { p.conversion.proj_params[3].value = "nan"; }), false},
      {"method", utm, changed(zone31, [](ProjectedCrs& p) { p.conversion.method = "tmerc"; }), false},
      {"coordinate-system kind", utm,
       changed(zone31, [](ProjectedCrs& p) { p.coordinate_system = geographic_2d_axes(); }), false},
      {"datum", utm, changed(zone31, [](ProjectedCrs& p) { p.base.datum = airy_datum(); }), false},
  };
  expect_cases(cases);
  // The table compared NaN with a number; here the same CRS stands on both sides, and the unusable
  // false easting still prevents a match.
  const Crs nan = changed(tm, [](ProjectedCrs& p) { p.conversion.proj_params[3].value = "nan"; });
  EXPECT_FALSE(Crs::is_equivalent(nan, nan));
  // Different kinds never match, even on a common datum: the last pair shares the WGS 84 datum and
  // differs in being geographic or geocentric.
  EXPECT_FALSE(Crs::is_equivalent(projected("utm"), geographic()));
  EXPECT_FALSE(Crs::is_equivalent(geographic(), Crs::geocentric(geodetic(wgs84_datum()))));
}

// Every kind is equal to itself and to a copy; the kinds without a geodetic datum compare their parts
// instead of matching anything of their kind.
TEST(CrsEquivalence, EveryKindIsReflexiveAndComparesItsParts) {
  // The two compounds differ in name alone and must match, while the two after them keep the name
  // "a" and must not, so neither result can come from comparing names.
  const Crs compound_a(CompoundCrs{"a", {projected("utm"), vertical("NAVD88")}, {}, {}});
  const Crs compound_b(CompoundCrs{"b", {projected("utm"), vertical("NAVD88")}, {}, {}});
  const Crs compound_other_height(CompoundCrs{"a", {projected("utm"), vertical("EGM96")}, {}, {}});
  // Its single component equals the first one of the full compound. A comparison that walked only
  // as far as the shorter list would call the two equal, so the counts have to be compared as
  // well.
  const Crs compound_short(CompoundCrs{"a", {projected("utm")}, {}, {}});

  // The datums are named "member" and "another member", which alone would part the two as NAVD88
  // and EGM96 are parted below. Both are then given one ensemble, and that has to outweigh the
  // datum names.
  VerticalCrs ensemble_height = *vertical("member").as_vertical();
  ensemble_height.datum.ensemble = DatumEnsemble{"ensemble", {}, std::nullopt, 0, 0, 0, std::nullopt, 1};
  VerticalCrs same_ensemble = *vertical("another member").as_vertical();
  same_ensemble.datum.ensemble = ensemble_height.datum.ensemble;

  // The pairs built by two separate fixture calls show that equality rests on content, not on
  // shared storage. Bound CRSs are varied by source, by shift values and by the absence of a
  // shift, each on its own.
  const EquivalenceCase cases[] = {
      {"derived projected vs copy", derived_projected(), derived_projected(), true},
      {"derived projected, other deriving method", derived_projected("affine"), derived_projected("helmert"),
       false},
      {"vertical, same datum, other names", vertical("NAVD88", "a"), vertical("NAVD88", "b"), true},
      {"vertical, other datums", vertical("NAVD88"), vertical("EGM96"), false},
      {"vertical, ensemble stands for the datum", Crs(ensemble_height), Crs(same_ensemble), true},
      {"compound, same components", compound_a, compound_b, true},
      {"compound, other height", compound_a, compound_other_height, false},
      {"compound, fewer components", compound_a, compound_short, false},
      {"bound vs copy", bound(geographic()), bound(geographic()), true},
      {"bound, other source", bound(geographic()), bound(geographic(airy_datum())), false},
      {"bound, other shift", bound(geographic()), bound(geographic(), Towgs84::three(4, 5, 6)), false},
      {"bound, shift vs none", bound(geographic()), bound(geographic(), std::nullopt), false},
      {"temporal, same datum", temporal("Gregorian"), temporal("Gregorian"), true},
      {"temporal, other datum", temporal("Gregorian"), temporal("Julian"), false},
      {"temporal, other origin", temporal("Gregorian"), temporal("Gregorian", "1970-01-01"), false},
      {"engineering, same datum", engineering("site A"), engineering("site A"), true},
      {"engineering, other datum", engineering("site A"), engineering("site B"), false},
  };
  expect_cases(cases);
  // Here one object is compared with itself, including in rows whose two sides differ, so each
  // left side is checked whatever the row expects.
  for (const EquivalenceCase& c : cases) EXPECT_TRUE(Crs::is_equivalent(c.a, c.a)) << c.what << " (reflexive)";
}

// The axes of every kind that has them: their order, directions, unit sizes and count place the values; their
// names and the names of their units do not.
TEST(CrsEquivalence, AxesOfEveryKindAreCompared) {
  // A grad is 1/400 of a circle, pi/200 or about 0.015708 radians, against pi/180 or about
  // 0.017453 for a degree, so the same number on an axis means another angle.
  const UnitOfMeasure grad{"grad", engine::kPi / 200, UnitKind::Angular};
  // 1200/3937 is about 0.3048006 metres, roughly two parts in a million longer than the foot of
  // 0.3048.
  const UnitOfMeasure us_foot{"US survey foot", 1200.0 / 3937, UnitKind::Linear};
  // std::function is needed instead of a function pointer because the change to grads captures the
  // unit from the enclosing test.
  const auto geographic_with = [](const std::function<void(CoordinateSystem&)>& change) {
    GeodeticCrs g = geodetic(wgs84_datum());
    change(g.coordinate_system);
    return Crs::geographic(std::move(g));
  };
  // The payload is edited in place on a local copy. std::get throws if the CRS holds another kind,
  // so a changed fixture would stop the test rather than compare the wrong thing.
  const auto vertical_with = [](CoordinateSystem cs) {
    Crs v = vertical("NAVD88");
    std::get<VerticalCrs>(v.payload()).coordinate_system = std::move(cs);
    return v;
  };
  const auto projected_with = [](CoordinateSystem cs) {
    ProjectedCrs p = projected_payload("tmerc");
    p.coordinate_system = std::move(cs);
    return Crs(std::move(p));
  };
  // Takes the deriving parameter and the axes separately, so one row can vary the number under
  // equal axes and another the axes under an equal number.
  const auto derived_with = [](double a0, CoordinateSystem cs) {
    Crs d = derived_projected();
    DerivedProjectedCrs& p = std::get<DerivedProjectedCrs>(d.payload());
    p.conversion.parameters = {ConversionParameter::make("A0", a0, unit_metre())};
    p.coordinate_system = std::move(cs);
    return d;
  };
  // The type of the coordinate system is stored beside the axes, not in them, so it has its own
  // argument; the affine row keeps the axes and changes that alone.
  const auto engineering_with = [](CoordinateSystem cs, std::string type = "Cartesian") {
    Crs e = engineering("site");
    std::get<EngineeringCrs>(e.payload()).coordinate_system = std::move(cs);
    std::get<EngineeringCrs>(e.payload()).cs_type = std::move(type);
    return e;
  };
  const Crs lon_lat = geographic_with([](CoordinateSystem& cs) { std::swap(cs.axes[0], cs.axes[1]); });
  const Crs in_grads = geographic_with([&](CoordinateSystem& cs) {
    for (Axis& a : cs.axes) a.unit = grad;
  });
  // The factor is off by a relative 1e-14, some 45 times the spacing of doubles near 1. An exact
  // comparison of factors would therefore fail this case, which has to match.
  const Crs renamed = geographic_with([](CoordinateSystem& cs) {
    cs.axes[0].name = "Breite";
    cs.axes[0].unit.name = "deg";
    cs.axes[1].unit.factor *= 1 + 1e-14;
  });
  const Crs three_d = geographic_with([](CoordinateSystem& cs) { cs = geographic_3d_axes(); });
  // Compared with the three-dimensional CRS in metres, not with the flat one, so the unit of the
  // third axis is the only difference.
  const Crs heights_in_feet = geographic_with([](CoordinateSystem& cs) {
    cs = geographic_3d_axes();
    cs.axes[2].unit = UnitOfMeasure{"foot", 0.3048, UnitKind::Linear};
  });
  const Crs heights = vertical_with(gravity_height_metre_axes());
  const CoordinateSystem with_height = with_ellipsoidal_height(easting_northing_metre_axes(), unit_metre());
  // Compound and bound rows check that axes are compared through nesting: a longitude-first CRS or
  // a depth inside a compound counts, and so does a bound CRS's source. The engineering rows
  // change order, direction, unit, count and type one at a time.
  const EquivalenceCase cases[] = {
      {"geographic, longitude first", geographic(), lon_lat, false},
      {"geographic, in grads", geographic(), in_grads, false},
      {"geographic, axes and units renamed, a unit's last bits", geographic(), renamed, true},
      {"geographic, 2D against 3D", geographic(), three_d, false},
      {"geographic, heights in feet", three_d, heights_in_feet, false},
      {"geocentric against itself", Crs::geocentric(geodetic(wgs84_datum())),
       Crs::geocentric(geodetic(wgs84_datum())), true},
      {"vertical, in US survey feet", heights, vertical_with(gravity_height_axis_list(us_foot)), false},
      {"vertical, depth", heights, vertical_with(depth_axis_list(unit_metre())), false},
      {"projected, ellipsoidal heights in feet", projected_with(with_height),
       projected_with(with_ellipsoidal_height(easting_northing_metre_axes(), us_foot)), false},
      {"compound through a longitude-first CRS", Crs(CompoundCrs{"c", {geographic(), heights}, {}, {}}),
       Crs(CompoundCrs{"c", {lon_lat, heights}, {}, {}}), false},
      {"compound through a depth", Crs(CompoundCrs{"c", {geographic(), heights}, {}, {}}),
       Crs(CompoundCrs{"c", {geographic(), vertical_with(depth_axis_list(unit_metre()))}, {}, {}}), false},
      {"bound, source longitude first", bound(geographic()), bound(lon_lat), false},
      // The target is where the shift leads; the bound CRS's values are its source's.
      {"bound, target longitude first", bound(geographic()),
       Crs(BoundCrs{"bound", std::nullopt, Towgs84::three(1, 2, 3), geographic(), lon_lat}), true},
      {"derived projected, other deriving parameter", derived_with(1, easting_northing_metre_axes()),
       derived_with(2, easting_northing_metre_axes()), false},
      {"derived projected, other axes", derived_with(1, easting_northing_metre_axes()),
       derived_with(1, easting_northing_axes("foot", 0.3048)), false},
      {"temporal, days against years", temporal("Gregorian"),
       Crs(TemporalCrs{"time", "Gregorian", "2000-01-01T00:00:00Z", "day", std::nullopt}), false},
      {"engineering, in feet", engineering("site"), engineering_with(easting_northing_axes("foot", 0.3048)), false},
      {"engineering, counted west and south", engineering("site"),
       engineering_with(planar_axes(AxisDirection::West, AxisDirection::South, unit_metre())), false},
      {"engineering, north first", engineering("site"),
       engineering_with(planar_axes(AxisDirection::North, AxisDirection::East, unit_metre())), false},
      {"engineering, three axes", engineering("site"),
       engineering_with(with_ellipsoidal_height(easting_northing_metre_axes(), unit_metre())), false},
      {"engineering, an affine system", engineering("site"),
       engineering_with(easting_northing_metre_axes(), "affine"), false},
      {"engineering, axes renamed", engineering("site"), engineering_with(planar_axes(
           AxisDirection::East, AxisDirection::North, UnitOfMeasure{"meter", 1, UnitKind::Linear})), true},
  };
  expect_cases(cases);
}

}  // namespace
}  // namespace meridra::crs
