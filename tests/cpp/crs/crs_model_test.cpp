/*
 * Checks the CRS model in memory, without parsing any text: queries that follow bound and derived
 * CRSs to their bases, setters, copying, promotion to three dimensions, axis lists, prime
 * meridians and ensemble member lists. Most tests build a CRS by hand, query or change it, and
 * compare the outcome with the value they started from. The copying tests depend on storage being
 * shared until a change, and asking a non-const CRS for its payload already counts as one. Sharing
 * is therefore measured through const access only.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crs/crs.hpp"
#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

using namespace testing;

TEST(CrsQueries, DatumNameFollowsBoundCrsesToTheGeodeticBase) {
  GeodeticDatum osgb = airy_datum();
  // Two bound layers over a projected CRS, so the query has to repeat its step to the source
  // before it reaches the projected CRS's base and that base's datum.
  Crs nested = bound(bound(projected("tmerc", osgb)));
  EXPECT_EQ(nested.datum_name(), std::optional<std::string>("OSGB36"));
  EXPECT_EQ(derived_projected().datum_name(), std::optional<std::string>("WGS84"));
  EXPECT_EQ(geographic().datum_name(), std::optional<std::string>("WGS84"));
  // The compound CRS here has a geographic component, yet it reports no datum, ellipsoid or
  // geodetic base: these queries do not look into components.
  for (const Crs& c : {vertical("NAVD88"), Crs(CompoundCrs{"c", {geographic()}, {}, {}}), temporal("t"),
                       engineering("e")}) {
    EXPECT_FALSE(c.datum_name().has_value()) << c.name();
    EXPECT_FALSE(c.ellipsoid_info().has_value()) << c.name();
    EXPECT_EQ(c.geodetic_base(), nullptr) << c.name();
  }
}

TEST(CrsQueries, EllipsoidInfoUsesTheKeywordOrUnknown) {
  auto info = bound(projected("utm")).ellipsoid_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "WGS84");
  EXPECT_EQ(info->a, 6378137.0);
  EXPECT_EQ(info->rf, 298.257223563);
  EXPECT_EQ(info->b, 6356752.314245179);

  // The fixture leaves the ellipsoid keyword unset, so the reported name falls back to "unknown"
  // while the figures still come from the datum.
  GeodeticDatum described = airy_datum();
  described.ellipsoid_name = "Airy 1830";  // descriptive names are not keywords
  info = geographic(described).ellipsoid_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "unknown");
  EXPECT_EQ(info->a, 6377563.396);
}

TEST(CrsQueries, AxisAtReadsTheCrsOwnCoordinateSystem) {
  Crs p = projected("utm");
  ASSERT_EQ(p.axis_count(), 2u);
  auto first = p.axis_at(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->name, "Easting");
  EXPECT_EQ(first->abbreviation, "E");
  EXPECT_EQ(first->unit_name, "metre");
  EXPECT_EQ(first->direction, AxisDirection::East);
  EXPECT_EQ(p.axis_at(1)->name, "Northing");
  // An index equal to the axis count gives an empty optional, so callers can probe past the end.
  EXPECT_FALSE(p.axis_at(2).has_value());

  auto lat = geographic().axis_at(0);
  ASSERT_TRUE(lat.has_value());
  EXPECT_EQ(lat->name, "Latitude");
  // Radians per degree, pi / 180.
  EXPECT_EQ(lat->unit_factor, 0.017453292519943295);
  EXPECT_EQ(vertical("v").axis_at(0)->direction, AxisDirection::Up);
  // Unlike the datum queries, axis queries stop at the bound CRS itself: it has no axes of its
  // own, even though its source has two.
  EXPECT_FALSE(bound(geographic()).axis_at(0).has_value());
  EXPECT_EQ(bound(geographic()).axis_count(), 0u);
  EXPECT_FALSE(temporal("t").axis_at(0).has_value());
}

TEST(CrsQueries, FirstAxisIsEast) {
  // A geographic CRS with an empty axis list has no first axis to read, and the table below
  // expects it to count as east first.
  GeodeticCrs no_axes = geodetic(wgs84_datum());
  no_axes.coordinate_system.axes.clear();
  GeodeticCrs lon_first = geodetic(wgs84_datum());
  std::swap(lon_first.coordinate_system.axes[0], lon_first.coordinate_system.axes[1]);
  // A projected CRS given latitude-first axes. It is still expected to answer true, so the answer
  // for this kind does not follow the direction of its first axis.
  ProjectedCrs odd_axes = projected_payload("utm");
  odd_axes.coordinate_system = geographic_2d_axes();

  // Bound CRSs answer as their source does. A compound CRS answers as its horizontal component,
  // and false when it has no components. Geocentric, vertical, temporal and engineering CRSs are
  // false.
  const std::pair<Crs, bool> cases[] = {
      {geographic(), false},
      {Crs::geographic(no_axes), true},
      {Crs::geographic(lon_first), true},
      {Crs(odd_axes), true},
      {derived_projected(), true},
      {Crs(CompoundCrs{"c", {projected("utm"), vertical("v")}, {}, {}}), true},
      {Crs(CompoundCrs{"c", {geographic(), vertical("v")}, {}, {}}), false},
      {Crs(CompoundCrs{"c", {}, {}, {}}), false},
      {bound(projected("utm")), true},
      {bound(geographic()), false},
      {Crs::geocentric(GeodeticCrs{wgs84_datum(), "g", geocentric_axes(), {}, {}}), false},
      {vertical("v"), false},
      {temporal("t"), false},
      {engineering("e"), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].first.first_axis_is_east(), cases[i].second) << "case " << i;
  }
}

TEST(CrsQueries, BaseCrsCopiesTheBase) {
  ProjectedCrs p = projected_payload("utm", airy_datum());
  p.base.name = "OSGB 1936";
  p.base.identifier = Identifier{"EPSG", "4277"};
  // The bound CRS is passed through first, so the result is the base of its projected source and
  // not the source itself. The base's own name and identifier must come along.
  auto base = bound(Crs(p)).base_crs();
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(base->kind(), CrsKind::Geographic);
  EXPECT_EQ(base->name(), "OSGB 1936");
  EXPECT_EQ(base->identifier(), (Identifier{"EPSG", "4277"}));

  // The base of a derived projected CRS is the whole projected CRS with its conversion, one step
  // down, not the geodetic CRS beneath that.
  auto projected_base = derived_projected().base_crs();
  ASSERT_TRUE(projected_base.has_value());
  EXPECT_EQ(projected_base->kind(), CrsKind::Projected);
  EXPECT_EQ(projected_base->as_projected()->conversion.method, "tmerc");
  EXPECT_FALSE(geographic().base_crs().has_value());
}

TEST(CrsChanges, IdentifierAndUsageSetters) {
  Crs v = vertical("NAVD88");
  v.set_identifier({"EPSG", "5703"});
  EXPECT_EQ(v.identifier(), (Identifier{"EPSG", "5703"}));
  // The identifier belongs to the CRS alone; its datum must not pick it up.
  EXPECT_FALSE(v.as_vertical()->datum.identifier.has_value());

  Usage usage{"World", "mapping", -180, -90, 180, 90};
  // The loop variable is a copy, because the elements of a braced list are const and the setters
  // need a CRS they can change.
  for (Crs c : {geographic(), projected("utm"), derived_projected(), vertical("v"),
                Crs(CompoundCrs{"c", {}, {}, {}})}) {
    c.set_usage(usage);
    ASSERT_NE(c.usage(), nullptr);
    EXPECT_EQ(*c.usage(), usage);
    c.set_usage(std::nullopt);
    // usage() answers two questions: a null pointer means the kind has no place for a usage, while
    // a pointer to an empty optional means the place is there but unfilled. Clearing must leave
    // the second state.
    EXPECT_FALSE(c.usage()->has_value());
  }
  for (Crs c : {bound(geographic()), temporal("t"), engineering("e")}) {
    c.set_usage(usage);  // no usage slot: silently ignored
    EXPECT_EQ(c.usage(), nullptr);
    c.set_identifier({"EPSG", "1"});
    EXPECT_EQ(c.identifier()->code, "1");
  }
  Crs stamped = geographic().with_identifier({"EPSG", "4326"});
  EXPECT_EQ(stamped.identifier()->code, "4326");
}

TEST(CrsValue, CopiesOfBoundCrsesAreDeep) {
  Crs original = bound(geographic(wgs84_datum(), "inner"));
  Crs copy = original;
  // The enumerator's value serves as the index of the payload alternative, so CrsKind and the
  // payload's alternatives must keep the same order. The source sits behind a pointer, and copying
  // only that pointer would let this change reach the original.
  std::get<static_cast<std::size_t>(CrsKind::Bound)>(copy.payload()).source->set_identifier({"EPSG", "9"});
  EXPECT_FALSE(original.as_bound()->source->identifier().has_value());
  EXPECT_EQ(copy.as_bound()->source->identifier()->code, "9");
  // Assignment has to replace a payload of another kind, here a geographic one by a bound one.
  Crs assigned = geographic();
  assigned = copy;
  EXPECT_EQ(assigned.as_bound()->source->name(), "inner");

  // A moved-from CRS used again reads as a CRS of default parts, never freed memory.
  Crs moved_to = std::move(copy);
  // Copying from the moved-from CRS must work as well as reading it.
  const Crs again = copy;  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(again.kind(), CrsKind::Geographic);
  EXPECT_EQ(copy.name(), "");  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved_to.datum_name(), std::optional<std::string>("WGS84"));
  // A moved-from CRS can be assigned to and is then a full value again.
  copy = moved_to;
  EXPECT_EQ(copy.as_bound()->source->identifier()->code, "9");
}

// A copy shares the parts, and what comparisons read of them, until one of the two is changed: a search
// hands its CRSs to every candidate it makes, and copying each deeply faulted in fresh pages at every build.
// A change, by any door, is the changed copy's alone.
TEST(CrsValue, CopiesShareUntilOneIsChanged) {
  const Crs original = projected("utm").with_identifier({"EPSG", "32632"});
  // Each entry changes a CRS by a different route: the setters, a reference obtained from the
  // mutable payload, and the free function that hands out the datum for writing.
  const auto changes = std::vector<void (*)(Crs&)>{
      [](Crs& c) { c.set_identifier({"EPSG", "1"}); },
      [](Crs& c) { c.clear_identifier(); },
      [](Crs& c) { c.set_usage(Usage{"World", "mapping", -180, -90, 180, 90}); },
      [](Crs& c) { std::get<ProjectedCrs>(c.payload()).name = "changed"; },
      [](Crs& c) { own_geodetic_datum(c)->name = "changed"; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    Crs copy = original;
    // Without std::as_const this would call the mutable payload(), which separates the copy by
    // itself, and the addresses would differ before any change was made.
    EXPECT_EQ(&std::as_const(copy).payload(), &original.payload());
    EXPECT_EQ(&copy.compared_form(), &original.compared_form());
    changes[i](copy);
    // The original is still alive, so its storage cannot have been reused and a different address
    // proves that the copy has its own.
    EXPECT_NE(&std::as_const(copy).payload(), &original.payload());
    // The form used for comparisons must be separated too, or the changed copy would go on
    // comparing as the original.
    EXPECT_NE(&copy.compared_form(), &original.compared_form());
    EXPECT_EQ(original.identifier()->code, "32632");
    EXPECT_EQ(original.name(), projected("utm").name());
    EXPECT_EQ(original.datum_name(), projected("utm").datum_name());
    EXPECT_FALSE(original.usage()->has_value());
  }
  // A CRS of its own is changed where it stands.
  Crs own = projected("utm");
  // Nothing else shares these parts, so a setter that copied them needlessly would show up as a
  // new address.
  const Crs::Payload* before = &std::as_const(own).payload();
  own.set_identifier({"EPSG", "1"});
  EXPECT_EQ(&std::as_const(own).payload(), before);
}

TEST(PromoteTo3d, AddsEllipsoidalHeight) {
  Crs crs = geographic(wgs84_datum(), "WGS 84").with_identifier({"EPSG", "4326"});
  auto promoted = promote_to_3d(crs);
  ASSERT_TRUE(promoted.ok());
  const GeodeticCrs& g = *promoted->as_geodetic();
  EXPECT_EQ(promoted->kind(), CrsKind::Geographic);
  EXPECT_EQ(g.coordinate_system.kind, CoordinateSystemKind::Ellipsoidal3D);
  ASSERT_EQ(g.coordinate_system.axes.size(), 3u);
  EXPECT_EQ(g.coordinate_system.axes[2].name, "Ellipsoidal height");
  EXPECT_EQ(g.coordinate_system.axes[2].abbreviation, "h");
  EXPECT_EQ(g.coordinate_system.axes[2].unit, unit_metre());
  EXPECT_EQ(g.name, "WGS 84");
  EXPECT_EQ(g.datum, crs.as_geodetic()->datum);
  // Promotion carries the identifier over, so the three-axis result still answers EPSG 4326.
  EXPECT_EQ(promoted->identifier(), crs.identifier());

  auto renamed = promote_to_3d(crs, "WGS 84 (3D)");
  EXPECT_EQ(renamed->name(), "WGS 84 (3D)");
  // Already three-dimensional: unchanged, the new name ignored.
  auto again = promote_to_3d(*renamed, "other");
  EXPECT_EQ(again->name(), "WGS 84 (3D)");

  // Refusal goes by kind. The geocentric CRS here is built on the same two-axis geodetic part as a
  // geographic one and is still refused, as is a bound CRS whose source could be promoted.
  for (const Crs& c : {projected("utm"), bound(geographic()), vertical("v"),
                       Crs::geocentric(geodetic(wgs84_datum()))}) {
    auto failed = promote_to_3d(c);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), engine::OpErrorKind::Other);
  }
}

TEST(AxisSets, CountsKindsAndTexts) {
  EXPECT_EQ(geographic_3d_axes().axes.size(), 3u);
  EXPECT_EQ(geocentric_axes().axes[2].direction, AxisDirection::GeocentricZ);
  // The US survey foot is 1200/3937 metre.
  CoordinateSystem feet = easting_northing_axes("US survey foot", 0.3048006096012192);
  EXPECT_EQ(feet.kind, CoordinateSystemKind::Cartesian2D);
  EXPECT_EQ(feet.axes[1].unit, (UnitOfMeasure{"US survey foot", 0.3048006096012192, UnitKind::Linear}));
  CoordinateSystem depth = depth_axis_list(unit_metre());
  EXPECT_EQ(depth.axes[0].name, "Depth");
  EXPECT_EQ(depth.axes[0].direction, AxisDirection::Down);
  EXPECT_EQ(gravity_height_metre_axes().axes[0].name, "Gravity-related height");

  // The position of each text is the numeric value of its enumerator, 0 to 17, so reordering
  // AxisDirection means reordering this list. An enumerator added at the end is not reached until
  // the list and the loop bound grow.
  const char* texts[] = {"north", "south", "east", "west", "up", "down", "geocentricX", "geocentricY",
                         "geocentricZ", "future", "past", "unspecified", "columnPositive", "columnNegative",
                         "rowPositive", "rowNegative", "towards", "awayFrom"};
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(axis_direction_text(static_cast<AxisDirection>(i)), texts[i]);
  }
}

}  // namespace
}  // namespace meridra::crs

namespace meridra::crs {
namespace {

TEST(PrimeMeridianNamed, ExactBuiltInNamesOnly) {
  auto paris = prime_meridian_named("paris");
  ASSERT_TRUE(paris.has_value());
  EXPECT_EQ(paris->name, "paris");
  // The longitude is in radians: about 2.3372 degrees times pi / 180 gives 0.040792.
  EXPECT_NEAR(paris->longitude, 0.04079234433, 1e-11);
  auto greenwich = prime_meridian_named("greenwich");
  ASSERT_TRUE(greenwich.has_value());
  EXPECT_EQ(greenwich->longitude, 0.0);
  // Names match exactly, with no case folding or trimming, and a number such as "2.5" is not taken
  // as a name.
  for (const char* name : {"Paris", "paris ", "Greenwich", "", "2.5"}) {
    EXPECT_FALSE(prime_meridian_named(name).has_value()) << name;
  }
}

// Copies of a CRS share the members of its datum's ensemble: a change to one copy's list leaves every
// other copy's members as they were, and lists compare by their members, shared or not.
TEST(EnsembleMembersTest, ACopyKeepsItsMembersWhateverTheOthersDo) {
  GeodeticCrs g;
  g.datum.ensemble.emplace();
  g.datum.ensemble->members.push_back({"m1", Identifier{"EPSG", "1"}});
  g.datum.ensemble->members.push_back({"m2", std::nullopt});
  const Crs original = Crs::geographic(g);
  Crs copy = original;
  // Three CRSs now hold the same list, so the changes below must leave two others untouched, not
  // just one.
  Crs copy_of_copy = copy;
  EXPECT_EQ(copy.as_geodetic()->datum, original.as_geodetic()->datum);

  // Index 0 is the payload alternative that holds a geographic CRS's geodetic part. The push has
  // to give this copy a list of three while the original keeps two.
  std::get<0>(copy.payload()).datum.ensemble->members.push_back({"m3", std::nullopt});
  const EnsembleMembers& kept = original.as_geodetic()->datum.ensemble->members;
  const EnsembleMembers& grown = copy.as_geodetic()->datum.ensemble->members;
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], (EnsembleMembers::Entry{"m1", Identifier{"EPSG", "1"}}));
  EXPECT_EQ(kept[1], (EnsembleMembers::Entry{"m2", std::nullopt}));
  ASSERT_EQ(grown.size(), 3u);
  EXPECT_EQ(grown[2].name, "m3");
  EXPECT_EQ(copy_of_copy.as_geodetic()->datum.ensemble->members, kept);
  EXPECT_NE(copy.as_geodetic()->datum, original.as_geodetic()->datum);

  // Clearing must let go of the shared list rather than empty it; kept and grown are references
  // into the other two CRSs and are read again afterwards.
  std::get<0>(copy_of_copy.payload()).datum.ensemble->members.clear();
  EXPECT_TRUE(copy_of_copy.as_geodetic()->datum.ensemble->members.empty());
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(grown.size(), 3u);

  // Equal members in storage of their own are equal lists; no members equal a list emptied.
  const EnsembleMembers separate = {{"m1", Identifier{"EPSG", "1"}}, {"m2", std::nullopt}, {"m3", std::nullopt}};
  EXPECT_EQ(separate, grown);
  EXPECT_NE(separate, kept);
  EXPECT_EQ(EnsembleMembers{}, copy_of_copy.as_geodetic()->datum.ensemble->members);
  EXPECT_NE(EnsembleMembers{}, kept);
}

// A list made from names viewed elsewhere holds its own copy of them: the text they were read from may go
// (or be written over) at once, whether the names fit in a string's own room or not, and copies of the list
// outlive the one they were copied from.
TEST(EnsembleMembersTest, AListKeepsTheNamesItWasMadeFrom) {
  const std::vector<std::vector<std::string>> cases = {
      {"a", "b"},
      {"European Terrestrial Reference Frame 1989", "x", "ETRS89-ALB [CORS]", ""},
      std::vector<std::string>(70, "Reseau Geodesique Francais 1993 v2b")};
  // Identifiers on every member, on every other one (each stays with its own member), or on none.
  const auto identified = [](std::size_t every, std::size_t i) { return every != 0 && i % every == 0; };
  // The builder's argument is only an expectation: 0 and 1 are too low for every list here (2, 4
  // and 70 names), so adding must grow past it, and 100 is more than any needs.
  for (std::size_t expected : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
    for (std::size_t every : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
      for (const std::vector<std::string>& names : cases) {
        std::optional<EnsembleMembers> copy;
        {
          // The names stand end to end with no separators, so only the offset and length of each
          // view tell them apart: "a" and "b" become "ab", read at 0 and 1 with length 1.
          std::string text;
          for (const std::string& n : names) text += n;
          EnsembleMembers::Builder builder(expected);
          std::size_t at = 0;
          for (std::size_t i = 0; i < names.size(); ++i) {
            const std::optional<Identifier> id =
                identified(every, i) ? std::optional(Identifier{"EPSG", names[i] + std::to_string(i)}) : std::nullopt;
            builder.add(std::string_view(text).substr(at, names[i].size()), id);
            at += names[i].size();
          }
          const EnsembleMembers made = std::move(builder).finish();
          // Overwrites the source while the list is in use; a list that still pointed into the
          // text would now read '#'. At the end of this block the text, the builder and the first
          // list are gone, and only the copy remains to be checked.
          std::fill(text.begin(), text.end(), '#');
          copy = made;
        }
        ASSERT_EQ(copy->size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
          EXPECT_EQ((*copy)[i].name, names[i]) << expected << " " << i;
          // The index in the code makes every identifier distinct, even among the 70 equal names,
          // so one attached to the wrong member is noticed.
          const std::optional<Identifier> id =
              identified(every, i) ? std::optional(Identifier{"EPSG", names[i] + std::to_string(i)}) : std::nullopt;
          EXPECT_EQ((*copy)[i].identifier, id) << every << " " << i;
        }
      }
    }
  }
  // An expectation with nothing added still gives an empty list, not four blank members.
  EXPECT_TRUE(EnsembleMembers::Builder(4).finish().empty());
}

}  // namespace
}  // namespace meridra::crs
