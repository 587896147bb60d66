/*
 * Builds the tinshift operation by name from a parameter string and an in-memory file map, then
 * checks how the file is looked up and how points are shifted. Failures to build are compared by
 * error code. A successful setup is run forward and backward, inside and outside the
 * triangulation.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/contexts.hpp"
#include "engine/core/ellipsoid.hpp"
#include "compiler/tokenizer.hpp"
#include "../../grids/tinshift/tin_doc.hpp"
#include "transformations/registry.hpp"

namespace meridra::transformations {
namespace {

engine::OpResult<engine::TransformationSetup> build(std::string_view params, const engine::FileMap& files) {
  const engine::Ellipsoid ell = engine::Ellipsoid::named("GRS80").value();
  const engine::ParamList list = engine::tokenize_proj_string(params);
  const engine::TransformationContext ctx{ell, list, files};
  return transformation_by_name("tinshift", ctx);
}

// Success maps to -1, so one table can hold the parameter strings that build beside those that
// fail.
int kind(std::string_view params, const engine::FileMap& files) {
  auto r = build(params, files);
  return r.ok() ? -1 : r.error().code();
}

TEST(TinShiftOp, FileComesWholeFromTheProvider) {
  engine::FileMap files;
  files.add("a.json", test::TinDoc{}.bytes());
  // A file whose name contains a comma shows that the value of grids is not split into a list;
  // otherwise b.json, which is not in the map, would be looked up.
  files.add("a.json,b.json", test::TinDoc{}.bytes());
  // The byte 0xFF cannot occur in UTF-8, while bad.json is well-formed JSON that lacks the
  // required members. Both give the same kind.
  files.add("latin1.json", {0xFF, '{', '}'});
  files.add("bad.json", {'{', '}'});
  struct Case {
    const char* params;
    int kind;
  };
  // A leading @ does not mark the grid as optional: it stays part of the name, so the lookup
  // fails. A bare +grids counts as given and fails as a file not found (5), unlike no parameter at
  // all (2).
  const Case cases[] = {
      {"", 2},
      {"+file=a.json", -1},
      {"+grids=a.json", -1},
      {"+grids=b.json +file=a.json", 5},  // grids wins even when only file is there
      {"+grids=a.json,b.json", -1},       // one name, comma included
      {"+grids=a.json,c.json", 5},
      {"+grids=@a.json", 5},
      {"+grids", 5},
      {"+grids=latin1.json", 3},
      {"+grids=bad.json", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(kind(c.params, files), c.kind) << c.params;
}

TEST(TinShiftOp, ShiftsAndReportsPointsOutside) {
  engine::FileMap files;
  files.add("t.json", test::TinDoc{}.bytes());
  auto setup = build("+grids=t.json", files);
  ASSERT_TRUE(setup.ok());
  EXPECT_EQ(setup->left, engine::IoUnits::Whatever);
  EXPECT_EQ(setup->right, engine::IoUnits::Whatever);
  const auto& op = *setup->operation;
  EXPECT_TRUE(op.has_inverse());
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(op.fmt().rfind("TinShiftTransform { index: TinShiftIndex { file: TinShiftFile {", 0), 0u);

  // The expected shift at this point is (+1, +2, +1.25). Feeding the result to the inverse must
  // restore the input, and the time is carried through both ways.
  auto f = op.fwd4d({7.5, 2.5, 10, 2020.5});
  ASSERT_TRUE(f.ok());
  EXPECT_NEAR(f->x, 8.5, 1e-12);
  EXPECT_NEAR(f->y, 4.5, 1e-12);
  EXPECT_NEAR(f->z, 11.25, 1e-12);
  EXPECT_EQ(f->t, 2020.5);
  auto i = op.inv4d(*f);
  ASSERT_TRUE(i.ok());
  EXPECT_NEAR(i->x, 7.5, 1e-12);
  EXPECT_NEAR(i->z, 10, 1e-12);
  EXPECT_EQ(i->t, 2020.5);

  // A point outside the triangles is an error in both directions and is not returned unshifted.
  for (auto r : {op.fwd4d({-5, 5, 0, 0}), op.inv4d({-5, 5, 0, 0})}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().code(), 11);
  }
  EXPECT_TRUE(op.fwd4d({2.5, 5, 0, 0}).ok());  // a failed point leaves the operation usable
}

}  // namespace
}  // namespace meridra::transformations
