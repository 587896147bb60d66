#include "crs/identify.hpp"

#include <gtest/gtest.h>

#include <map>

#include "common/ascii_case.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

using namespace testing;

using DatumTable = std::map<std::string, std::string>;

// Answers datum_code from a fixed table, and the searches for projected and geocentric CRSs from the
// CRSs given to it (every one of them found, whatever the key), counting the calls.
class FakeLookup : public crs::EmptyDatabaseLookup {
 public:
  explicit FakeLookup(DatumTable datums = {}) : datums_(std::move(datums)) {}
  std::optional<std::string> datum_code(const std::string& crs_code) override {
    ++calls;
    auto it = datums_.find(crs_code);
    if (it == datums_.end()) return std::nullopt;
    return it->second;
  }
  std::vector<crs::SharedCrsCandidate> projected_crs_like(const ProjectedKey& key) override {
    ++calls;
    keys.push_back(key);
    std::vector<crs::SharedCrsCandidate> out;
    for (const CrsCandidate& c : found) out.push_back(std::make_shared<const CrsCandidate>(c));
    return out;
  }
  std::vector<CrsCandidate> geocentric_crs_like(const FigureKey&) override {
    ++calls;
    return found;
  }
  std::vector<CrsCandidate> crs_named(CrsKind kind, const std::string& name) override {
    ++calls;
    std::vector<CrsCandidate> out;
    for (const CrsCandidate& c : found) {
      if (crss.at(c.code).kind() == kind && common::equals_ignore_ascii_case(c.name, name)) out.push_back(c);
    }
    return out;
  }
  std::vector<CrsCandidate> geographic_crs_like(const FigureKey&, bool three_d) override {
    ++calls;
    dimensions.push_back(three_d ? 3 : 2);
    return found;
  }
  std::optional<Crs> crs_by_code(const std::string& code) override {
    auto it = crss.find(code);
    if (it == crss.end()) return std::nullopt;
    return it->second;
  }
  // Adds a database CRS under its code.
  void add(Crs crs, CrsCandidate c) {
    crss.emplace(c.code, std::move(crs));
    found.push_back(std::move(c));
  }
  int calls = 0;
  std::vector<ProjectedKey> keys;
  std::vector<int> dimensions;
  std::vector<CrsCandidate> found;
  std::map<std::string, Crs> crss;

 private:
  DatumTable datums_;
};

using Candidates = std::vector<IdentifyCandidate>;

GeodeticDatum with_axis(double a) {
  GeodeticDatum d = wgs84_datum();
  d.ellipsoid.a = a;
  return d;
}

TEST(IdentifyCrs, StampedIdentifierIsTrusted) {
  FakeLookup lookup({{"4326", "6326"}, {"27700", "6277"}});
  Crs wgs84 = geographic(wgs84_datum(), "WGS 84").with_identifier({"EPSG", "4326"});
  lookup.crss.emplace("4326", wgs84);
  EXPECT_EQ(identify_crs(wgs84, lookup),
            (Candidates{{"WGS 84", "4326", "EPSG", 100}, {"WGS 84", "6326", "EPSG", 95}}));
  // A stamped CRS is not searched for.
  EXPECT_EQ(lookup.calls, 1);

  Crs bng = projected("tmerc", airy_datum()).with_identifier({"EPSG", "27700"});
  lookup.crss.emplace("27700", bng);
  EXPECT_EQ(identify_crs(bng, lookup), (Candidates{{"tmerc", "27700", "EPSG", 100},
                                                   {"tmerc", "6277", "EPSG", 95}}));

  // A code the database does not hold is no code the CRS could be looked up by again: the CRS is searched
  // for by its definition, which finds nothing here.
  FakeLookup empty;
  Crs unknown_code = geographic(airy_datum(), "x").with_identifier({"EPSG", "999999"});
  EXPECT_FALSE(stamp_holds(unknown_code, empty));
  EXPECT_EQ(identify_crs(unknown_code, empty), Candidates{});
}

Crs text(const std::string& proj) { return parse_proj_string(proj + " +type=crs").value(); }

CrsCandidate record(std::string code, std::string name, std::string datum, double area = 1, bool deprecated = false,
                    std::string first_axis = "east") {
  return CrsCandidate{std::move(code), std::move(name), std::move(datum), deprecated, area, std::move(first_axis)};
}

// A geographic CRS is found by its whole definition like the other geodetic kinds: the semi-major axis
// alone made any CRS on 6378137 m WGS 84 (70), GRS 1980's too, and a datum the text named as NAD83 as well.
TEST(IdentifyCrs, GeographicCrsIsMatchedByItsDefinition) {
  const Crs grs80 = text("+proj=longlat +ellps=GRS80");
  {
    // Several datums on the figure: the one of the widest area, a guess below 70.
    FakeLookup lookup;
    lookup.add(grs80, record("4258", "ETRS89", "6258", 100));
    lookup.add(grs80, record("4619", "SWEREF99", "6619", 10));
    EXPECT_EQ(identify_crs(grs80, lookup), (Candidates{{"ETRS89", "4258", "EPSG", 60}}));
    // The 2D CRSs of the figure are asked twice: for the key, and for the one datum of the figure.
    EXPECT_EQ(lookup.dimensions, (std::vector<int>{2, 2}));
    // Its name settles it.
    Crs named = grs80;
    std::get<0>(named.payload()).name = "SWEREF99";
    EXPECT_EQ(identify_crs(named, lookup), (Candidates{{"SWEREF99", "4619", "EPSG", 90}}));
  }
  {
    // One datum on the figure: 80. A three-dimensional CRS searches the 3D CRSs.
    FakeLookup lookup;
    const Crs airy3d = text("+proj=longlat +ellps=airy +vunits=m");
    lookup.add(airy3d, record("4277", "OSGB 1936", "6277"));
    EXPECT_EQ(identify_crs(airy3d, lookup), (Candidates{{"OSGB 1936", "4277", "EPSG", 80}}));
    EXPECT_EQ(lookup.dimensions, (std::vector<int>{3, 2}));
  }
  {
    // The datum a keyword names (NAD83 is EPSG datum 6269) comes first and scores 80, though another datum's
    // CRS has the wider area.
    FakeLookup lookup;
    const Crs nad83 = text("+proj=longlat +datum=NAD83");
    lookup.add(grs80, record("8988", "ITRF88", "1027", 1000));
    lookup.add(nad83, record("4269", "NAD83", "6269", 100));
    EXPECT_EQ(identify_crs(nad83, lookup), (Candidates{{"NAD83", "4269", "EPSG", 80}}));
  }
  {
    // Another unit, another axis order or another prime meridian is another CRS.
    FakeLookup lookup;
    lookup.add(text("+proj=longlat +ellps=GRS80 +pm=paris"), record("1", "meridian", "D1"));
    lookup.add(text("+proj=longlat +ellps=GRS80 +vunits=ft"), record("2", "feet", "D2"));
    Crs grads = grs80;
    for (Axis& a : std::get<0>(grads.payload()).coordinate_system.axes) {
      a.unit = UnitOfMeasure{"grad", 0.015707963267948967, UnitKind::Angular};
    }
    lookup.add(grads, record("3", "grads", "D3"));
    Crs lon_first = grs80;
    std::swap(std::get<0>(lon_first.payload()).coordinate_system.axes[0],
              std::get<0>(lon_first.payload()).coordinate_system.axes[1]);
    lookup.add(lon_first, record("4", "longitude first", "D4"));
    EXPECT_EQ(identify_crs(grs80, lookup), Candidates{});
  }
}

// A vertical or compound CRS without its code is the database CRS of its name that is the same CRS: the
// datum by its name and the axis by its direction and unit, a compound CRS component by component.
TEST(IdentifyCrs, VerticalAndCompoundCrsAreFoundByNameAndDefinition) {
  const UnitOfMeasure foot{"foot", 0.3048, UnitKind::Linear};
  auto height = [](std::string name, std::string datum, CoordinateSystem cs) {
    return Crs(VerticalCrs{std::move(name), VerticalDatum{std::move(datum), std::nullopt, std::nullopt}, std::move(cs),
                           std::nullopt, std::nullopt});
  };
  const Crs msl = height("MSL height", "Mean Sea Level", gravity_height_metre_axes());
  FakeLookup lookup;
  lookup.add(height("MSL height", "Mean Sea Level", gravity_height_axis_list(foot)), record("1", "MSL height", "-"));
  lookup.add(height("MSL height", "Mean Sea Level", depth_axis_list(unit_metre())), record("2", "MSL height", "-"));
  lookup.add(height("MSL height", "Other", gravity_height_metre_axes()), record("3", "MSL height", "-"));
  EXPECT_EQ(identify_crs(msl, lookup), Candidates{});
  lookup.add(msl, record("5714", "MSL height", "-", 1, true));
  lookup.add(msl, record("5715", "MSL height", "-"));
  // The current one before the deprecated one.
  EXPECT_EQ(identify_crs(msl, lookup), (Candidates{{"MSL height", "5715", "EPSG", 90}}));
  // Case aside, the name is the name.
  Crs lower = msl;
  std::get<VerticalCrs>(lower.payload()).name = "msl HEIGHT";
  EXPECT_EQ(identify_crs(lower, lookup), (Candidates{{"MSL height", "5715", "EPSG", 90}}));

  const Crs compound(CompoundCrs{"WGS 84 + MSL height", {geographic(), msl}, std::nullopt, std::nullopt});
  lookup.add(Crs(CompoundCrs{"WGS 84 + MSL height", {geographic(airy_datum()), msl}, std::nullopt, std::nullopt}),
             record("7", "WGS 84 + MSL height", "-"));
  EXPECT_EQ(identify_crs(compound, lookup), Candidates{});
  lookup.add(compound, record("9705", "WGS 84 + MSL height", "-"));
  EXPECT_EQ(identify_crs(compound, lookup), (Candidates{{"WGS 84 + MSL height", "9705", "EPSG", 90}}));
}

TEST(IdentifyCrs, KindsWithoutASearchFindNothing) {
  struct Case {
    const char* what;
    Crs crs;
    bool searched;
  };
  const Case cases[] = {
      {"derived projected", derived_projected(), false},
      {"lower-case authority is not trusted", geographic().with_identifier({"epsg", "4326"}), true},
      {"other authority", geographic(airy_datum()).with_identifier({"IGNF", "X"}), true},
      {"bound follows its source", bound(geographic(airy_datum())), true},
      {"vertical", vertical("NAVD88"), true},
      {"compound", Crs(CompoundCrs{"c", {geographic()}, {}, {}}), true},
      {"temporal", temporal("t"), false},
      {"engineering", engineering("e"), false},
  };
  for (const Case& c : cases) {
    FakeLookup lookup;
    EXPECT_EQ(identify_crs(c.crs, lookup), Candidates{}) << c.what;
    EXPECT_EQ(lookup.calls, c.searched ? 1 : 0) << c.what;
  }
}

Crs utm_text(const std::string& t) { return text("+proj=utm " + t); }

// A projected CRS known by its definition is the database CRS that is the same CRS, ranked by name,
// currency, axis order, area and code; a database CRS of the same key that differs in another parameter is
// passed over. The UTM zone 31 (central meridian 3 E) keys as a Transverse Mercator at 500 km east.
TEST(IdentifyCrs, ProjectedCrsIsMatchedWithTheSameDatabaseCrs) {
  const Crs zone = utm_text("+zone=31 +ellps=GRS80");
  const Crs tm = parse_proj_string("+proj=tmerc +lon_0=3 +k=0.9996 +x_0=500000 +ellps=GRS80 +type=crs").value();
  const Crs other_scale =
      parse_proj_string("+proj=tmerc +lon_0=3 +k=0.9999 +x_0=500000 +ellps=GRS80 +type=crs").value();
  {
    FakeLookup lookup;
    lookup.add(other_scale, record("1", "scale differs", "D1", 1000));
    lookup.add(tm, record("3043", "ETRS89 / UTM zone 31N (N-E)", "6258", 100, false, "north"));
    lookup.add(zone, record("10731", "ETRS89-DEU / UTM zone 31N", "1353", 10));
    lookup.add(zone, record("25831", "ETRS89 / UTM zone 31N", "6258", 100));
    lookup.add(zone, record("2063", "old", "6258", 100, true));
    // Several datums fit: the current, east-first CRS of the widest area, a guess at 60.
    EXPECT_EQ(identify_crs(zone, lookup), (Candidates{{"ETRS89 / UTM zone 31N", "25831", "EPSG", 60}}));
    ASSERT_EQ(lookup.keys.size(), 1u);
    EXPECT_EQ(lookup.keys[0].false_easting, 500000);
    EXPECT_EQ(lookup.keys[0].false_northing, 0);
    EXPECT_DOUBLE_EQ(lookup.keys[0].longitude, 3);
    EXPECT_EQ(lookup.keys[0].figure.a, 6378137);
    // The same name wins whatever else: 90.
    Crs named = tm;
    std::get<ProjectedCrs>(named.payload()).name = "etrs89-deu / utm zone 31n";
    EXPECT_EQ(identify_crs(named, lookup), (Candidates{{"ETRS89-DEU / UTM zone 31N", "10731", "EPSG", 90}}));
  }
  {
    // One datum among the CRSs of the key: 80. A south zone keys 10000 km north.
    FakeLookup lookup;
    const Crs south = utm_text("+zone=32 +south +datum=WGS84");
    lookup.add(south, record("32732", "WGS 84 / UTM zone 32S", "6326"));
    EXPECT_EQ(identify_crs(south, lookup), (Candidates{{"WGS 84 / UTM zone 32S", "32732", "EPSG", 80}}));
    EXPECT_EQ(lookup.keys[0].false_northing, 10000000);
    EXPECT_DOUBLE_EQ(lookup.keys[0].longitude, 9);
  }
  {
    // Feet against metres, another scale: not the same CRS.
    FakeLookup lookup;
    lookup.add(utm_text("+zone=31 +ellps=GRS80 +units=us-ft"), record("1", "feet", "D"));
    lookup.add(other_scale, record("2", "scale", "D"));
    EXPECT_EQ(identify_crs(zone, lookup), Candidates{});
  }
}

// A datum shift stated by the text counts against another shift only: the database states none for most
// datums. The geocentric CRS of the datum the text names ("+datum=WGS84") scores 80 among several.
TEST(IdentifyCrs, GeocentricCrsAndDatumShifts) {
  auto geocentric_text = [](const std::string& datum) {
    return parse_proj_string("+proj=geocent " + datum + " +type=crs").value();
  };
  FakeLookup lookup;
  lookup.add(geocentric_text("+ellps=WGS84"), record("7656", "WGS 84 (G730)", "1152", 64800));
  lookup.add(geocentric_text("+datum=WGS84"), record("4978", "WGS 84", "6326", 64800));
  EXPECT_EQ(identify_crs(geocentric_text("+datum=WGS84"), lookup), (Candidates{{"WGS 84", "4978", "EPSG", 80}}));
  EXPECT_EQ(identify_crs(geocentric_text("+ellps=WGS84 +towgs84=0,0,0"), lookup),
            (Candidates{{"WGS 84", "4978", "EPSG", 60}}));
  EXPECT_EQ(identify_crs(geocentric_text("+ellps=WGS84 +towgs84=1,2,3"), lookup),
            (Candidates{{"WGS 84 (G730)", "7656", "EPSG", 60}}));
}

TEST(IdentifyCrs, BoundCrsOwnStampAndDuplicateCodes) {
  FakeLookup lookup(DatumTable{{"4258", "4326"}});
  // The bound CRS's own identifier is trusted.
  Crs b = bound(geographic()).with_identifier({"EPSG", "4258"});
  lookup.crss.emplace("4258", geographic());
  EXPECT_EQ(identify_crs(b, lookup), (Candidates{{"bound", "4258", "EPSG", 100}, {"bound", "4326", "EPSG", 95}}));
  // A stamped code equal to its datum code: the neighbour duplicate is dropped after sorting.
  FakeLookup same(DatumTable{{"4269", "4269"}});
  Crs nad = geographic(wgs84_datum(), "NAD83").with_identifier({"EPSG", "4269"});
  same.crss.emplace("4269", nad);
  EXPECT_EQ(identify_crs(nad, same), (Candidates{{"NAD83", "4269", "EPSG", 100}}));
}

}  // namespace
}  // namespace meridra::crs
