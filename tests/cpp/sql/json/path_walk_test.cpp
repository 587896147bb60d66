#include "sql/core/json/jsonb/path_walk.hpp"

#include "json_test_util.hpp"
#include "sql/core/json/jsonb/located_element.hpp"

namespace quorl::core {
namespace {

using json_test::bytes;
using json_test::jsonb;
using json_test::text_of;

constexpr auto Replace = PathEditMode::Replace;
constexpr auto Insert = PathEditMode::Insert;
constexpr auto Set = PathEditMode::Set;

// Walks `path` over `doc` in `mode` and stores `value` there; the document text afterwards, or the
// walk's error message.
std::string edit(std::string_view doc, std::string_view path, PathEditMode mode, std::string_view value = "9") {
  JsonbValue buf = jsonb(doc);
  const JsonbValue before = buf;
  auto p = parse_json_path(path);
  EXPECT_TRUE(p.ok()) << path;
  auto walk = jsonb_navigate_path(buf, *p, mode);
  if (!walk.ok()) {
    EXPECT_EQ(buf, before) << "a failed walk changed " << doc << " at " << path;
    return "error: " + walk.error().message();
  }
  auto st = replace_located_element(buf, jsonb(value), std::move(walk->trail));
  EXPECT_TRUE(st.ok()) << doc << " " << path;
  EXPECT_TRUE(check_jsonb_root(buf).ok());
  return text_of(buf);
}

TEST(JsonbPathWalk, MembersAndElements) {
  struct Case { const char* doc; const char* path; PathEditMode mode; const char* want; };
  const Case cases[] = {
      {"{}", "$.a", Set, "{\"a\":9}"},
      {"{}", "$.a", Replace, "error: Mode does not allow insert cannot create new key!"},
      {"{\"a\":1}", "$.a", Insert, "error: Cant replace"},
      {"{\"a\":1}", "$.a", Replace, "{\"a\":9}"},
      {"[1]", "$.a", Set, "error: Looks like this is noop"},
      {"[1,2]", "$[5]", Set, "error: Not found!"},
      {"[1,2]", "$[2]", Set, "[1,2,9]"},
      {"[1,2]", "$[2]", Insert, "[1,2,9]"},
      {"[1,2]", "$[#]", Set, "[1,2,9]"},
      {"[1,2]", "$[#]", Insert, "[1,2,9]"},
      {"[1,2]", "$[#]", Replace, "error: Not found!"},
      {"[1]", "$[0]", Insert, "error: Not found!"},
      {"[1]", "$[#-1]", Insert, "error: Not found!"},
      {"[1,2]", "$[#-1]", Set, "[1,9]"},
      {"[1,2]", "$[#-3]", Set, "error: Element with negative index not found"},
      {"{\"a\":1}", "$[0]", Set, "error: Root is not an array"},
      // Below the root an element is created only right after the last one, as at the root.
      {"[[1]]", "$[0][1]", Set, "[[1,9]]"},
      {"[[1]]", "$[0][5]", Set, "error: Not found!"},
      {"[[1]]", "$[0][#-1]", Replace, "[[9]]"},
      {"[[1]]", "$[0][#-2]", Replace, "error: Element with negative index not found"},
      // An empty object of the document is a value, not a place for elements: no edit makes it an array.
      {"[{}]", "$[0][0]", Set, "error: Key should be string"},
      {"[{}]", "$[0][#]", Insert, "error: Key should be string"},
      {"[]", "$[#][0]", Set, "[[9]]"},
      // Insert refuses an existing target only, not the containers on the way to it.
      {"{\"a\":{\"x\":1}}", "$.a.y", Insert, "{\"a\":{\"x\":1,\"y\":9}}"},
      {"{\"a\":{\"x\":1}}", "$.a.x", Insert, "error: Cant replace"},
      {"[[1]]", "$[0][#]", Insert, "[[1,9]]"},
      {"[[1]]", "$[0][0]", Insert, "error: Not found!"},
      {"[{}]", "$[0][1]", Set, "error: Key should be string"},
      {"[{\"a\":1}]", "$[0][0]", Set, "error: Key should be string"},
      {"[{}]", "$[0][0]", Replace, "error: Key should be string"},
      // A key followed by a position.
      {"{}", "$.a[0]", Set, "{\"a\":[9]}"},
      {"{}", "$.a[#]", Insert, "{\"a\":[9]}"},
      {"{}", "$.a[1]", Set, "error: cant create new arr with idx"},
      {"{}", "$.a[0]", Replace, "error: Not found"},
      {"{\"a\":[1]}", "$.a[#]", Set, "{\"a\":[1,9]}"},
      {"{\"a\":[1]}", "$.a[#]", Insert, "{\"a\":[1,9]}"},
      {"{\"a\":[1]}", "$.a[1]", Insert, "{\"a\":[1,9]}"},
      {"{\"a\":[1]}", "$.a[0]", Insert, "error: Not found!"},
      {"{\"a\":[1]}", "$.a[#]", Replace, "error: Cant insert"},
      {"{\"a\":[1]}", "$.a[2]", Set, "error: Not found!"},
      {"{\"a\":[1,2]}", "$.a[#-2]", Set, "{\"a\":[9,2]}"},
      {"{\"a\":[1,2]}", "$.a[#-3]", Set, "error: ERROR: Element at negative index -3 not found"},
      {"{\"a\":1}", "$.a[0]", Set, "error: Should be array"},
      {"[1]", "$.a[0]", Set, "error: Not an object"},
      // Deep creation: each created container is sized right.
      {"{}", "$.a.b.c", Set, "{\"a\":{\"b\":{\"c\":9}}}"},
      {"{}", "$.a[0].b[0][0]", Set, "{\"a\":[{\"b\":[[9]]}]}"},
      {"[[[[1]]]]", "$[0][0][0][0]", Set, "[[[[9]]]]"},
      {"[[[[1]]]]", "$[0][0][0][1]", Set, "[[[[1,9]]]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(edit(c.doc, c.path, c.mode), c.want) << c.doc << " " << c.path;
}

TEST(JsonbPathWalk, KeysMatchByTheirCharacters) {
  struct Case { const char* doc; const char* path; const char* want; };
  const Case cases[] = {
      {"{\"a b\":1}", "$.\"a b\"", "{\"a b\":9}"},
      {"{\"a\\u0020b\":1}", "$.\"a b\"", "{\"a\\u0020b\":9}"},
      {"{'a b':1}", "$.a b", "{\"a b\":9}"},
      {"{\"a\\\"b\":1}", "$.\"a\\\"b\"", "{\"a\\\"b\":9}"},
      {"{\"a\\nb\":1}", "$.\"a\\nb\"", "{\"a\\nb\":9}"},
      {"{'it\\'s':1}", "$.it's", "{\"it's\":9}"},
      {"{\"x\":1,\"x\":2}", "$.x", "{\"x\":9,\"x\":2}"},
  };
  for (const Case& c : cases) EXPECT_EQ(edit(c.doc, c.path, Replace), c.want) << c.doc << " " << c.path;
}

// A created key is stored so that it writes back as valid JSON naming the same characters.
TEST(JsonbPathWalk, CreatedKeysNeedingEscapesStayValid) {
  struct Case { const char* path; const char* want; };
  const Case cases[] = {
      {"$.\"a\\\"b\"", "{\"a\\\"b\":9}"},
      {"$.\"a\\\\b\"", "{\"a\\\\b\":9}"},
      {"$.\"tab\\there\"", "{\"tab\\there\":9}"},
      {"$.a\\b", "{\"a\\\\b\":9}"},
      {"$.\"x.y\"", "{\"x.y\":9}"},
  };
  for (const Case& c : cases) {
    const std::string out = edit("{}", c.path, Set);
    EXPECT_EQ(out, c.want) << c.path;
    // The written text reads back, and the same path finds the member again.
    EXPECT_EQ(edit(out, c.path, Replace, "7"), std::string(c.want).replace(std::string(c.want).find("9"), 1, "7"));
  }
}

TEST(JsonbPathWalk, HeadersGrowThroughEveryAncestor) {
  // The inner array's payload grows from 11 to 12 bytes (a two-byte header), and so does every ancestor's.
  const std::string inner = "[\"abcdefghij\"]";  // payload 11 bytes
  EXPECT_EQ(edit("{\"k\":[" + inner + "]}", "$.k[0][#]", Set, "true"),
            "{\"k\":[[\"abcdefghij\",true]]}");
  JsonbValue buf = jsonb("[[1]]");
  auto walk = jsonb_navigate_path(buf, *parse_json_path("$[0][0]"), Set);
  ASSERT_TRUE(replace_located_element(buf, jsonb("\"abcdefghijkl\""), std::move(walk->trail)).ok());
  EXPECT_EQ(text_of(buf), "[[\"abcdefghijkl\"]]");
  EXPECT_EQ(buf[0], 0xCB);  // outer array: two-byte header
  EXPECT_EQ(buf[2], 0xCB);  // inner array too
}

TEST(JsonbPathWalk, FailedWalkAfterCreationLeavesTheDocument) {
  // $.a is created, then [1] cannot be: the document is as it was.
  EXPECT_EQ(edit("{}", "$.a.b[1]", Set), "error: cant create new arr with idx");
  EXPECT_EQ(edit("{\"x\":1}", "$.y.z[5]", Insert), "error: cant create new arr with idx");
}

TEST(JsonbPathWalk, LookupAndRemoval) {
  const JsonbValue doc = jsonb("{\"a\":{\"b\":[1,2,3]}}");
  auto at = jsonb_locate_path(doc, *parse_json_path("$.a.b[1]"));
  ASSERT_TRUE(at.ok());
  EXPECT_EQ(doc[*at], 0x13);
  EXPECT_EQ(jsonb_locate_path(doc, *parse_json_path("$.a.x")).error().message(),
            "Mode does not allow insert cannot create new key!");

  struct Case { const char* doc; const char* path; const char* want; };
  const Case cases[] = {
      {"[1,2,3]", "$[1]", "[1,3]"},
      {"{\"a\":1,\"b\":2}", "$.a", "{\"b\":2}"},
      {"{\"a\":{\"b\":[1,2,3]}}", "$.a.b[#-1]", "{\"a\":{\"b\":[1,2]}}"},
      {"[[1,2]]", "$[0][0]", "[[2]]"},
      {"{\"a\":[\"abcdefghijkl\"]}", "$.a[0]", "{\"a\":[]}"},
      {"[1]", "$", "null"},
  };
  for (const Case& c : cases) {
    JsonbValue buf = jsonb(c.doc);
    auto walk = jsonb_navigate_path(buf, *parse_json_path(c.path), Replace);
    ASSERT_TRUE(walk.ok()) << c.path;
    ASSERT_TRUE(remove_located_element(buf, std::move(walk->trail)).ok()) << c.path;
    EXPECT_EQ(text_of(buf), c.want) << c.doc << " " << c.path;
  }
  JsonbValue buf = jsonb("[1]");
  EXPECT_EQ(remove_located_element(buf, {}).error().message(), "Nothing to operate on!");
  EXPECT_EQ(replace_located_element(buf, bytes({0x00}), {}).error().message(), "Nothing to operate on!");
}

TEST(JsonbPathWalk, MalformedDocumentsAreRefused) {
  struct Case { JsonbValue doc; const char* path; };
  std::vector<Case> cases = {
      {bytes({0x4C, 0x13, '1', 0x13, '2'}), "$.a"},       // a number as key
      {bytes({0x3C, 0x17, 'a', 0x33, '1'}), "$.a"},       // value past the object
      {bytes({0x3C, 0x17, 0xFF, 0x00}), "$.x"},           // key not UTF-8
      {bytes({0x2B, 0x23, '1', '2'}), "$[0]"},            // element past the array
  };
  for (Case& c : cases) {
    auto r = jsonb_navigate_path(c.doc, *parse_json_path(c.path), Set);
    EXPECT_FALSE(r.ok()) << c.path;
  }
}

}  // namespace
}  // namespace quorl::core
