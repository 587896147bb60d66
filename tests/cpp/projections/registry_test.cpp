/*
 * Builds a setup for each row of a keyword table through built() and checks the operation's debug
 * text, its units and its flags. Several keywords share one state, so the text can name a family
 * rather than the keyword: euler and tissot both give Sconics. Two names that lie close to real
 * ones are then asked for through make(), which hands back the error for inspection where built()
 * would record a test failure.
 */
#include <gtest/gtest.h>

#include "support.hpp"

namespace meridra::projections::testing {
namespace {

// Every keyword of these families resolves, with the parameters it needs, to an operation whose debug
// text names its state.
TEST(Registry, EveryKeywordResolves) {
  struct Case {
    const char* kw;
    const char* params;
    // Only the start of the debug text is given. An opening brace after the name means fields
    // follow, and the Adams rows run on into the mode because five keywords share that state.
    const char* state;
  };
  const Case cases[] = {
      {"cc", "", "Cc"},
      {"tcc", "", "Tcc"},
      {"gall", "", "Gall"},
      {"mill", "", "Mill"},
      {"times", "", "Times"},
      {"comill", "", "Comill"},
      {"patterson", "", "Patterson"},
      {"ocea", "+lat_1=10 +lat_2=30", "Ocea {"},
      {"bipc", "", "Bipc {"},
      {"ccon", "+lat_1=40", "Ccon {"},
      {"bonne", "+lat_1=40", "Bonne {"},
      {"euler", "+lat_1=20 +lat_2=50", "Sconics {"},
      {"murd1", "+lat_1=20 +lat_2=50", "Sconics {"},
      {"murd2", "+lat_1=20 +lat_2=50", "Sconics {"},
      {"murd3", "+lat_1=20 +lat_2=50", "Sconics {"},
      {"pconic", "+lat_1=20 +lat_2=50", "Sconics {"},
      {"tissot", "+lat_1=20 +lat_2=50", "Sconics {"},
      {"vitk1", "+lat_1=20 +lat_2=50", "Sconics {"},
      {"aeqd", "", "Aeqd {"},
      {"gnom", "", "Gnom {"},
      {"airy", "", "Airy {"},
      {"wag7", "", "Wag7"},
      {"hammer", "", "Hammer {"},
      {"aitoff", "", "Aitoff {"},
      {"wintri", "", "Aitoff {"},
      {"gs48", "", "ModSter {"},
      {"alsk", "", "ModSter {"},
      {"gs50", "", "ModSter {"},
      {"mil_os", "", "ModSter {"},
      {"lee_os", "", "ModSter {"},
      {"guyou", "", "Adams { mode: Guyou }"},
      {"peirce_q", "", "Adams { mode: PeirceQ {"},
      {"adams_ws1", "", "Adams { mode: AdamsWs1 }"},
      {"adams_ws2", "", "Adams { mode: AdamsWs2 }"},
      {"adams_hemi", "", "Adams { mode: AdamsHemi }"},
      {"lagrng", "", "Lagrng {"},
      {"tpeqd", "+lat_1=10 +lat_2=30", "Tpeqd {"},
      {"chamb", "+lat_1=10 +lat_2=30 +lon_3=20", "Chamb {"},
      {"ob_tran", "+o_proj=mill +o_lat_p=30", "ObTranOblique { inner: Mill"},
      {"spilhaus", "", "Spilhaus {"},
      {"som", "+asc_lon=10 +inc_angle=99 +ps_rev=0.07", "Som {"},
      {"lsat", "+lsat=5 +path=10", "Som {"},
      {"misrsom", "+path=10", "Som {"},
      {"sch", "+plat_0=10 +plon_0=20 +phdg_0=30", "Sch {"},
  };
  for (const Case& c : cases) {
    auto s = built(c.kw, c.params);
    // A setup that failed to build comes back empty, so the test must stop here before the pointer
    // is read below.
    ASSERT_TRUE(s.operation) << c.kw;
    // With a start position of 0, rfind can match only at the front, which makes this a prefix
    // test.
    EXPECT_EQ(s.operation->fmt().rfind(c.state, 0), 0u) << c.kw << ": " << s.operation->fmt();
    EXPECT_EQ(s.left, engine::IoUnits::Radians) << c.kw;
    EXPECT_EQ(s.right, engine::IoUnits::Classic) << c.kw;
    EXPECT_FALSE(s.is_latlong) << c.kw;
    EXPECT_FALSE(s.over.has_value()) << c.kw;
  }
  // Kind 0 is the answer to a keyword the registry does not know; a success would give -1.
  EXPECT_EQ(kind_of(make("misr")), 0);
  EXPECT_EQ(kind_of(make("rsom")), 0);
}

}  // namespace
}  // namespace meridra::projections::testing
