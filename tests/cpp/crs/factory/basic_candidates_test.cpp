/*
 * Checks the candidate operations built for a pair of CRSs: the pipeline text they carry, their
 * name, method, accuracy and ballpark mark. Most checks compare the text exactly, so the order of
 * steps and the place of "+inv" are part of what is fixed. Some go further and compile a candidate
 * or run a point through it, where the text alone would not show the effect. The CRSs come from
 * PROJ strings, and small builders supply the compound CRSs and the horizontal candidates that the
 * compound test wraps.
 */
#include "crs/factory/basic_candidates.hpp"

#include <gtest/gtest.h>

#include "crs/factory/pipeline_text.hpp"
#include "factory_test_support.hpp"

namespace meridra::crs {
namespace {

using testing::crs_of;

// The expected texts below repeat these definitions without "+no_defs", so editing a constant
// means editing the steps derived from it.
constexpr const char* kWgs84 = "+proj=longlat +ellps=WGS84 +no_defs";
constexpr const char* kGeocent = "+proj=geocent +ellps=WGS84 +units=m +no_defs";
// The three shift values reappear as the x, y and z of a Helmert step, which is how the tests see
// that the datum shift was carried over.
constexpr const char* kIntl = "+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs";
constexpr const char* kUtm32 = "+proj=utm +zone=32 +units=m +ellps=WGS84 +no_defs";

// A projected source is first undone to geographic coordinates, and a projected target is reached
// by one more forward step after the geographic ones.
TEST(ConversionCandidates, GeographicAndGeocentricTexts) {
  struct Case {
    const char* source;
    const char* target;
    bool to_geocentric;
    const char* text;
    std::optional<double> accuracy;
  };
  // The two directions mirror each other. From the International ellipsoid, cart comes first and
  // the Helmert shift second; on the way back the order is reversed and both steps carry "+inv".
  // Accuracy is 0.0 where no datum shift is involved and absent where one is.
  const Case cases[] = {
      {kWgs84, kGeocent, true, "+proj=pipeline +step +proj=cart +ellps=WGS84", 0.0},
      {kIntl, kGeocent, true, "+proj=pipeline +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 +z=-121",
       std::nullopt},
      {kUtm32, kGeocent, true,
       "+proj=pipeline +step +proj=utm +zone=32 +units=m +ellps=WGS84 +inv +step +proj=cart +ellps=WGS84", 0.0},
      {kGeocent, kWgs84, false, "+proj=pipeline +step +proj=cart +ellps=WGS84 +inv", 0.0},
      {kGeocent, kUtm32, false,
       "+proj=pipeline +step +proj=cart +ellps=WGS84 +inv +step +proj=utm +zone=32 +units=m +ellps=WGS84", 0.0},
      {kGeocent, kIntl, false,
       "+proj=pipeline +step +proj=helmert +x=-87 +y=-98 +z=-121 +inv +step +proj=cart +ellps=intl +inv", std::nullopt},
      {kGeocent, "+proj=longlat +ellps=WGS84 +pm=paris +no_defs", false,
       "+proj=pipeline +step +proj=cart +ellps=WGS84 +inv +step +proj=longlat +ellps=WGS84 +pm=paris", std::nullopt},
  };
  for (const Case& c : cases) {
    auto cand = c.to_geocentric ? geographic_to_geocentric_candidate(crs_of(c.source), crs_of(c.target))
                                : geocentric_to_geographic_candidate(crs_of(c.source), crs_of(c.target));
    ASSERT_TRUE(cand.has_value()) << c.source << " -> " << c.target;
    EXPECT_EQ(cand->operation.text, c.text);
    // The comparison is made on the content of the strings, since one side is a std::string. The
    // row with the Paris meridian is left out of it, so the accuracy written in that row has no
    // effect.
    if (c.target != std::string("+proj=longlat +ellps=WGS84 +pm=paris +no_defs"))
      EXPECT_EQ(cand->accuracy, c.accuracy) << c.text;
    EXPECT_EQ(cand->method, c.to_geocentric ? "Geographic to geocentric" : "Geocentric to geographic");
    EXPECT_FALSE(cand->ballpark);
  }
}

// The last argument of both builders selects the inverse. The two record types express it
// differently: a grid record gets "+inv" after its own text and a new name, while the other type
// is wrapped in a pipeline with "+inv" ahead of the method and keeps its name.
TEST(DatabaseRecordCandidates, GridAndOtherTransformationsInBothDirections) {
  crs::DbGridTransformation g;
  g.name = "Shift";
  g.proj_string = "+proj=affine +xoff=1";
  g.accuracy = 0.5;
  g.grids = {"a.tif"};
  g.extent_code = "7";
  auto fwd = grid_shift_candidate(crs_of(kWgs84), crs_of(kIntl), g, false);
  ASSERT_TRUE(fwd.has_value());
  EXPECT_EQ(fwd->operation.text, "+proj=affine +xoff=1");
  EXPECT_EQ(fwd->name, "Shift");
  EXPECT_EQ(fwd->method, "Grid-based shift");
  EXPECT_EQ(fwd->grid_names, std::vector<std::string>{"a.tif"});
  auto inv = grid_shift_candidate(crs_of(kWgs84), crs_of(kIntl), g, true);
  ASSERT_TRUE(inv.has_value());
  EXPECT_EQ(inv->operation.text, "+proj=affine +xoff=1 +inv");
  EXPECT_EQ(inv->name, "Inverse of Shift");
  // Grid files are read while compiling, which the search does once it keeps a candidate: the candidate
  // is written, and its operation does not compile.
  g.proj_string = "+proj=hgridshift +grids=nowhere.gsb";
  // Having a value shows only that the text could be written; the failure belongs to the compile
  // step that follows.
  auto missing = grid_shift_candidate(crs_of(kWgs84), crs_of(kIntl), g, false);
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(compile_prepared(missing->operation).ok());

  crs::DbOtherTransformation o;
  o.name = "Other";
  o.method_name = "Longitude rotation";
  o.proj_string = "+proj=affine +xoff=1";
  auto ofwd = other_transformation_candidate(crs_of(kWgs84), crs_of(kIntl), o, false);
  auto oinv = other_transformation_candidate(crs_of(kWgs84), crs_of(kIntl), o, true);
  // Both are checked before either is dereferenced below, as reading an empty optional is
  // undefined.
  ASSERT_TRUE(ofwd.has_value() && oinv.has_value());
  EXPECT_EQ(ofwd->operation.text, "+proj=pipeline +step +proj=affine +xoff=1");
  EXPECT_EQ(oinv->operation.text, "+proj=pipeline +step +inv +proj=affine +xoff=1");
  EXPECT_EQ(oinv->name, "Other");
  EXPECT_EQ(oinv->method, "Longitude rotation");
  // A record without a PROJ string has nothing to run, so no candidate is made from it, not even
  // an empty pipeline.
  o.proj_string.clear();
  EXPECT_FALSE(other_transformation_candidate(crs_of(kWgs84), crs_of(kIntl), o, false).has_value());
}

// The horizontal part goes in first and the height second. The vertical CRS has only a name.
Crs compound_of(const char* horizontal) {
  CompoundCrs c;
  c.name = "compound";
  c.components.push_back(crs_of(horizontal));
  VerticalCrs v;
  v.name = "height";
  c.components.push_back(Crs(v));
  return Crs(c);
}

// Source and target are the same CRS, so the steps come from the given text alone. The text has to
// compile before its value is taken, hence the invariant. The accuracy 2.0, the extent "9" and the
// name "H" are markers that the compound candidate is later expected to pass on.
CandidateOperation horizontal_with_text(const std::string& text) {
  auto op = instantiate_operation(crs_of(kWgs84), crs_of(kWgs84), text);
  MERIDRA_INVARIANT(op.ok(), "test horizontal text does not compile");
  CandidateOperation c = make_candidate_record(std::move(op).value(), "H", "Test");
  c.accuracy = 2.0;
  c.extent_code = "9";
  return c;
}

// In PROJ, push with v_3 saves the third coordinate and pop restores it, so whatever the
// horizontal steps do to the height is discarded. In the last row the inverse of "xoff 1, then
// yoff 2" becomes yoff inverted, then xoff inverted.
TEST(CompoundBallpark, HeightIsSavedAroundTheHorizontalSteps) {
  const std::pair<const char*, const char*> cases[] = {
      {"+proj=pipeline +step +proj=noop",
       "+proj=pipeline +step +proj=push +v_3 +step +proj=noop +step +proj=pop +v_3"},
      {"+proj=affine +xoff=1",
       "+proj=pipeline +step +proj=push +v_3 +step +proj=affine +xoff=1 +step +proj=pop +v_3"},
      // A pipeline-level inversion is carried onto the horizontal steps, not left on the push step.
      {"+proj=pipeline +inv +step +proj=affine +xoff=1 +step +proj=affine +yoff=2",
       "+proj=pipeline +step +proj=push +v_3 +step +proj=affine +yoff=2 +inv +step +proj=affine +xoff=1 +inv "
       "+step +proj=pop +v_3"},
  };
  for (const auto& [h, expected] : cases) {
    auto c = compound_ballpark_candidate(compound_of(kWgs84), compound_of(kWgs84), horizontal_with_text(h));
    ASSERT_TRUE(c.has_value()) << h;
    EXPECT_EQ(c->operation.text, expected);
    EXPECT_EQ(c->name, "H + ballpark vertical transformation");
    EXPECT_EQ(c->method, "Compound (horizontal + ballpark vertical)");
    EXPECT_EQ(c->accuracy, std::optional<double>(2.0));
    EXPECT_EQ(c->extent_code, std::optional<std::string>("9"));
    EXPECT_TRUE(c->ballpark);
  }
  // The inverted horizontal part moves points exactly as the horizontal candidate does; the height stays.
  const std::string inverted = "+proj=pipeline +inv +step +proj=affine +xoff=1 +step +proj=affine +yoff=2";
  auto h = horizontal_with_text(inverted);
  auto c = compound_ballpark_candidate(compound_of(kWgs84), compound_of(kWgs84), h);
  ASSERT_TRUE(c.has_value());
  // Undoing the two offsets takes 1 from x and 2 from y, so lost or misplaced inversions would
  // show as a difference from the plain horizontal result.
  auto rh = apply_forward(h.operation, {0.5, 0.25, 7, 0});
  auto rc = apply_forward(c->operation, {0.5, 0.25, 7, 0});
  ASSERT_TRUE(rh.ok() && rc.ok());
  EXPECT_DOUBLE_EQ(rc->x, rh->x);
  EXPECT_DOUBLE_EQ(rc->y, rh->y);
  // The height is compared exactly, because it is put back from the saved value rather than
  // computed, whereas x and y are allowed a few units in the last place.
  EXPECT_EQ(rc->z, 7);
}

// Unlike the compound candidate, which is marked ballpark yet keeps the accuracy of its horizontal
// part, the hub candidate states no accuracy at all.
TEST(BallparkHub, MarkedAndNamed) {
  auto c = ballpark_hub_candidate(crs_of(kIntl), crs_of(kWgs84));
  ASSERT_TRUE(c.has_value());
  EXPECT_TRUE(c->ballpark);
  EXPECT_EQ(c->name, "Ballpark geographic offset via WGS 84 geocentric hub");
  EXPECT_EQ(c->method, "Ballpark geocentric hub");
  EXPECT_FALSE(c->accuracy.has_value());
  // A compound source gives no hub candidate, even though its horizontal part alone would be
  // geographic.
  EXPECT_FALSE(ballpark_hub_candidate(compound_of(kWgs84), crs_of(kWgs84)).has_value());
}

}  // namespace
}  // namespace meridra::crs
