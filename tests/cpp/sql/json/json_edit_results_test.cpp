// What the JSON functions that change a document give back, through SQL: the changed document as JSON
// text whatever its root, an edit that never replaces a value on its way, and positions counted from the
// end of an array (#-N, where #-0 is # itself).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../api/select_cases.hpp"

namespace quorl {
namespace {

using testing::expect_selects;

// An edit makes the members and elements missing on its path, but an object already in the document is a
// value like any other: an array position addresses nothing in it, and no edit turns it into an array.
TEST(JsonEditResults, AnExistingObjectIsNeverMadeAnArray) {
  auto c = testing::memory_connection();
  expect_selects(*c, {
      {"json_insert('[{}]', '$[0][#]', 7)", "[{}]"},
      {"json_set('{\"b\":[{}]}', '$.b[0][#]', 7)", "{\"b\":[{}]}"},
      {"json_set('[{}]', '$[0][0]', 7)", "[{}]"},
      {"json_insert('[{}]', '$[0][0]', 7)", "[{}]"},
      {"json_set('{\"a\":{}}', '$.a[0]', 7)", "{\"a\":{}}"},
      {"json(jsonb_set('[{}]', '$[0][#]', 7))", "[{}]"},
      {"json(jsonb_insert('{\"b\":[{}]}', '$.b[0][0]', 7))", "{\"b\":[{}]}"},
      {"json_set('[{},{}]', '$[1][#]', 7, '$[0].k', 8)", "[{\"k\":8},{}]"},
      // What the same edit creates on its way still takes the position.
      {"json_set('[]', '$[0][0]', 7)", "[[7]]"},
      {"json_insert('{}', '$.a[0][0]', 7)", "{\"a\":[[7]]}"},
      {"json_set('{}', '$.a.b[#]', 7)", "{\"a\":{\"b\":[7]}}"},
      {"json_set('[[]]', '$[0][#][#]', 7)", "[[[7]]]"},
      {"json(jsonb_set('[]', '$[#][0]', 7))", "[[7]]"},
  });
}

// The changed document is JSON text whatever its root: a scalar stays the JSON it is (digits as written,
// null, true and false as words, a string quoted), marked as JSON so that another JSON function takes it as
// JSON and not as a string.
TEST(JsonEditResults, TheDocumentIsJsonTextWhateverItsRoot) {
  auto c = testing::memory_connection();
  struct Doc {
    std::string sql;
    const char* text;
  };
  const std::vector<Doc> docs = {
      {"json_remove('-9223372036854775809', '$.a')", "-9223372036854775809"},
      {"json_remove('12345678901234567890123', '$[0]')", "12345678901234567890123"},
      {"json_set('null', '$.a', 1)", "null"},
      {"json_set('true', '$.a', 1)", "true"},
      {"json_replace('false', '$.a', 1)", "false"},
      {"json_insert('1.5e300', '$.a', 1)", "1.5e300"},
      {"json_set('\"abc\"', '$', 'x')", "\"x\""},
      {"json_set('[1]', '$', 2)", "2"},
      {"json_replace('{\"a\":1}', '$', json('true'))", "true"},
      {"json_patch('1', '\"x\"')", "\"x\""},
      {"json_patch('{}', '2')", "2"},
      {"json_patch('{\"a\":1}', 'null')", "null"},
      {"json_remove('[1]', '$[0]')", "[]"},
      {"json_set('0x10', '$.a', 1)", "16"},
  };
  for (const Doc& d : docs) {
    const std::string sql = "SELECT " + d.sql + ", typeof(" + d.sql + "), json_valid(" + d.sql + "), json_array(" +
                            d.sql + ")";
    EXPECT_EQ(testing::query_text(*c, sql),
              std::string(d.text) + "|text|1|[" + d.text + "]")
        << d.sql;
  }
  // No document at all stays NULL: a NULL document, the whole document removed, a NULL patch.
  expect_selects(*c, {
      {"typeof(json_set(NULL, '$.a', 1)), typeof(json_remove('[1]', '$'))", "null|null"},
      {"typeof(json_patch('{\"a\":1}', NULL)), typeof(json_insert(NULL, '$', 1))", "null|null"},
      {"hex(jsonb_remove('[1]', '$')), hex(jsonb_set('true', '$.a', 1))", "00|01"},
  });
}

// $[#-N] names the element N places before the end; #-0 names no element, it is # (the place after the
// last one), where a set or an insert appends. Checked against arrays of every length up to five, with
// the answers worked out here from the positions.
TEST(JsonEditResults, PositionsCountedFromTheEnd) {
  auto c = testing::memory_connection();
  const auto array_text = [](const std::vector<int>& a) {
    std::string out = "[";
    for (std::size_t i = 0; i < a.size(); ++i) out += (i ? "," : "") + std::to_string(a[i]);
    return out + "]";
  };
  for (int n = 0; n <= 5; ++n) {
    std::vector<int> a;
    for (int i = 0; i < n; ++i) a.push_back(10 + i);
    const std::string doc = "'" + array_text(a) + "'";
    for (int k = 0; k <= n + 1; ++k) {
      for (const std::string& spelled : {std::to_string(k), "0" + std::to_string(k)}) {
        const std::string path = "'$[#-" + spelled + "]'";
        const int at = n - k;  // the element named, when 0 <= at < n
        const bool names = k > 0 && at >= 0;
        std::vector<int> set = a, insert = a, replace = a, removed = a;
        if (k == 0) {
          set.push_back(99);
          insert.push_back(99);
        } else if (names) {
          set[static_cast<std::size_t>(at)] = 99;
          replace[static_cast<std::size_t>(at)] = 99;
          removed.erase(removed.begin() + at);
        }
        const std::string value = names ? std::to_string(a[static_cast<std::size_t>(at)]) : "";
        const std::string sql = "SELECT json_extract(" + doc + ", " + path + "), " + doc + " -> " + path +
                                ", json_type(" + doc + ", " + path + "), json_set(" + doc + ", " + path +
                                ", 99), json_insert(" + doc + ", " + path + ", 99), json_replace(" + doc + ", " +
                                path + ", 99), json_remove(" + doc + ", " + path + "), json(jsonb_set(" + doc +
                                ", " + path + ", 99)), json_set('{\"a\":" + array_text(a) + "}', '$.a[#-" + spelled +
                                "]', 99)";
        const std::string want = value + "|" + value + "|" + (names ? "integer" : "") + "|" + array_text(set) +
                                 "|" + array_text(insert) + "|" + array_text(replace) + "|" + array_text(removed) +
                                 "|" + array_text(set) + "|{\"a\":" + array_text(set) + "}";
        EXPECT_EQ(testing::query_text(*c, sql), want) << sql;
      }
    }
  }
}

}  // namespace
}  // namespace quorl
