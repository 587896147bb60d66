// Indexes of a WITHOUT ROWID table read as the file format lays their entries out: the indexed columns,
// then the table's PRIMARY KEY columns that are not already among them (with the key's sort orders), so
// a key column the index holds is not held twice; one indexed under another collation is held again,
// since the key under its own collation still orders and separates the entries that tie. The file is
// built here byte by byte (header, schema page, one leaf page per tree), as another program writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "api_fixture.hpp"
#include "handmade_file.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;
using testing::TempDir;

using namespace testing::handmade;

struct Tree {
  std::string name;  // the index's name; empty for the table
  std::string sql;
  std::vector<Entry> entries;  // in the tree's key order
};

// The database: page 1 the schema, page 2 + i the tree trees[i] (the table first; a WITHOUT ROWID
// table is an index tree, as its indexes are).
Bytes database(const std::vector<Tree>& trees) {
  std::vector<SchemaObject> objects;
  for (const Tree& t : trees) {
    const bool table = t.name.empty();
    std::vector<Bytes> cells;
    for (const Entry& e : t.entries) cells.push_back(index_cell(e));
    objects.push_back({table ? "table" : "index", table ? "w" : t.name, "w", t.sql, kIndexLeaf, std::move(cells)});
  }
  return testing::handmade::database(objects);
}

using I = std::int64_t;
using S = std::string;

// Rows (a, b, c, d) in the table's key order, a ascending (BINARY: 'X' before 'x'), then b descending.
// Each index's entries, written out in the index's order, follow the rule above.
std::vector<Tree> trees() {
  return {
      {"", "CREATE TABLE w(a TEXT, b INTEGER, c TEXT, d TEXT, PRIMARY KEY(a, b DESC)) WITHOUT ROWID",
       {{S("X"), I(1), S("X1"), S("q")},
        {S("x"), I(3), S("x3"), S("p")},
        {S("x"), I(2), S("x2"), S("q")},
        {S("x"), I(1), S("x1"), S("p")},
        {S("y"), I(2), S("y2"), S("q")},
        {S("y"), I(1), S("y1"), S("p")}}},
      // The second key column indexed: (b, a).
      {"w_b", "CREATE INDEX w_b ON w(b)",
       {{I(1), S("X")}, {I(1), S("x")}, {I(1), S("y")}, {I(2), S("x")}, {I(2), S("y")}, {I(3), S("x")}}},
      // The first: (a, b), b descending as in the key.
      {"w_a", "CREATE INDEX w_a ON w(a)",
       {{S("X"), I(1)}, {S("x"), I(3)}, {S("x"), I(2)}, {S("x"), I(1)}, {S("y"), I(2)}, {S("y"), I(1)}}},
      // A key column after another column: (d, b, a).
      {"w_db", "CREATE INDEX w_db ON w(d, b)",
       {{S("p"), I(1), S("x")},
        {S("p"), I(1), S("y")},
        {S("p"), I(3), S("x")},
        {S("q"), I(1), S("X")},
        {S("q"), I(2), S("x")},
        {S("q"), I(2), S("y")}}},
      // The whole key, in another order and direction: (b, a) and nothing after.
      {"w_ba", "CREATE INDEX w_ba ON w(b DESC, a)",
       {{I(3), S("x")}, {I(2), S("x")}, {I(2), S("y")}, {I(1), S("X")}, {I(1), S("x")}, {I(1), S("y")}}},
      // No key column: (d, a, b), b descending.
      {"w_d", "CREATE INDEX w_d ON w(d)",
       {{S("p"), S("x"), I(3)},
        {S("p"), S("x"), I(1)},
        {S("p"), S("y"), I(1)},
        {S("q"), S("X"), I(1)},
        {S("q"), S("x"), I(2)},
        {S("q"), S("y"), I(2)}}},
      // A key column under another collation: (a NOCASE, a, b), 'X' and 'x' ordered by the key's a.
      {"w_an", "CREATE INDEX w_an ON w(a COLLATE NOCASE)",
       {{S("X"), S("X"), I(1)},
        {S("x"), S("x"), I(3)},
        {S("x"), S("x"), I(2)},
        {S("x"), S("x"), I(1)},
        {S("y"), S("y"), I(2)},
        {S("y"), S("y"), I(1)}}},
  };
}

class WithoutRowidIndexEntries : public ::testing::Test {
 protected:
  void write(const Bytes& bytes) const { write_file(path, bytes); }
  std::shared_ptr<Connection> open() const {
    return connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  }

  TempDir dir;
  std::string path = dir.file("w.db");
};

// The lines of `text` sorted: the rows of a read whatever order it gives them in.
std::string sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

TEST_F(WithoutRowidIndexEntries, EachIndexLeadsToItsRows) {
  write(database(trees()));
  auto c = open();
  ASSERT_EQ(query_text(*c, "SELECT count(*) FROM sqlite_schema"), "7");
  const struct {
    const char* index;
    const char* where;
    const char* rows;  // in the index's order
  } cases[] = {
      {"w_b", "b = 1", "X|1|X1|q\nx|1|x1|p\ny|1|y1|p"},
      {"w_b", "b >= 2", "x|2|x2|q\ny|2|y2|q\nx|3|x3|p"},
      {"w_a", "a = 'x'", "x|3|x3|p\nx|2|x2|q\nx|1|x1|p"},
      {"w_db", "d = 'q' AND b = 2", "x|2|x2|q\ny|2|y2|q"},
      {"w_db", "d = 'p'", "x|1|x1|p\ny|1|y1|p\nx|3|x3|p"},
      {"w_ba", "b = 2", "x|2|x2|q\ny|2|y2|q"},
      {"w_ba", "b < 3", "x|2|x2|q\ny|2|y2|q\nX|1|X1|q\nx|1|x1|p\ny|1|y1|p"},
      {"w_d", "d = 'q'", "X|1|X1|q\nx|2|x2|q\ny|2|y2|q"},
      {"w_an", "a = 'x' COLLATE NOCASE", "X|1|X1|q\nx|3|x3|p\nx|2|x2|q\nx|1|x1|p"},
  };
  for (const auto& k : cases) {
    const std::string where = std::string(" WHERE ") + k.where;
    const std::string sql = std::string("SELECT a, b, c, d FROM w INDEXED BY ") + k.index + where;
    EXPECT_EQ(query_text(*c, sql), k.rows) << sql;
    EXPECT_EQ(sorted_lines(query_text(*c, "SELECT a, b, c, d FROM w NOT INDEXED" + where)), sorted_lines(k.rows))
        << sql;
    // Read from the entries alone, the key columns they hold are the row's.
    const std::string count = std::string("SELECT count(*) FROM w INDEXED BY ") + k.index;
    EXPECT_EQ(query_text(*c, count), "6") << count;
  }
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
}

// An entry too short to hold the key it should lead by is a damaged file, reported as such.
TEST_F(WithoutRowidIndexEntries, AnEntryWithoutItsKeyIsReported) {
  std::vector<Tree> damaged = trees();
  damaged[1].entries[0] = {I(1)};
  write(database(damaged));
  auto c = open();
  const std::string got = query_text(*c, "SELECT c FROM w INDEXED BY w_b WHERE b = 1");
  EXPECT_NE(got.find("index w_b"), std::string::npos) << got;
  EXPECT_NE(got.find("too few"), std::string::npos) << got;
  EXPECT_NE(query_text(*c, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quorl
