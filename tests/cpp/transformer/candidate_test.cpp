/*
 * Checks three small contracts around choosing and running operations: which identifier counts as
 * a CRS's EPSG code, what the default operation options are, and how a facade reports a result
 * that is not finite.
 */
#include "crs/factory/candidate.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "../crs/factory/factory_test_support.hpp"
#include "transformer/facade.hpp"

namespace meridra::transformer {
namespace {

using crs::testing::crs_of;

// The authority is compared case-sensitively, so "epsg" gives no code.
TEST(EpsgCode, OnlyTheCrsOwnIdentifierWithExactAuthority) {
  const crs::Crs geo = crs_of("+proj=longlat +ellps=WGS84 +no_defs");
  EXPECT_EQ(epsg_code(crs::Crs(geo).with_identifier({"EPSG", "4326"})), std::optional<std::string>("4326"));
  EXPECT_FALSE(epsg_code(crs::Crs(geo).with_identifier({"epsg", "4326"})).has_value());
  EXPECT_FALSE(epsg_code(geo).has_value());
  // The bound CRS wraps one that carries EPSG 4326 but has no identifier of its own, and the code
  // of the wrapped CRS must not be passed off as its own.
  crs::BoundCrs bound{"bound", std::nullopt, std::nullopt, crs::Crs(geo).with_identifier({"EPSG", "4326"}), geo};
  EXPECT_FALSE(epsg_code(crs::Crs(bound)).has_value());
}

TEST(OperationOptions, Defaults) {
  const crs::OperationOptions o;
  EXPECT_FALSE(o.max_accuracy.has_value());
  EXPECT_FALSE(o.area_of_interest.has_value());
  EXPECT_TRUE(o.ensure_area_coverage);
  EXPECT_TRUE(o.discard_superseded);
  EXPECT_FALSE(o.allow_missing_grids);
}

TEST(FacadeErrors, NonFiniteResultsBecomeKind7) {
  auto f = build_facade(crs_of("+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs"),
                        crs_of("+proj=longlat +ellps=WGS84 +no_defs"), nullptr, crs::OperationOptions{},
                        nullptr);
  ASSERT_TRUE(f.ok());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN longitude must surface as an error, not as a successful NaN coordinate. The error
  // keeps the operation error that caused it and must not be mistaken for a point outside the area
  // of use.
  auto r = f->transform_3d(nan, 10, 0);
  ASSERT_FALSE(r.ok());
  ASSERT_TRUE(r.error().op_error().has_value());
  EXPECT_EQ(r.error().op_error()->kind(), engine::OpErrorKind::CoordTransfmGeneric);
  EXPECT_EQ(r.error().text(), "projection error: generic error of coordinate transformation");
  EXPECT_FALSE(r.error().is_outside_area_of_use());
}

}  // namespace
}  // namespace meridra::transformer
