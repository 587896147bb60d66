// Reader and writers against each other: every text a writer produces reads back into a CRS that the
// same writer prints identically, and keeps the meaning of the CRS it came from.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs/wkt/wkt_writer_elements.hpp"
#include "../crs_fixtures.hpp"

namespace meridra::crs {
namespace {

const char* const kSources[] = {
    "+proj=longlat +datum=WGS84 +no_defs +type=crs",
    "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs",
    "+proj=utm +zone=32 +datum=WGS84",
    "+proj=utm +zone=33 +south +ellps=GRS80",
    "+proj=utm +zone=33 +south +ellps=intl +units=us-ft",
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy +towgs84=446.448,"
    "-125.157,542.06,0.15,0.247,0.842,-20.489",
    "+proj=longlat +ellps=GRS80 +towgs84=1,2,3",
    "+proj=longlat +ellps=GRS80 +pm=paris",
    "+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +pm=ferro",
    "+proj=tmerc +lon_0=9 +x_0=100 +to_meter=0.3048 +ellps=GRS80",
    "+proj=merc +lon_0=10 +k=1 +x_0=0 +y_0=0 +R=6371000",
    "+proj=longlat +a=6378206.4 +rf=294.978698213898",
    "GEOGCRS[\"lonlat\",DATUM[\"d\",ELLIPSOID[\"s\",6378137,300]],CS[ellipsoidal,2],"
    "AXIS[\"lon\",east],AXIS[\"lat\",north],ANGLEUNIT[\"grad\",0.015707963267948967]]",
    "GEOGCRS[\"3d\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],"
    "CS[ellipsoidal,3],USAGE[SCOPE[\"s\"],AREA[\"a \"\"quoted\"\"\"],BBOX[-90,-180,90,180]],ID[\"EPSG\",4979]]",
    "PROJCRS[\"northing first\",BASEGEOGCRS[\"b\",DATUM[\"D\",ELLIPSOID[\"GRS 1980\",6378137,298.257222101]],"
    "ID[\"EPSG\",4019]],CONVERSION[\"c\",METHOD[\"Lambert Conic Conformal (2SP)\"],"
    "PARAMETER[\"Latitude of 1st standard parallel\",49],PARAMETER[\"Latitude of 2nd standard parallel\",44],"
    "PARAMETER[\"Latitude of false origin\",46.5],PARAMETER[\"Longitude of false origin\",3],"
    "PARAMETER[\"Easting at false origin\",700000],PARAMETER[\"Northing at false origin\",6600000]],"
    "CS[Cartesian,2],AXIS[\"y\",north],AXIS[\"x\",east],LENGTHUNIT[\"metre\",1],ID[\"EPSG\",1]]",
    "VERTCRS[\"depth\",VDATUM[\"MSL\"],CS[vertical,1],AXIS[\"d\",down,LENGTHUNIT[\"foot\",0.3048]],ID[\"EPSG\",6]]",
    "VERTCRS[\"ens\",ENSEMBLE[\"e\",MEMBER[\"a\"],MEMBER[\"b\"],ENSEMBLEACCURACY[0.5]]]",
    "TIMECRS[\"t\",TDATUM[\"td\",TIMEORIGIN[\"1970-01-01\"]],TIMEUNIT[\"day\"],ID[\"X\",\"t1\"]]",
    "ENGCRS[\"e\",EDATUM[\"ed\"],ID[\"X\",7]]",
    "ENGCRS[\"site\",EDATUM[\"ed\"],CS[Cartesian,3],AXIS[\"westing (W)\",west],AXIS[\"southing (S)\",south],"
    "AXIS[\"z\",up],LENGTHUNIT[\"US survey foot\",0.304800609601219]]",
    "LOCAL_CS[\"l\",LOCAL_DATUM[\"d\",32767],UNIT[\"foot\",0.3048],AXIS[\"Y\",NORTH],AXIS[\"X\",EAST]]",
    "COMPOUNDCRS[\"c\",GEOGCRS[\"g\",DATUM[\"WGS84\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],ID[\"EPSG\",4326]],"
    "VERTCRS[\"h\",VDATUM[\"v\"],ID[\"EPSG\",5773]],ID[\"EPSG\",9705]]",
    "COMPD_CS[\"c\",VERT_CS[\"h\",VERT_DATUM[\"v\",2005],AUTHORITY[\"EPSG\",\"5773\"]],"
    "TIMECRS[\"t\",TDATUM[\"td\"]]]",
    "BOUNDCRS[SOURCECRS[GEOGCRS[\"s\",DATUM[\"d\",ELLIPSOID[\"Bessel 1841\",6377397.155,299.1528128]]]],"
    "TARGETCRS[GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,"
    "298.257223563]]]],ABRIDGEDTRANSFORMATION[\"t\",METHOD[\"Coordinate Frame rotation\"],"
    "PARAMETER[\"X-axis translation\",1],PARAMETER[\"Z-axis rotation\",0.5],"
    "PARAMETER[\"Scale difference\",1.000001]]]",
    "DERIVEDPROJCRS[\"dp\",BASEPROJCRS[\"bp\",BASEGEOGCRS[\"b\",DATUM[\"World Geodetic System 1984\","
    "ELLIPSOID[\"WGS 84\",6378137,298.257223563]]],CONVERSION[\"c\",METHOD[\"Transverse Mercator\"],"
    "PARAMETER[\"Longitude of natural origin\",3]]],DERIVINGCONVERSION[\"dc\",METHOD[\"Affine\"],"
    "PARAMETER[\"A0\",1]],USAGE[SCOPE[\"s\"],BBOX[1,2,3,4]],ID[\"EPSG\",2]]",
};

engine::OpResult<Crs> read_any(const std::string& text) {
  return text.starts_with("+") ? parse_proj_string(text) : parse_wkt(text);
}

// The CRS as it means coordinates: a bound CRS to WGS 84 stands for its source with the shift.
Crs with_shift_folded(const Crs& crs) {
  const BoundCrs* bound = crs.as_bound();
  if (bound == nullptr) return crs;
  Crs source = *bound->source;
  if (auto* g = std::get_if<0>(&source.payload())) g->datum.towgs84 = bound->transformation;
  if (auto* p = std::get_if<ProjectedCrs>(&source.payload())) p->base.datum.towgs84 = bound->transformation;
  return source;
}

TEST(WktRoundTrip, EveryDialectIsAFixedPoint) {
  for (const char* source : kSources) {
    auto original = read_any(source);
    ASSERT_TRUE(original.ok()) << source;
    for (std::uint8_t version : {0, 1, 2}) {
      auto first = write_wkt(*original, version);
      if (version == 2 && testing::holds_what_wkt1_lacks(*original)) {
        EXPECT_FALSE(first.ok()) << source;
        continue;
      }
      ASSERT_TRUE(first.ok()) << source;
      auto back = parse_wkt(*first);
      ASSERT_TRUE(back.ok()) << int(version) << "\n" << *first;
      auto second = write_wkt(*back, version);
      ASSERT_TRUE(second.ok());
      EXPECT_EQ(*second, *first) << source << " version " << int(version);
    }
  }
}

// Shifts, units, axis order and prime meridians survive WKT2 and WKT1.
TEST(WktRoundTrip, MeaningIsKept) {
  for (const char* source : kSources) {
    auto original = read_any(source);
    ASSERT_TRUE(original.ok()) << source;
    const Crs expected = with_shift_folded(*original);
    for (std::uint8_t version : {0, 2}) {
      auto text = write_wkt(*original, version);
      // WKT1 has no temporal or derived projected CRS of its own: it refuses them.
      if (version == 2 && testing::holds_what_wkt1_lacks(*original)) {
        EXPECT_FALSE(text.ok()) << source;
        continue;
      }
      ASSERT_TRUE(text.ok());
      auto back = parse_wkt(*text);
      ASSERT_TRUE(back.ok()) << *text;
      const Crs got = with_shift_folded(*back);
      EXPECT_TRUE(Crs::is_equivalent(got, expected)) << source << " version " << int(version) << "\n" << *text;
      EXPECT_EQ(got.first_axis_is_east(), expected.first_axis_is_east()) << source;
      for (std::size_t i = 0; i < expected.axis_count(); ++i) {
        auto a = got.axis_at(i);
        auto b = expected.axis_at(i);
        ASSERT_TRUE(a.has_value() && b.has_value()) << source;
        EXPECT_EQ(a->direction, b->direction) << source << " axis " << i;
        EXPECT_NEAR(a->unit_factor, b->unit_factor, 1e-15 * b->unit_factor) << source << " axis " << i;
      }
    }
  }
}

// The axes of a CRS, in their order, units and count, are those of its WKT read back. A PROJ string's
// northing first ("+axis=neu") read back easting first from its PROJCRS, whose values a reader takes
// east-west first whatever order it lists (as the dataset's texts list them): WKT2 writes it as the CRS
// derived from its easting-first self by the axis order reversal, which WKT1 has no element for, so WKT1
// refuses it. The ellipsoidal height of a PROJ string's "+vunits" is a third axis, in WKT1 only in the unit of
// the coordinates beside it.
TEST(WktRoundTrip, AxisOrdersAndHeightsOfEveryText) {
  struct Case {
    const char* source;
    std::vector<std::pair<AxisDirection, double>> axes;
    bool wkt1;
  };
  using D = AxisDirection;
  const double ft = 0.3048;
  const Case cases[] = {
      {"+proj=utm +zone=32 +datum=WGS84 +axis=neu", {{D::North, 1}, {D::East, 1}}, false},
      {"+proj=tmerc +lon_0=9 +ellps=GRS80 +axis=nwu +units=ft", {{D::North, ft}, {D::West, ft}}, false},
      {"+proj=tmerc +lon_0=9 +ellps=GRS80 +axis=swu", {{D::South, 1}, {D::West, 1}}, false},
      {"+proj=tmerc +lon_0=9 +ellps=GRS80 +axis=wsu", {{D::West, 1}, {D::South, 1}}, true},
      {"+proj=tmerc +lon_0=9 +ellps=GRS80 +axis=esu", {{D::East, 1}, {D::South, 1}}, true},
      // The Krovak gives southing, westing itself; westing first is the other order.
      {"+proj=krovak +lat_0=49.5 +lon_0=24.8333333333 +alpha=30.28813972222 +k=0.9999 +ellps=bessel +axis=swu",
       {{D::South, 1}, {D::West, 1}}, true},
      {"+proj=krovak +lat_0=49.5 +lon_0=24.8333333333 +alpha=30.28813972222 +k=0.9999 +ellps=bessel +axis=neu",
       {{D::North, 1}, {D::East, 1}}, false},
      {"+proj=utm +zone=32 +datum=WGS84 +vunits=ft", {{D::East, 1}, {D::North, 1}, {D::Up, ft}}, false},
      {"+proj=utm +zone=32 +datum=WGS84 +units=ft +vunits=ft", {{D::East, ft}, {D::North, ft}, {D::Up, ft}}, true},
      {"+proj=utm +zone=32 +datum=WGS84 +axis=neu +vunits=m", {{D::North, 1}, {D::East, 1}, {D::Up, 1}}, false},
      {"+proj=longlat +datum=WGS84 +vunits=m", {{D::North, kDegToRad}, {D::East, kDegToRad}, {D::Up, 1}}, true},
      {"+proj=longlat +datum=WGS84 +vunits=ft", {{D::North, kDegToRad}, {D::East, kDegToRad}, {D::Up, ft}}, false},
  };
  for (const Case& c : cases) {
    auto crs = parse_proj_string(c.source);
    ASSERT_TRUE(crs.ok()) << c.source;
    ASSERT_EQ(crs->axis_count(), c.axes.size()) << c.source;
    for (std::uint8_t version : {0, 1, 2}) {
      auto text = write_wkt(*crs, version);
      if (version == 2 && !c.wkt1) {
        EXPECT_FALSE(text.ok()) << c.source << "\n" << text.value_or("");
        continue;
      }
      ASSERT_TRUE(text.ok()) << c.source << " version " << int(version);
      auto back = parse_wkt(*text);
      ASSERT_TRUE(back.ok()) << *text;
      EXPECT_TRUE(Crs::is_equivalent(*back, *crs)) << c.source << "\n" << *text;
      ASSERT_EQ(back->axis_count(), c.axes.size()) << c.source << "\n" << *text;
      for (std::size_t i = 0; i < c.axes.size(); ++i) {
        EXPECT_EQ(back->axis_at(i)->direction, c.axes[i].first) << c.source << " version " << int(version);
        EXPECT_NEAR(back->axis_at(i)->unit_factor, c.axes[i].second, 1e-15) << c.source << " axis " << i;
      }
      auto proj = to_proj_string(*back);
      ASSERT_TRUE(proj.ok());
      auto again = parse_proj_string(*proj);
      ASSERT_TRUE(again.ok()) << *proj;
      EXPECT_EQ(again->as_geodetic() != nullptr ? again->as_geodetic()->coordinate_system
                                                : again->as_projected()->coordinate_system,
                back->as_geodetic() != nullptr ? back->as_geodetic()->coordinate_system
                                               : back->as_projected()->coordinate_system)
          << *proj;
    }
  }
}

// A PROJ CRS written as WKT and read back gives a PROJ text of the same meaning.
TEST(WktRoundTrip, ProjStringsSurviveWkt) {
  const std::pair<const char*, const char*> cases[] = {
      {"+proj=longlat +datum=WGS84 +no_defs +type=crs", "+proj=longlat +datum=WGS84 +no_defs +type=crs"},
      {"+proj=utm +zone=32 +datum=WGS84", "+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs +type=crs"},
      {"+proj=longlat +ellps=GRS80 +pm=paris", "+proj=longlat +ellps=GRS80 +pm=paris +no_defs +type=crs"},
      {"+proj=tmerc +lon_0=9 +x_0=100 +units=us-ft +ellps=GRS80",
       "+proj=tmerc +lon_0=9 +x_0=100 +to_meter=0.3048006096012192 +ellps=GRS80 +no_defs +type=crs"},
      // A figure without a built-in name is written as numbers, never as "+ellps=<name>", and its inverse
      // flattening as stated, not as re-derived from the eccentricity (294.9786982139006).
      {"+proj=longlat +a=6378206.4 +rf=294.978698213898",
       "+proj=longlat +a=6378206.4 +rf=294.978698213898 +no_defs +type=crs"},
  };
  for (const auto& [source, expected] : cases) {
    auto crs = parse_proj_string(source);
    ASSERT_TRUE(crs.ok());
    for (std::uint8_t version : {0, 2}) {
      auto text = write_wkt(*crs, version);
      ASSERT_TRUE(text.ok());
      auto back = parse_wkt(*text);
      ASSERT_TRUE(back.ok());
      auto proj = to_proj_string(*back);
      ASSERT_TRUE(proj.ok()) << *text;
      EXPECT_EQ(*proj, expected) << source << " version " << int(version);
    }
  }
}

// The projection parameters of the common methods survive WKT2 and WKT1: the PROJ text written after the
// round trip is the one written before (parameters in the order the conversion lists them). Parameters a
// projection ignores are not stated (the polar stereographic's scale beside its standard parallel, the
// Krovak's cone axis, which it fixes), so the texts here give none. The oblique Mercator's and the Krovak's
// scale are their methods' own parameters, which the projections read as "+k".
TEST(WktRoundTrip, ProjectionParametersOfCommonMethods) {
  const char* const cases[] = {
      "+proj=utm +zone=31 +ellps=GRS80",
      "+proj=utm +zone=19 +south +datum=WGS84",
      "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy",
      "+proj=lcc +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +lat_1=49 +lat_2=44 +ellps=GRS80",
      "+proj=lcc +lat_0=18 +lon_0=-77 +k_0=1 +x_0=250000 +y_0=150000 +ellps=clrk66",
      "+proj=aea +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0 +lat_1=29.5 +lat_2=45.5 +datum=NAD83",
      "+proj=merc +lon_0=0 +x_0=0 +y_0=0 +lat_ts=41 +ellps=WGS84",
      "+proj=stere +lat_0=-90 +lon_0=0 +x_0=0 +y_0=0 +lat_ts=-71 +datum=WGS84",
      "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80",
      "+proj=omerc +lat_0=4 +k=0.99984 +x_0=804671 +y_0=0 +lonc=102.25 +alpha=323.0257905 "
      "+gamma=323.1301023611111 +ellps=evrst69",
      "+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=2600000 +y_0=1200000 +ellps=bessel",
      "+proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +k=0.9999 +x_0=0 +y_0=0 +ellps=bessel",
      "+proj=eqc +lon_0=0 +x_0=0 +y_0=0 +lat_ts=0 +ellps=WGS84",
      "+proj=cea +lon_0=-100 +x_0=0 +y_0=0 +lat_ts=30 +ellps=GRS80",
      "+proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46392052 +y_0=65379.0134283 "
      "+ellps=clrk80",
      "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k_0=0.9999079 +x_0=155000 +y_0=463000 "
      "+ellps=bessel",
  };
  for (const char* source : cases) {
    auto crs = parse_proj_string(source);
    ASSERT_TRUE(crs.ok()) << source;
    auto expected = to_proj_string(*crs);
    ASSERT_TRUE(expected.ok());
    for (std::uint8_t version : {0, 2}) {
      auto text = write_wkt(*crs, version);
      ASSERT_TRUE(text.ok());
      auto back = parse_wkt(*text);
      ASSERT_TRUE(back.ok()) << *text;
      auto proj = to_proj_string(*back);
      ASSERT_TRUE(proj.ok()) << *text;
      EXPECT_EQ(*proj, *expected) << "version " << int(version) << "\n" << *text;
    }
  }
}

// A CRS with a datum shift is written as a BOUNDCRS; its PROJ text carries the shift again.
TEST(WktRoundTrip, BoundCrsBackToProjString) {
  const char* const cases[] = {
      "+proj=longlat +ellps=GRS80 +towgs84=1,2,3 +no_defs +type=crs",
      "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
      "+towgs84=446.448,-125.157,542.06,0.15,0.247,0.842,-20.489 +units=m +no_defs +type=crs",
      "+proj=utm +zone=33 +datum=hermannskogel +units=m +no_defs +type=crs",
  };
  for (const char* source : cases) {
    auto crs = parse_proj_string(source);
    ASSERT_TRUE(crs.ok()) << source;
    auto text = write_wkt(*crs, 0);
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text->starts_with("BOUNDCRS[")) << *text;
    auto back = parse_wkt(*text);
    ASSERT_TRUE(back.ok()) << *text;
    auto proj = to_proj_string(*back);
    ASSERT_TRUE(proj.ok()) << *text;
    EXPECT_EQ(*proj, source);
  }
}

}  // namespace
}  // namespace meridra::crs
