/*
 * Calls the vector SQL functions directly through their function pointers and compares results as
 * strings, so values and errors alike become one expected literal. `call` holds the arguments and
 * passes them on as a span, and `show` renders what comes back with a prefix such as `B:`, `T:`,
 * `F:` or `E:`. Blobs made by one function are fed to others, which ties down the byte layout that
 * the builders, `exec_vector_extract` and the distance function share.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/core/vector/vector_functions.hpp"
#include "value_show.hpp"

namespace quorl::core {
namespace {

using namespace test;

using Fn = EngineResult<Value> (*)(std::span<const Value>);

// `args` is taken by value so the span handed to `f` points at live elements for the whole call.
std::string call(Fn f, std::vector<Value> args) { return show(f(args)); }

TEST(VectorFunctions, BuildAndExtract) {
  // Elements are little-endian 32-bit floats with no type byte: 2.5 is 0x40200000, stored as 00 00
  // 20 40.
  EXPECT_EQ(call(exec_vector32, {T("[1, 2.5, -3]")}), "B:0000803F00002040000040C0");
  EXPECT_EQ(call(exec_vector64, {T("[1]")}), "B:000000000000F03F02");
  // An empty 64-bit vector still carries its type byte 02, while an empty 32-bit one is a blob of
  // no bytes.
  EXPECT_EQ(call(exec_vector64, {T("[]")}), "B:02");
  EXPECT_EQ(call(exec_vector32, {T("[]")}), "B:");
  EXPECT_EQ(call(exec_vector32, {T(" [ ] ")}), "B:");
  // The trailing C2 A0 is a no-break space in UTF-8, so trimming has to go beyond ASCII blanks.
  EXPECT_EQ(call(exec_vector32, {T("\t[ 1 ,\n2 ]\xC2\xA0")}), "B:0000803F00000040");

  auto extract = [](Value v) { return call(exec_vector_extract, {std::move(v)}); };
  EXPECT_EQ(extract(*exec_vector32(std::vector<Value>{T("[0.1,2]")})), "T:[0.1,2]");
  EXPECT_EQ(extract(*exec_vector64(std::vector<Value>{T("[0.1]")})), "T:[0.1]");
  // Numbers print without an exponent, using the fewest digits that identify the 32-bit value,
  // padded with zeros. The float nearest 1e20 is really 100000002004087734272, yet prints as 1 and
  // twenty zeros.
  EXPECT_EQ(extract(*exec_vector32(std::vector<Value>{T("[1e20, -0, 0.0000001, -2.5, 1e-45]")})),
            "T:[100000000000000000000,-0,0.0000001,-2.5,0.000000000000000000000000000000000000000000001]");
  EXPECT_EQ(extract(B({})), "T:[]");
  EXPECT_EQ(extract(*exec_vector64(std::vector<Value>{T("[]")})), "T:[]");
  // Stored blobs may hold values no text builds.
  EXPECT_EQ(extract(B({0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x80, 0xFF})), "T:[NaN,-inf]");
  // A 32-bit blob with its type byte reads, and vector32 gives it back unchanged.
  EXPECT_EQ(extract(B({0, 0, 0x80, 0x3F, 1})), "T:[1]");
  EXPECT_EQ(call(exec_vector32, {B({0, 0, 0x80, 0x3F, 1})}), "B:0000803F01");
  EXPECT_EQ(call(exec_vector64, {*exec_vector64(std::vector<Value>{T("[1]")})}), "B:000000000000F03F02");
  // Six bytes: one 32-bit element, whatever the last byte; nine ending in 2: one 64-bit element.
  EXPECT_EQ(extract(B({0, 0, 0x80, 0x3F, 7, 7})), "T:[1]");
  EXPECT_EQ(extract(B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 2})), "T:[1]");
}

TEST(VectorFunctions, Errors) {
  struct E { Fn f; std::vector<Value> args; const char* want; };
  // Two blob cases differ by length: three bytes ending in 7 name an unknown type, while seven
  // bytes ending in 1 name the 32-bit type but leave six bytes, which is no multiple of four. 1e40
  // fails because it is beyond the largest 32-bit float.
  const E cases[] = {
      {exec_vector32, {T("[1,]")}, "Invalid vector value"},
      {exec_vector32, {T("[,1]")}, "Invalid vector value"},
      {exec_vector32, {T("1,2")}, "Invalid vector value"},
      {exec_vector32, {T("[1,abc]")}, "Invalid vector value"},
      {exec_vector32, {T("[1e40]")}, "Invalid vector value"},
      {exec_vector32, {T("[inf]")}, "Invalid vector value"},
      {exec_vector32, {T("[nan]")}, "Invalid vector value"},
      {exec_vector32, {T("[1 2]")}, "Invalid vector value"},
      {exec_vector32, {T("[")}, "Invalid vector value"},
      {exec_vector32, {I(1)}, "Invalid vector type"},
      {exec_vector32, {N()}, "Invalid vector type"},
      {exec_vector32, {}, "vector32 requires exactly one argument"},
      {exec_vector32, {*exec_vector64(std::vector<Value>{T("[1]")})}, "Invalid vector type"},
      {exec_vector64, {*exec_vector32(std::vector<Value>{T("[1]")})}, "Invalid vector type"},
      {exec_vector64, {T("[1]"), T("[2]")}, "vector64 requires exactly one argument"},
      {exec_vector_extract, {T("[1]")}, "Expected blob value"},
      {exec_vector_extract, {N()}, "Expected blob value"},
      {exec_vector_extract, {B({1, 2, 7})}, "Invalid vector type"},
      {exec_vector_extract, {B({1, 2, 3, 4, 5, 6, 1})}, "Invalid vector value"},
      {exec_vector_extract, {}, "vector_extract requires exactly one argument"},
      {exec_vector_distance_cos, {T("[1,2]"), T("[1,2,3]")}, "Invalid vector dimensions"},
      {exec_vector_distance_cos,
       {*exec_vector32(std::vector<Value>{T("[1]")}), *exec_vector64(std::vector<Value>{T("[1]")})},
       "Invalid vector type"},
      {exec_vector_distance_cos, {T("[0,0]"), T("[1,1]")}, "Invalid vector value"},
      {exec_vector_distance_cos, {T("[]"), T("[]")}, "Invalid vector value"},
      {exec_vector_distance_cos, {B({0, 0, 0xC0, 0x7F}), T("[1]")}, "Invalid vector value"},
      {exec_vector_distance_cos, {T("[1]")}, "vector_distance_cos requires exactly two arguments"},
  };
  for (const E& c : cases) EXPECT_EQ(call(c.f, c.args), std::string("E:Conversion error: ") + c.want);
}

// The distance is one minus the cosine, so it runs from 0 for the same direction to 2 for opposite
// ones. For [1,2] and [2,4] the dot product is 10 and the lengths multiply to 10, giving 0.
TEST(VectorFunctions, CosineDistance) {
  EXPECT_EQ(call(exec_vector_distance_cos, {T("[1,0]"), T("[0,1]")}), "F:1.0");
  EXPECT_EQ(call(exec_vector_distance_cos, {T("[1,2]"), T("[2,4]")}), "F:0.0");
  EXPECT_EQ(call(exec_vector_distance_cos, {*exec_vector64(std::vector<Value>{T("[1,0]")}),
                                            *exec_vector64(std::vector<Value>{T("[-1,0]")})}),
            "F:2.0");
  const double d = exec_vector_distance_cos(std::vector<Value>{T("[1,1]"), T("[1,0]")})->as_float();
  // The angle is 45 degrees, so the result is inexact and is compared with a tolerance.
  EXPECT_NEAR(d, 1 - 0.7071067811865476, 1e-7);
}

}  // namespace
}  // namespace quorl::core
