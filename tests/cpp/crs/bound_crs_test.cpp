#include "crs/bound_crs.hpp"

#include <gtest/gtest.h>

#include "crs_fixtures.hpp"

namespace meridra::crs {
namespace {

using namespace testing;

const GeodeticDatum& datum_of(const Crs& crs) {
  const GeodeticCrs* g = crs.geodetic_base();
  MERIDRA_INVARIANT(g != nullptr, "a folded CRS without a geodetic base");
  return g->datum;
}

// A bound CRS is its source, of the source's kind, with the bound shift on its datum; wherever it stands.
TEST(FoldBoundCrs, TheSourceCarriesTheShift) {
  const Towgs84 seven = Towgs84::seven(446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489);
  for (const Crs& source : {geographic(airy_datum()), projected("tmerc", airy_datum()), derived_projected()}) {
    auto folded = fold_bound_crs(bound(source, seven));
    ASSERT_TRUE(folded.ok());
    EXPECT_EQ(folded->kind(), source.kind());
    EXPECT_EQ(datum_of(*folded).towgs84, std::optional<Towgs84>(seven));
  }
  Crs geocentric = Crs::geocentric(geodetic(airy_datum()));
  auto folded = fold_bound_crs(bound(geocentric));
  ASSERT_TRUE(folded.ok());
  EXPECT_EQ(folded->kind(), CrsKind::Geocentric);
  EXPECT_EQ(datum_of(*folded).towgs84, std::optional<Towgs84>(Towgs84::three(1, 2, 3)));

  // Inside a compound CRS, and a bound CRS over a bound CRS (the outer shift is the one to WGS 84).
  CompoundCrs compound{"c", {bound(geographic(airy_datum())), vertical("v")}, std::nullopt, std::nullopt};
  auto in_compound = fold_bound_crs(Crs(compound));
  ASSERT_TRUE(in_compound.ok());
  const CompoundCrs* parts = in_compound->as_compound();
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->components[0].kind(), CrsKind::Geographic);
  EXPECT_EQ(datum_of(parts->components[0]).towgs84, std::optional<Towgs84>(Towgs84::three(1, 2, 3)));
  EXPECT_FALSE(holds_bound_crs(*in_compound));
  // A bound compound CRS: the shift is its horizontal part's.
  auto bound_compound = fold_bound_crs(bound(Crs(CompoundCrs{"c", {geographic(airy_datum()), vertical("v")},
                                                             std::nullopt, std::nullopt})));
  ASSERT_TRUE(bound_compound.ok());
  ASSERT_EQ(bound_compound->kind(), CrsKind::Compound);
  EXPECT_EQ(datum_of(bound_compound->as_compound()->components[0]).towgs84,
            std::optional<Towgs84>(Towgs84::three(1, 2, 3)));
  auto nested = fold_bound_crs(bound(bound(geographic(airy_datum())), Towgs84::three(4, 5, 6)));
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(datum_of(*nested).towgs84, std::optional<Towgs84>(Towgs84::three(4, 5, 6)));
}

// The source keeps its identifier unless the bound CRS has one of its own; a bound CRS without a
// transformation is its source as it is; other CRSs pass unchanged.
TEST(FoldBoundCrs, IdentifiersAndAbsentShifts) {
  Crs source = geographic(airy_datum()).with_identifier({"EPSG", "4277"});
  auto kept = fold_bound_crs(bound(source));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->identifier(), std::optional<Identifier>(Identifier{"EPSG", "4277"}));
  Crs own = bound(source).with_identifier({"X", "1"});
  auto replaced = fold_bound_crs(own);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(replaced->identifier(), std::optional<Identifier>(Identifier{"X", "1"}));

  auto bare = fold_bound_crs(bound(geographic(airy_datum()), std::nullopt));
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(datum_of(*bare).towgs84.has_value());
  auto plain = fold_bound_crs(vertical("v"));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->kind(), CrsKind::Vertical);
}

// A shift that cannot be a towgs84 is refused with its reason, never dropped.
TEST(FoldBoundCrs, ShiftsWithoutATowgs84FormAreRefused) {
  Crs to_airy(BoundCrs{"b", std::nullopt, Towgs84::three(1, 2, 3), geographic(), geographic(airy_datum(), "OSGB36")});
  auto other_target = fold_bound_crs(to_airy);
  ASSERT_FALSE(other_target.ok());
  EXPECT_EQ(other_target.error().kind(), engine::OpErrorKind::InvalidCrs);
  EXPECT_EQ(other_target.error().fmt(),
            "Invalid CRS definition: the bound CRS \"b\" shifts its datum to \"OSGB36\": only a shift to WGS 84 is "
            "supported");
  auto no_datum = fold_bound_crs(bound(vertical("v")));
  ASSERT_FALSE(no_datum.ok());
  EXPECT_EQ(no_datum.error().fmt(),
            "Invalid CRS definition: the bound CRS \"bound\" has a datum shift, but its source CRS has no geodetic "
            "datum");
  CompoundCrs compound{"c", {to_airy, vertical("v")}, std::nullopt, std::nullopt};
  EXPECT_FALSE(fold_bound_crs(Crs(compound)).ok());
}

}  // namespace
}  // namespace meridra::crs
