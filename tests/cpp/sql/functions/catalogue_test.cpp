/*
 * Checks how a function name and an argument count become a Func, and what a Func then reports
 * about itself. The first tests compare the debug text of resolve_function's result, which shows
 * the family and the member, or its error. The others build Func values directly and check their
 * SQL names, determinism, arity and the shared ownership of extension functions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sql/core/functions/func.hpp"
#include "sql/core/functions/resolve_function.hpp"

namespace quorl::core {
namespace {

// Folds success and failure into one string, so that a table can hold both kinds of row; the
// result is dereferenced only when it is ok.
std::string resolved(std::string_view name, std::uint64_t n) {
  EngineResult<Func> r = resolve_function(name, n);
  return r.ok() ? r->debug() : r.error().debug_string();
}

TEST(ResolveFunction, CountDependentNames) {
  struct Case { const char* name; std::uint64_t n; const char* want; };
  // The count can choose the family: max with 1 argument is the aggregate, with 2 or 5 the scalar,
  // and with 0 an error. A wrong count is normally named as such, but nullif with 1 argument is
  // reported as an unknown function.
  const Case cases[] = {
      {"count", 0, "Agg(Count0)"}, {"count", 1, "Agg(Count)"},
      {"count", 2, "ParseError(wrong number of arguments to function count())"},
      {"max", 1, "Agg(Max)"}, {"max", 2, "Scalar(Max)"}, {"max", 5, "Scalar(Max)"},
      {"min", 1, "Agg(Min)"}, {"min", 3, "Scalar(Min)"},
      {"min", 0, "ParseError(wrong number of arguments to function min())"},
      {"max", 0, "ParseError(wrong number of arguments to function max())"},
      {"avg", 1, "Agg(Avg)"}, {"avg", 2, "ParseError(wrong number of arguments to function avg())"},
      {"sum", 0, "ParseError(wrong number of arguments to function sum())"}, {"total", 1, "Agg(Total)"},
      {"group_concat", 1, "Agg(GroupConcat)"}, {"group_concat", 2, "Agg(GroupConcat)"},
      {"group_concat", 0, "ParseError(wrong number of arguments to function group_concat())"},
      {"group_concat", 3, "ParseError(wrong number of arguments to function group_concat())"},
      {"string_agg", 2, "Agg(StringAgg)"},
      {"string_agg", 1, "ParseError(wrong number of arguments to function string_agg())"},
      {"timediff", 2, "Scalar(TimeDiff)"},
      {"timediff", 1, "ParseError(wrong number of arguments to function timediff())"},
      {"nullif", 2, "Scalar(Nullif)"}, {"nullif", 1, "ParseError(no such function: nullif)"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.name, c.n), c.want) << c.name << "/" << c.n;
}

TEST(ResolveFunction, AnyCountNames) {
  struct Case { const char* name; const char* want; };
  const Case cases[] = {
      {"json_group_object", "Agg(JsonGroupObject)"}, {"jsonb_group_array", "Agg(JsonbGroupArray)"},
      {"like", "Scalar(Like)"}, {"glob", "Scalar(Glob)"}, {"changes", "Scalar(Changes)"},
      {"regexp", "Scalar(Regexp)"}, {"substring", "Scalar(Substring)"}, {"printf", "Scalar(Printf)"},
      {"pi", "Math(Pi)"}, {"log", "Math(Log)"}, {"trunc", "Math(Trunc)"}, {"acos", "Math(Acos)"},
      {"jsonb_replace", "Json(JsonbReplace)"}, {"jsonb_patch", "Json(JsonbPatch)"},
      {"json_replace", "Json(JsonReplace)"}, {"json_patch", "Json(JsonPatch)"}, {"json", "Json(Json)"},
      {"vector", "Vector(Vector)"}, {"vector_distance_cos", "Vector(VectorDistanceCos)"},
  };
  // Both 3 and 0 resolve to the same function, even for pi, so for these names a resolved Func
  // says nothing about whether the argument count fits.
  for (const Case& c : cases) {
    EXPECT_EQ(resolved(c.name, 3), c.want) << c.name;
    EXPECT_EQ(resolved(c.name, 0), c.want) << c.name;
  }
}

TEST(ResolveFunction, UnknownAndUnnormalisedNames) {
  // Names must arrive in lower case and without quotes. The texts like(2) and ->> are sql_name
  // results of real functions, so a name printed by sql_name cannot always be resolved again. One
  // argument suits avg and max, which leaves the spelling as the reason they fail.
  for (const char* name : {"cast", "like(2)", "quorl_rename_table", "->", "->>", "Avg", "MAX", "\"abs\"", "",
                           "no_such"}) {
    EXPECT_EQ(resolved(name, 1), std::string("ParseError(no such function: ") + name + ")") << name;
  }
}

TEST(Func, NamesAndDeterminism) {
  EXPECT_EQ(Func(ScalarFunc(ScalarFunc::Like)).sql_name(), "like(2)");
  // Count0 and Count share this name, so it does not identify the member.
  EXPECT_EQ(Func(AggFunc(AggFunc::Count0)).sql_name(), "count");
  EXPECT_EQ(Func(JsonFunc(JsonFunc::JsonArrowShiftExtract)).sql_name(), "->>");
  EXPECT_EQ(Func(AlterTableFunc(AlterTableFunc::RenameColumn)).sql_name(), "quorl_rename_column");
  EXPECT_EQ(Func(MathFunc(MathFunc::Log10)).sql_name(), "log10");

  // The scalar functions that read the clock, the connection or the random source are not deterministic.
  for (ScalarFuncKind k : {ScalarFunc::Changes, ScalarFunc::Random, ScalarFunc::RandomBlob, ScalarFunc::Date,
                             ScalarFunc::Time, ScalarFunc::TotalChanges, ScalarFunc::DateTime,
                             ScalarFunc::UnixEpoch, ScalarFunc::JulianDay, ScalarFunc::LastInsertRowid,
                             ScalarFunc::StrfTime, ScalarFunc::Printf, ScalarFunc::TimeDiff}) {
    EXPECT_FALSE(Func(ScalarFunc(k)).is_deterministic()) << ScalarFunc(k).debug_name();
  }
  int deterministic = 0;
  // The cast relies on the kinds being numbered from 0 to kCount - 1 without gaps.
  for (int i = 0; i < ScalarFunc::kCount; ++i)
    deterministic += ScalarFunc(static_cast<ScalarFuncKind>(i)).is_deterministic();
  // The 13 are the kinds listed above, so together the two checks prove that no other scalar
  // function is non-deterministic. A new one has to be added to the list and to this number.
  EXPECT_EQ(deterministic, ScalarFunc::kCount - 13);
  EXPECT_FALSE(Func(AggFunc(AggFunc::Sum)).is_deterministic());
  EXPECT_TRUE(Func(MathFunc(MathFunc::Sin)).is_deterministic());
  EXPECT_TRUE(Func(JsonFunc(JsonFunc::JsonSet)).is_deterministic());
  EXPECT_TRUE(Func(VectorFunc(VectorFunc::Vector64)).is_deterministic());
  EXPECT_TRUE(Func(AlterTableFunc(AlterTableFunc::RenameTable)).is_deterministic());
}

TEST(Func, MathArity) {
  EXPECT_EQ(MathFunc(MathFunc::Pi).arity(), MathFuncArity::NoArgument);
  EXPECT_EQ(MathFunc(MathFunc::Log).arity(), MathFuncArity::OneOrTwoArguments);
  for (MathFuncKind k : {MathFunc::Atan2, MathFunc::Mod, MathFunc::Pow, MathFunc::Power})
    EXPECT_EQ(MathFunc(k).arity(), MathFuncArity::TwoArguments);
  int one = 0;
  for (int i = 0; i < MathFunc::kCount; ++i)
    one += MathFunc(static_cast<MathFuncKind>(i)).arity() == MathFuncArity::OneArgument;
  // Pins the total, so adding a one-argument function or changing an arity shows up here.
  EXPECT_EQ(one, 23);
}

TEST(Func, ExternalSharesItsRecord) {
  // The null callbacks are enough because nothing here runs the aggregate; only its name, argument
  // count and ownership are examined.
  auto record = std::make_shared<ExternalFunc>(ExternalFunc{"median", ExternalAggregate{1, nullptr, nullptr, nullptr}});
  {
    Func f{ExternalFuncRef(record)};
    Func copy = f;
    // The owners are record, f and copy: copying a Func adds a reference to the same record
    // instead of duplicating it.
    EXPECT_EQ(record.use_count(), 3);
    EXPECT_EQ(copy.sql_name(), "median");
    EXPECT_EQ(copy.debug(), "External(median)");
    EXPECT_FALSE(copy.is_deterministic());
    EXPECT_TRUE(copy.external()->is_aggregate());
    EXPECT_EQ(copy, f);
  }
  // Leaving the block destroyed f and copy, and each gave its reference back.
  EXPECT_EQ(record.use_count(), 1);

  // Copies the aggregate out of the record into an object of its own; std::get would throw if the
  // record held another alternative.
  auto aggregate = std::make_shared<const ExternalAggregate>(std::get<ExternalAggregate>(record->implementation));
  AggFunc agg = AggFunc::external("median", aggregate);
  // An external AggFunc keeps the registered name apart in external_name, and as_str gives a fixed
  // text. A Func built from it therefore prints that text, unlike the Func above, which was built
  // from the record and prints median.
  EXPECT_STREQ(agg.as_str(), "extension function");
  EXPECT_EQ(agg.external_name(), "median");
  EXPECT_EQ(agg.external()->argc, 1);
  EXPECT_EQ(Func(agg).sql_name(), "extension function");
}

TEST(AggFunc, SqlNames) {
  struct Case { AggFunc::Kind kind; const char* name; };
  const Case cases[] = {
      {AggFunc::Avg, "avg"}, {AggFunc::Count, "count"}, {AggFunc::Count0, "count"},
      {AggFunc::GroupConcat, "group_concat"}, {AggFunc::StringAgg, "string_agg"}, {AggFunc::Total, "total"},
      {AggFunc::JsonbGroupObject, "jsonb_group_object"}, {AggFunc::External, "extension function"},
  };
  // as_str returns a C string, so the characters are compared; EXPECT_EQ would compare the
  // pointers.
  for (const Case& c : cases) EXPECT_STREQ(AggFunc(c.kind).as_str(), c.name);
}

}  // namespace
}  // namespace quorl::core
