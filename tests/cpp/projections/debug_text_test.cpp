// Debug texts of the projection states: the record's name and its fields in declaration order.
#include "projection_harness.hpp"

namespace meridra::projections::testing {
namespace {

TEST(ProjectionDebugText, NameAndFieldsInOrder) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"+proj=merc +R=1", "Merc { k0: 1.0, e: 0.0, spherical: true }"},
      {"+proj=webmerc +k_0=3 +R=1", "WebMerc { k0: 1.0 }"},
      {"+proj=tcea +lat_0=0 +k_0=2 +R=1", "Tcea { k0: 2.0, phi0: 0.0 }"},
      {"+proj=rpoly +R=1", "Rpoly { fxa: 0.0, fxb: 0.0, mode: false, phi0: 0.0 }"},
      {"+proj=lcc +lat_1=30 +R=1",
       "Lcc { spherical: true, e: 0.0, c: 2.2795070569547775, n: 0.49999999999999994, rho0: 1.7320508075688774, "
       "k0: 1.0 }"},
      {"+proj=nzmg +R=6378388", "Nzmg { phi0: -0.7155849933176751, a_scale: 1.0 }"},
  };
  for (const Case& c : cases) {
    auto p = make(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->op().fmt(), c.expected) << c.text;
  }
  // Records with nested parts and aspects print those through their own texts.
  auto laea = make("+proj=laea +lat_0=90 +R=1");
  EXPECT_EQ(laea->op().fmt().rfind("Laea { mode: NPole, spherical: true, phi0: ", 0), 0u);
  EXPECT_NE(laea->op().fmt().find("apa: None }"), std::string::npos);
  auto cass = make("+proj=cass +ellps=GRS80");
  EXPECT_NE(cass->op().fmt().find("en: Some(EnFn"), std::string::npos);
  EXPECT_EQ(make("+proj=stere +lat_0=-90 +R=1")->op().fmt().rfind("Stere { mode: SPole,", 0), 0u);
}

}  // namespace
}  // namespace meridra::projections::testing
