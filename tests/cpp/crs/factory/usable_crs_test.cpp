#include "crs/factory/usable_crs.hpp"

#include <gtest/gtest.h>

#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;

constexpr const char* kGeographic = "+proj=longlat +ellps=GRS80 +no_defs";

// What the answer is for a CRS: empty when a transformation can use it, else the refusal's text.
std::string refusal(const Crs& crs) {
  engine::OpStatus usable = check_usable_crs(crs);
  if (usable.ok()) return "";
  EXPECT_EQ(usable.error().kind(), engine::OpErrorKind::InvalidCrs);
  return usable.error().fmt();
}

Crs bound_to_wgs84(Crs source) {
  return Crs(BoundCrs{"bound", std::nullopt, Towgs84::three(1, 2, 3), std::move(source), crs_of(kGeographic)});
}

Crs compound_over(Crs horizontal) {
  CompoundCrs c;
  c.name = "compound";
  c.components.push_back(std::move(horizontal));
  c.components.push_back(Crs(VerticalCrs{}));
  return Crs(c);
}

// A projection the engine cannot build is refused wherever it stands in the CRS, with its cause.
TEST(UsableCrs, ProjectionsTheEngineCannotBuildAreNamed) {
  const std::string unknown = "Invalid CRS definition: unknown projection method \"foo\"";
  const std::string zone = "Invalid CRS definition: invalid UTM zone \"99\": zones are numbered 1 to 60";
  EXPECT_EQ(refusal(crs_of(kGeographic)), "");
  EXPECT_EQ(refusal(crs_of("+proj=geocent +ellps=GRS80")), "");
  EXPECT_EQ(refusal(crs_of("+proj=utm +zone=32 +ellps=GRS80")), "");
  EXPECT_EQ(refusal(crs_of("+proj=foo +ellps=GRS80")), unknown);
  EXPECT_EQ(refusal(crs_of("+proj=utm +zone=99 +ellps=GRS80")), zone);
  EXPECT_EQ(refusal(bound_to_wgs84(crs_of("+proj=foo +ellps=GRS80"))), unknown);
  EXPECT_EQ(refusal(compound_over(crs_of("+proj=utm +zone=99 +ellps=GRS80"))), zone);
  EXPECT_EQ(refusal(compound_over(crs_of("+proj=utm +zone=32 +ellps=GRS80"))), "");
  // A parameter the projection refuses without naming it still refuses the CRS, named by its projection.
  EXPECT_EQ(refusal(crs_of("+proj=utm +zone=32 +a=6371000 +b=6371000")),
            "Invalid CRS definition: the projection \"utm\" cannot be set up from its parameters: one of the "
            "operation parameters has an illegal value");
}

}  // namespace
}  // namespace meridra::crs
