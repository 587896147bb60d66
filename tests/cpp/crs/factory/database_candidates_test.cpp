/*
 * Pins the pipeline text, name, method, accuracy and supersession mark of candidates built from
 * database records: a single Helmert record, a pair of legs meeting at WGS 84, a concatenated
 * chain, and a coded CRS joined with one that states its own shift. The records sit in a
 * FakeLookup, which the builders consult for extents, step endpoints and routes. The two fixtures
 * fill it afresh for each test, and a test then alters entries before it calls a builder, so the
 * order of edits and calls within a test matters. Expected texts are compared whole or by
 * fragment, so the order of steps and parameters counts as much as the values.
 */
#include "crs/factory/database_candidates.hpp"

#include <gtest/gtest.h>

#include "crs/factory/ordering.hpp"
#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;
using testing::FakeLookup;
using testing::helmert_record;
using testing::with_epsg;

constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";
constexpr const char* kIntl = "+proj=longlat +ellps=intl +no_defs";
constexpr const char* kWgs84_3d = "+proj=longlat +ellps=WGS84 +no_defs";

// Promotion returns a result that may hold an error. The invariant stops a failure here, before
// the value is moved out, so callers receive a plain Crs.
Crs geographic3d(const char* text) {
  auto c = promote_to_3d(crs_of(text));
  MERIDRA_INVARIANT(c.ok(), "promote failed");
  return std::move(c).value();
}

TEST(HelmertCandidate, HeightRuleDirectionAndMethod) {
  crs::DbHelmert r = helmert_record("1133", "ED50 to WGS 84 (1)", -87, -98, -121, 1.0);
  r.extent_code = "1262";
  // The last argument tells whether the record runs against its stored direction. Both CRSs are 2D
  // here, so the geocentric steps are wrapped in push and pop of v_3: the shift alters the
  // ellipsoidal height on the way, and the pop restores the input's third coordinate.
  auto fwd = helmert_candidate(crs_of(kIntl), crs_of(kWgs84), r, false);
  ASSERT_TRUE(fwd.has_value());
  EXPECT_EQ(fwd->operation.text,
            "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 "
            "+z=-121 +step +proj=cart +ellps=WGS84 +inv +step +proj=pop +v_3");
  EXPECT_EQ(fwd->method, "Helmert");
  EXPECT_EQ(fwd->accuracy, std::optional<double>(1.0));
  EXPECT_EQ(fwd->extent_code, std::optional<std::string>("1262"));
  // Swapping the CRSs goes with setting the flag. The shift keeps its stored signs and gets +inv,
  // rather than being negated, and the name stays that of the record without an "Inverse of"
  // prefix.
  auto inv = helmert_candidate(crs_of(kWgs84), crs_of(kIntl), r, true);
  ASSERT_TRUE(inv.has_value());
  EXPECT_EQ(inv->name, "ED50 to WGS 84 (1)");
  EXPECT_NE(inv->operation.text.find("+z=-121 +inv"), std::string::npos);
  // Only the source goes through the promotion; one 3D side is enough for the push and pop to drop
  // out, so the height takes part in the shift.
  auto three_d = helmert_candidate(geographic3d(kIntl), crs_of(kWgs84_3d), r, false);
  ASSERT_TRUE(three_d.has_value());
  EXPECT_EQ(three_d->operation.text.find("push"), std::string::npos);
  // A pivot on the same record is what switches both the reported method and the PROJ operation to
  // Molodensky-Badekas.
  r.pivot = crs::HelmertPivot{1, 2, 3};
  auto mb = helmert_candidate(crs_of(kIntl), crs_of(kWgs84), r, false);
  ASSERT_TRUE(mb.has_value());
  EXPECT_EQ(mb->method, "Molodensky-Badekas");
  EXPECT_NE(mb->operation.text.find("+proj=molobadekas"), std::string::npos);
}

// A pair joins a leg from the source to WGS 84 with a leg from the target to WGS 84, the second
// one run backwards.
TEST(HelmertPairCandidate, AccuracyNameAndArea) {
  FakeLookup lookup;
  crs::DbHelmert a = helmert_record("a", "A to WGS 84", 1, 2, 3, 1.0);
  a.extent_code = "ea";
  crs::DbHelmert b = helmert_record("b", "B to WGS 84", 4, 5, 6, std::nullopt);
  b.extent_code = "eb";
  crs::DbHelmert c = helmert_record("c", "C to WGS 84", 4, 5, 6, 2.0);
  c.pivot = crs::HelmertPivot{1, 1, 1};
  lookup.extents["ea"] = {0, 0, 10, 10};
  lookup.extents["eb"] = {5, 5, 20, 20};
  // Wraps one record, run as stated, as a whole leg that takes over the record's name, accuracy
  // and extent code.
  const auto leg = [](const crs::DbHelmert& r) { return HubLeg{{{r, false}}, r.name, r.accuracy, r.extent_code}; };
  // The pair builder does not look extents up itself: it is handed the intersection of the two
  // legs' extents, worked out here.
  const auto area = [&](const crs::DbHelmert& x, const crs::DbHelmert& y) {
    return crs::extent_intersection(x.extent_code, y.extent_code, lookup);
  };
  auto ab = helmert_pair_candidate(crs_of(kIntl), crs_of(kWgs84), leg(a), leg(b), area(a, b));
  ASSERT_TRUE(ab.has_value());
  EXPECT_EQ(ab->name, "A to WGS 84 + B to WGS 84 (via hub 4326)");
  // Known accuracies are summed and an unknown one adds nothing: 1.0 with no value gives 1.0, so
  // the figure can cover just one of the two legs.
  EXPECT_EQ(ab->accuracy, std::optional<double>(1.0));
  EXPECT_EQ(ab->method, "Helmert");
  // Both shifts happen in geocentric space between one cart step and one inverse cart step. Unlike
  // the single record between the same 2D CRSs, the pair has no push and pop around it.
  EXPECT_EQ(ab->operation.text,
            "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=helmert +x=1 +y=2 +z=3 +step +proj=helmert "
            "+x=4 +y=5 +z=6 +inv +step +proj=cart +ellps=WGS84 +inv");
  ASSERT_TRUE(ab->area_of_use.has_value());
  // The boxes run west, south, east, north. Intersecting 0..10 with 5..20 on both axes leaves
  // 5..10, hence west 5 and north 10.
  EXPECT_EQ(ab->area_of_use->west, 5);
  EXPECT_EQ(ab->area_of_use->north, 10);
  // Here both accuracies are known, so 1.0 + 2.0 gives 3.0. The pivot on the second record does
  // not change the method reported for the pair.
  auto ac = helmert_pair_candidate(crs_of(kIntl), crs_of(kWgs84), leg(a), leg(c), area(a, c));
  ASSERT_TRUE(ac.has_value());
  EXPECT_EQ(ac->accuracy, std::optional<double>(3.0));
  EXPECT_EQ(ac->method, "Helmert");
  // With neither accuracy known, the sum stays without a value instead of becoming zero, which
  // would read as a perfect operation.
  auto bb = helmert_pair_candidate(crs_of(kIntl), crs_of(kWgs84), leg(b), leg(b), area(b, b));
  EXPECT_FALSE(bb->accuracy.has_value());
  // A leg of a concatenated operation runs its records in turn to WGS 84, and back in reverse order from it;
  // a record stated the other way runs against its statement.
  const HubLeg chain{{{a, false}, {b, true}}, "A to WGS 84 through B", 4.0, "ea"};
  // The same chain serves as both legs. Towards WGS 84 it gives a, then b inverted; away from it
  // the order and the directions flip, giving b as stated, then a inverted. The accuracy is 4.0 +
  // 4.0 = 8.0.
  auto through = helmert_pair_candidate(crs_of(kIntl), crs_of(kWgs84), chain, chain, area(a, a));
  ASSERT_TRUE(through.has_value());
  EXPECT_EQ(through->operation.text,
            "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=helmert +x=1 +y=2 +z=3 +step +proj=helmert "
            "+x=4 +y=5 +z=6 +inv +step +proj=helmert +x=4 +y=5 +z=6 +step +proj=helmert +x=1 +y=2 +z=3 +inv "
            "+step +proj=cart +ellps=WGS84 +inv");
  EXPECT_EQ(through->accuracy, std::optional<double>(8.0));
}

// Pairs through WGS 84 take superseded records too, marked with the later generation of the two; a pair that
// a pair of a lower generation covers wholly is left out whatever its accuracy, as no point would take it.
TEST(HelmertPairCandidates, SupersededRecordsMakeMarkedPairs) {
  FakeLookup lookup;
  // The shift is the same in each record, so code, accuracy and extent alone decide which pairs
  // survive and in what order.
  auto record = [&](const char* code, double accuracy, const char* extent) {
    crs::DbHelmert r = helmert_record(code, std::string("record ") + code, 1, 2, 3, accuracy);
    r.extent_code = extent;
    return r;
  };
  lookup.extents["small"] = {0, 0, 5, 5};
  lookup.extents["big"] = {-10, -10, 10, 10};
  lookup.extents["inner"] = {1, 1, 4, 4};
  // Paired with the target's record, whose accuracy is 1 and whose area is "big", these give
  // accuracies 6, 2 and 1.5 over the areas "small", "big" and "inner". With the marks below,
  // "inner" (1..4) lies inside "small" (0..5) of the unmarked pair and is dropped, while "big"
  // reaches beyond "small" and stays.
  lookup.to_wgs84["S"] = {record("current", 5, "small"), record("old", 1, "big"), record("older", 0.5, "inner")};
  lookup.to_wgs84["T"] = {record("target", 1, "big")};
  const SupersededSet superseded = {{{"helmert_transformation", "old"}, 1}, {{"helmert_transformation", "older"}, 2}};
  const auto pairs = helmert_pair_candidates(crs_of(kIntl), crs_of(kWgs84), "S", "T", {}, lookup, superseded);
  std::vector<std::pair<std::string, int>> got;
  for (const CandidateOperation& c : pairs) got.emplace_back(c.name, c.superseded);
  // "older", more accurate than both, lies within the current pair's area: no point would take it.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"record old + record target (via hub 4326)", 1},
                                                           {"record current + record target (via hub 4326)", 0}}));
  // Unmarked, the most accurate pairs cover the others.
  const auto plain = helmert_pair_candidates(crs_of(kIntl), crs_of(kWgs84), "S", "T", {}, lookup, {});
  // Without marks all three are of one generation, so accuracy decides: the 6 over "small" lies
  // inside the 2 over "big" and goes, while the 1.5 over "inner" stays because the pair covering
  // it is less accurate.
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].name, "record older + record target (via hub 4326)");
  EXPECT_EQ(plain[1].name, "record old + record target (via hub 4326)");
}

// A chain of operations: source "S" -> "I" -> target "T".
class Concatenation : public ::testing::Test {
 protected:
  // Endpoints give the stored source and target of an operation. The builder compares them along
  // the walk from S to T to decide whether a step runs forward or backward.
  void SetUp() override {
    lookup.endpoints["900"] = {"S", "T"};
    lookup.endpoints["A"] = {"S", "I"};
    lookup.endpoints["B"] = {"I", "T"};
    lookup.helmert_codes["A"] = helmert_record("A", "step A", 1, 0, 0, 1.0);
    lookup.helmert_codes["B"] = helmert_record("B", "step B", 2, 0, 0, 2.0);
    record.code = "900";
    record.name = "chain";
    record.step_codes = {"A", "B"};
    record.extent_code = "e";
  }
  FakeLookup lookup;
  crs::DbConcatenatedOperation record;
};

// Neighbouring Helmert steps stay in geocentric space, so the trip back to geographic coordinates
// on "I" and out again is left out, and the ellipsoid of "I" does not appear in the text. The
// accuracy is the sum of the steps, 1.0 + 2.0 = 3.0.
TEST_F(Concatenation, TwoHelmertStepsShareOneFraming) {
  auto c = concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), record, lookup, 0);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->operation.text,
            "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +proj=helmert +x=1 +y=0 +z=0 "
            "+step +proj=helmert +x=2 +y=0 +z=0 +step +proj=cart +ellps=WGS84 +inv +step +proj=pop +v_3");
  EXPECT_EQ(c->accuracy, std::optional<double>(3.0));
  EXPECT_EQ(c->method, "Concatenated");
  ASSERT_EQ(c->steps.size(), 2u);
  EXPECT_EQ(c->steps[0].name, "step A");
  EXPECT_EQ(c->steps[1].name, "step B");
}

// After step A the walk stands at "I", which is now the stored target of B, so B has to be
// inverted to reach T. The step list still shows its plain name.
TEST_F(Concatenation, StepStoredBackwardsIsInverted) {
  lookup.endpoints["B"] = {"T", "I"};
  auto c = concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), record, lookup, 0);
  ASSERT_TRUE(c.has_value());
  EXPECT_NE(c->operation.text.find("+x=2 +y=0 +z=0 +inv"), std::string::npos);
  EXPECT_EQ(c->steps[1].name, "step B");
}

TEST_F(Concatenation, MissingAccuracyUnknownStepAndGridFraming) {
  // One unknown step makes the accuracy of the whole chain unknown, unlike a pair through WGS 84,
  // where the known leg's figure stands.
  lookup.helmert_codes["B"].accuracy.reset();
  auto no_acc = concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), record, lookup, 0);
  ASSERT_TRUE(no_acc.has_value());
  EXPECT_FALSE(no_acc->accuracy.has_value());
  // The accuracy the record states for the whole chain stands, whatever its steps' are.
  record.accuracy = 5.0;
  auto stated = concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), record, lookup, 0);
  ASSERT_TRUE(stated.has_value());
  EXPECT_EQ(stated->accuracy, std::optional<double>(5.0));

  crs::DbConcatenatedOperation with_other = record;
  with_other.step_codes = {"A", "rotation"};  // a step the lookup does not know: not resolvable
  // A single unresolved step rejects the whole chain; the steps that could be resolved are not
  // returned as a partial candidate.
  EXPECT_FALSE(concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), with_other, lookup, 0).has_value());

  crs::DbGridTransformation g;
  g.code = "G";
  g.name = "grid";
  g.proj_string = "+proj=affine +xoff=0.001";
  g.accuracy = 1.0;
  lookup.grid_codes["G"] = g;
  lookup.endpoints["G"] = {"S", "I"};
  // The grid step leaves geographic coordinates on "I" and the Helmert step needs geocentric ones,
  // so a cart step must go between them. Its ellipsoid is that of "I", GRS80, which differs here
  // from both ends of the chain so that a mix-up would show in the text.
  lookup.crss.insert_or_assign("I", crs_of("+proj=longlat +ellps=GRS80 +no_defs"));
  crs::DbConcatenatedOperation mixed = record;
  mixed.step_codes = {"G", "B"};
  auto m = concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), mixed, lookup, 0);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->operation.text,
            "+proj=pipeline +step +proj=push +v_3 +step +proj=affine +xoff=0.001 +step +proj=cart +ellps=GRS80 +step "
            "+proj=helmert +x=2 +y=0 +z=0 +step +proj=cart +ellps=WGS84 +inv +step +proj=pop +v_3");
}

// With no endpoints for the operation itself the walk has no known start, so step directions
// cannot be worked out. B is therefore not inverted, although it is stored from T to I.
TEST_F(Concatenation, UnknownOperationCodeTreatsEveryStepAsForward) {
  lookup.endpoints.erase("900");
  lookup.endpoints["B"] = {"T", "I"};
  auto c = concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), record, lookup, 0);
  ASSERT_TRUE(c.has_value());
  // This fragment would appear only if the last shift before the closing cart step carried +inv.
  EXPECT_EQ(c->operation.text.find("+inv +step +proj=cart +ellps=WGS84 +inv"), std::string::npos);
}

// Running a nested operation backwards reverses its steps as well as inverting each: A then B
// becomes inverse B, then inverse A. The steps are listed flat, with no entry for operation 800
// itself, and here both name and method carry the inverse prefix.
TEST_F(Concatenation, NestedBackwardsStepsAreInvertedCandidates) {
  crs::DbConcatenatedOperation inner;
  inner.code = "800";
  inner.name = "inner";
  inner.step_codes = {"A", "B"};
  lookup.concatenated_codes["800"] = inner;
  lookup.endpoints["800"] = {"S", "T"};
  lookup.endpoints["X"] = {"T", "S"};
  crs::DbConcatenatedOperation outer;
  outer.code = "X";
  outer.name = "outer";
  outer.step_codes = {"800"};
  lookup.endpoints["X"] = {"T", "S"};
  // Walking from T, the nested operation (stored S -> T) runs backwards.
  auto c = concatenated_candidate(crs_of(kWgs84), crs_of(kIntl), outer, lookup, 0);
  ASSERT_TRUE(c.has_value());
  ASSERT_EQ(c->steps.size(), 2u);
  EXPECT_EQ(c->steps[0].name, "Inverse of step B");
  EXPECT_EQ(c->steps[0].method, "Inverse of Helmert");
  EXPECT_EQ(c->steps[1].name, "Inverse of step A");
}

TEST_F(Concatenation, NestingLimit) {
  // Level k holds only the operation of level k + 1; the last holds the Helmert step A.
  auto chain_of_depth = [&](int depth) {
    // For a depth of 2 this stores N0 holding N1, and N1 holding A. The depth thus counts the
    // concatenated records, not the Helmert step at the end.
    for (int k = 0; k < depth; ++k) {
      crs::DbConcatenatedOperation r;
      r.code = "N" + std::to_string(k);
      r.name = r.code;
      r.step_codes = {k + 1 < depth ? "N" + std::to_string(k + 1) : std::string("A")};
      lookup.concatenated_codes[r.code] = r;
    }
    return lookup.concatenated_codes["N0"];
  };
  // Seventeen records, N0 to N16, are the deepest chain accepted. One more makes the builder
  // return no candidate, which also bounds the recursion should records refer to each other in a
  // circle.
  EXPECT_TRUE(concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), chain_of_depth(17), lookup, 0).has_value());
  lookup.concatenated_codes.clear();
  EXPECT_FALSE(concatenated_candidate(crs_of(kIntl), crs_of(kWgs84), chain_of_depth(18), lookup, 0).has_value());
}

class HubCandidates : public ::testing::Test {
 protected:
  void SetUp() override {
    lookup.datums["4230"] = "6230";
    lookup.datums["4326"] = "6326";
    crs::DbHelmert r = helmert_record("1133", "ED50 to WGS 84 (1)", -87, -98, -121, 1.0);
    lookup.to_wgs84["4230"] = {r};
  }
  FakeLookup lookup;
  // This CRS has a code but no shift of its own, so its way to WGS 84 must come from the lookup;
  // the next one is the reverse, a stated shift without a code.
  Crs coded = with_epsg(crs_of(kIntl), "4230");
  Crs own = crs_of("+proj=longlat +ellps=GRS80 +towgs84=1,2,3 +no_defs");
};

TEST_F(HubCandidates, CodedSourceOrTarget) {
  // The coded side supplies the database record and the other side its own +towgs84, inverted
  // because that shift leads to WGS 84 and is travelled away from it.
  auto fwd = wgs84_hub_candidates(coded, own, lookup, "4230", std::nullopt, {}, {});
  ASSERT_EQ(fwd.size(), 1u);
  EXPECT_EQ(fwd[0].name, "ED50 to WGS 84 (1) (to WGS 84 hub)");
  EXPECT_EQ(fwd[0].operation.text,
            "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 "
            "+z=-121 +step +proj=helmert +x=1 +y=2 +z=3 +inv +step +proj=cart +ellps=GRS80 +inv +step +proj=pop +v_3");
  // With the sides swapped, the stated shift runs forward and the record is inverted. The name
  // changes form too: an "Inverse of" prefix instead of the "(to WGS 84 hub)" suffix.
  auto inv = wgs84_hub_candidates(own, coded, lookup, std::nullopt, "4230", {}, {});
  ASSERT_EQ(inv.size(), 1u);
  EXPECT_EQ(inv[0].name, "Inverse of ED50 to WGS 84 (1)");
  EXPECT_EQ(inv[0].operation.text,
            "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=GRS80 +step +proj=helmert +x=1 +y=2 +z=3 "
            "+step +proj=helmert +x=-87 +y=-98 +z=-121 +inv +step +proj=cart +ellps=intl +inv +step +proj=pop +v_3");
  // The WGS 84 side by code: seven zeros, no hub step; codes met directly are skipped.
  Crs wgs = with_epsg(crs_of(kWgs84), "4326");
  auto to_wgs = wgs84_hub_candidates(coded, wgs, lookup, "4230", "4326", {}, {});
  ASSERT_EQ(to_wgs.size(), 1u);
  EXPECT_EQ(to_wgs[0].operation.text.find("+x=1 +y=2"), std::string::npos);
  // The last argument holds the codes of records already found directly between the two CRSs; 1133
  // is among them, so it is not offered a second time through the hub.
  EXPECT_TRUE(wgs84_hub_candidates(coded, wgs, lookup, "4230", "4326", {}, {"1133"}).empty());
  EXPECT_EQ(to_wgs[0].superseded, 0);
  EXPECT_TRUE(to_wgs[0].recorded);  // a record between the datum and WGS 84, as the datum alone marks it
  // A superseded record is kept, marked with its generation: it serves where no candidate of a lower
  // generation holds the point.
  const auto superseded =
      wgs84_hub_candidates(coded, wgs, lookup, "4230", "4326", {{{"helmert_transformation", "1133"}, 2}}, {});
  ASSERT_EQ(superseded.size(), 1u);
  EXPECT_EQ(superseded[0].superseded, 2);
  // Both or neither side with parameters, or the side without them uncoded: nothing.
  EXPECT_TRUE(wgs84_hub_candidates(own, own, lookup, std::nullopt, std::nullopt, {}, {}).empty());
  // The first CRS has neither a stated shift nor a code, so there is nothing to look up, even
  // though the other side states its parameters.
  EXPECT_TRUE(wgs84_hub_candidates(crs_of(kIntl), own, lookup, std::nullopt, std::nullopt, {}, {}).empty());
}

TEST_F(HubCandidates, ConcatenatedRoutesWithLongitudeOffsets) {
  crs::DbHelmertRoute route;
  route.table = "concatenated_operation";
  route.code = "1612";
  route.name = "route";
  route.accuracy = 2.0;
  // The steps name each record of the route by table and code, which is what supersession is
  // checked against; the shift that is actually computed comes from the Helmert steps below.
  route.steps = {{"other_transformation", "1763"}, {"helmert_transformation", "1134"}};
  route.helmert_steps = {{helmert_record("1134", "h", 10, 20, 30), false}};
  route.longitude_rotation = 0;
  lookup.hub_routes["4230"] = {route};
  // Without the fixture's direct record the route is the sole source of candidates, so the size
  // checks below count it alone.
  lookup.to_wgs84.clear();
  Crs paris = with_epsg(crs_of("+proj=longlat +ellps=intl +pm=2.33722917 +no_defs"), "4230");
  auto fwd = wgs84_hub_candidates(paris, own, lookup, "4230", std::nullopt, {}, {});
  ASSERT_EQ(fwd.size(), 1u);
  EXPECT_EQ(fwd[0].name, "route");
  EXPECT_EQ(fwd[0].method, "Concatenated");
  // The offset is the route's longitude rotation minus the CRS's prime meridian, in arc seconds:
  // (0 - 2.33722917) * 3600 = -8414.025012. In the inverse direction the sign flips.
  EXPECT_NE(fwd[0].operation.text.find("+proj=geogoffset +dlat=0 +dlon=-8414.025012"), std::string::npos)
      << fwd[0].operation.text;
  auto inv = wgs84_hub_candidates(own, paris, lookup, std::nullopt, "4230", {}, {});
  ASSERT_EQ(inv.size(), 1u);
  EXPECT_EQ(inv[0].name, "Inverse of route");
  EXPECT_NE(inv[0].operation.text.find("+dlon=8414.025012"), std::string::npos) << inv[0].operation.text;
  // The rotation now equals the prime meridian of the CRS, so the difference is zero and the
  // offset step is left out altogether.
  lookup.hub_routes["4230"][0].longitude_rotation = 2.33722917;
  auto no_offset = wgs84_hub_candidates(paris, own, lookup, "4230", std::nullopt, {}, {});
  ASSERT_EQ(no_offset.size(), 1u);
  EXPECT_EQ(no_offset[0].operation.text.find("geogoffset"), std::string::npos);
  EXPECT_EQ(no_offset[0].superseded, 0);
  // Each route ranks as the coded CRS's own search to WGS 84 ranks it: a concatenated operation by its own
  // supersession, as a record between the two datums, not its steps'; a route joined here of a rotation
  // and a record by the latest generation of the two, as a route through the rotation.
  struct Marked {
    const char* what;
    std::string table;
    crs::SupersededSet superseded;
    std::uint8_t generation;
    bool recorded;
  };
  // In the third case the operation is of generation 1 and its step of 3, and the result is 1, as
  // the steps of a recorded operation are not consulted. In the last the steps are of generations
  // 1 and 2, the larger is taken, and the candidate does not count as recorded.
  const Marked cases[] = {
      {"a superseded step", "concatenated_operation", {{{"other_transformation", "1763"}, 1}}, 0, true},
      {"the operation superseded", "concatenated_operation", {{{"concatenated_operation", "1612"}, 1}}, 1, true},
      {"both", "concatenated_operation",
       {{{"concatenated_operation", "1612"}, 1}, {{"other_transformation", "1763"}, 3}}, 1, true},
      {"a joined route's superseded steps", "",
       {{{"other_transformation", "1763"}, 1}, {{"helmert_transformation", "1134"}, 2}}, 2, false},
  };
  // The cases share one route and rewrite its table in place, so each iteration must set the table
  // before it calls the builder.
  for (const Marked& c : cases) {
    lookup.hub_routes["4230"][0].table = c.table;
    const auto marked = wgs84_hub_candidates(paris, own, lookup, "4230", std::nullopt, c.superseded, {});
    ASSERT_EQ(marked.size(), 1u) << c.what;
    EXPECT_EQ(marked[0].superseded, c.generation) << c.what;
    EXPECT_EQ(marked[0].recorded, c.recorded) << c.what;
  }
}

}  // namespace
}  // namespace meridra::crs
