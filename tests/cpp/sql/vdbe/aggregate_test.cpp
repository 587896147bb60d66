// The built-in aggregates through AggStep and AggFinal: empty groups, NULLs left out, exact integer
// sums with overflow detection, mixed kinds in min and max, and group_concat's separators.
#include <cmath>

#include "vdbe_fixture.hpp"

namespace quorl::core::vdbe::testing {
namespace {

// The aggregate of `values` (one AggStep each, then AggFinal): its debug form, or the error's text.
std::string aggregate(AggFunc func, const std::vector<Value>& values, Value separator = T(",")) {
  Rows rows;
  for (const Value& v : values) rows.push_back({v, separator});
  auto r = run_aggregate(func, rows);
  return r.ok() ? r->debug() : r.error().to_string();
}

using K = AggFunc::Kind;

TEST(AggregateTest, EmptyGroups) {
  EXPECT_EQ(aggregate(K::Count, {}), I(0).debug());
  EXPECT_EQ(aggregate(K::Count0, {}), I(0).debug());
  EXPECT_EQ(aggregate(K::Total, {}), F(0.0).debug());
  for (K k : {K::Sum, K::Avg, K::Min, K::Max, K::GroupConcat}) EXPECT_EQ(aggregate(k, {}), N().debug());
}

TEST(AggregateTest, NullsAreLeftOut) {
  EXPECT_EQ(aggregate(K::Count, {I(1), N(), I(2)}), I(2).debug());
  EXPECT_EQ(aggregate(K::Count0, {I(1), N(), I(2)}), I(3).debug());
  // A group of NULLs only: sum is NULL, total 0.0, avg NULL.
  EXPECT_EQ(aggregate(K::Sum, {N(), N()}), N().debug());
  EXPECT_EQ(aggregate(K::Total, {N(), N()}), F(0.0).debug());
  EXPECT_EQ(aggregate(K::Avg, {N(), N()}), N().debug());
  // avg is not absorbed by a NULL, and divides by the non-NULL count.
  EXPECT_EQ(aggregate(K::Avg, {I(1), N(), I(2)}), F(1.5).debug());
  EXPECT_EQ(aggregate(K::Max, {N(), I(3)}), I(3).debug());
}

TEST(AggregateTest, Sums) {
  EXPECT_EQ(aggregate(K::Sum, {I(1), I(2)}), I(3).debug());
  EXPECT_EQ(aggregate(K::Sum, {I(1), F(2.5)}), F(3.5).debug());
  EXPECT_EQ(aggregate(K::Total, {I(1), I(2)}), F(3.0).debug());
  EXPECT_EQ(aggregate(K::Avg, {I(1), I(2)}), F(1.5).debug());
  EXPECT_EQ(aggregate(K::Sum, {T("3"), T("1.5")}), F(4.5).debug());
  // An integer sum that leaves 64 bits is an error, not a wrapped number.
  EXPECT_EQ(aggregate(K::Sum, {I(INT64_MAX), I(1)}), "Runtime error: integer overflow");
  // total and avg continue in floating point.
  EXPECT_EQ(aggregate(K::Total, {I(INT64_MAX), I(1)}), F(9223372036854775808.0).debug());
  EXPECT_EQ(aggregate(K::Avg, {I(INT64_MAX), I(INT64_MAX)}), F(9223372036854775807.0).debug());
}

TEST(AggregateTest, MinAndMaxOrderMixedKinds) {
  EXPECT_EQ(aggregate(K::Max, {I(3), I(7), I(5)}), I(7).debug());
  EXPECT_EQ(aggregate(K::Max, {T("b"), T("ab"), T("c")}), T("c").debug());
  EXPECT_EQ(aggregate(K::Min, {T("b"), T("ab"), T("c")}), T("ab").debug());
  // Numbers compare across kinds; then NULL < numbers < text < blob.
  EXPECT_EQ(aggregate(K::Max, {I(1), F(2.5)}), F(2.5).debug());
  EXPECT_EQ(aggregate(K::Max, {I(1), T("a"), B({0})}), B({0}).debug());
  EXPECT_EQ(aggregate(K::Min, {B({0}), T("a"), I(9)}), I(9).debug());
  EXPECT_EQ(aggregate(K::Max, {N(), T("x"), N()}), T("x").debug());
  // A NaN sorts below every other number, deterministically.
  EXPECT_EQ(aggregate(K::Max, {F(NAN), I(-5)}), I(-5).debug());
}

TEST(AggregateTest, GroupConcat) {
  EXPECT_EQ(aggregate(K::GroupConcat, {T("a"), T("b"), T("c")}), T("a,b,c").debug());
  EXPECT_EQ(aggregate(K::StringAgg, {T("a"), T("b"), T("c")}, T(";")), T("a;b;c").debug());
  // NULLs add nothing, not even a separator.
  EXPECT_EQ(aggregate(K::GroupConcat, {T("a"), N(), T("b")}), T("a,b").debug());
  // A leading empty text is a value like any other.
  EXPECT_EQ(aggregate(K::GroupConcat, {T(""), T("b")}), T(",b").debug());
  EXPECT_EQ(aggregate(K::GroupConcat, {I(1), F(2.5)}), T("1,2.5").debug());
  EXPECT_EQ(aggregate(K::GroupConcat, {N()}), N().debug());
}

}  // namespace
}  // namespace quorl::core::vdbe::testing
