#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <random>
#include <string>

#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/types/value.hpp"
#include "test_tree.hpp"

namespace quorl::core {
namespace {

std::vector<std::uint8_t> payload_for(std::int64_t rowid, std::size_t size) {
  std::vector<std::uint8_t> p(size);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(rowid * 31 + i);
  return p;
}

// Row sizes that exercise small cells, cells near the local limit and overflow chains.
std::size_t size_for(std::int64_t rowid) {
  switch (rowid % 7) {
    case 0: return 3;
    case 1: return 1500;
    case 2: return 470;
    default: return 20 + static_cast<std::size_t>(rowid % 50);
  }
}

// Scans the table forwards and backwards and compares with the model.
void expect_same(BTreeCursor& c, const std::map<std::int64_t, std::vector<std::uint8_t>>& model) {
  std::vector<std::int64_t> seen;
  for (bool on = *c.rewind(); on; on = *c.next()) {
    auto rowid = **c.rowid();
    seen.push_back(rowid);
    auto it = model.find(rowid);
    ASSERT_NE(it, model.end()) << rowid;
    auto bytes = *c.payload();
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), it->second.begin(), it->second.end())) << rowid;
  }
  std::vector<std::int64_t> expected;
  for (auto& [k, v] : model) expected.push_back(k);
  EXPECT_EQ(seen, expected);
  std::vector<std::int64_t> back;
  for (bool on = *c.last(); on; on = *c.prev()) back.push_back(**c.rowid());
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, expected);
  EXPECT_EQ(*c.count(), model.size());
}

TEST(TableBTree, RandomInsertsOverwritesAndDeletesKeepOrderAndIntegrity) {
  for (std::uint32_t page_size : {512u, 4096u}) {
    Tree t(page_size);
    BTreeCursor c(t.pager, t.root);
    std::map<std::int64_t, std::vector<std::uint8_t>> model;
    std::mt19937_64 rng(7);
    for (int i = 0; i < 3000; ++i) {
      std::int64_t rowid = static_cast<std::int64_t>(rng() % 5000) - 100;
      auto p = payload_for(rowid + i, size_for(rowid + i));
      ASSERT_TRUE(c.insert(TableRowId{rowid, p}).ok()) << i;
      model[rowid] = p;
    }
    EXPECT_EQ(t.check(), std::vector<std::string>{}) << page_size;
    expect_same(c, model);
    const std::uint32_t pages_before = t.pager->database_size();
    // Delete every other row through the cursor while scanning: each remaining row is visited once.
    std::vector<std::int64_t> visited;
    bool drop = true;
    for (bool on = *c.rewind(); on; on = *c.next()) {
      auto rowid = **c.rowid();
      visited.push_back(rowid);
      if (drop) {
        ASSERT_TRUE(c.delete_current().ok());
        model.erase(rowid);
      }
      drop = !drop;
    }
    EXPECT_EQ(std::set<std::int64_t>(visited.begin(), visited.end()).size(), visited.size());
    EXPECT_EQ(t.check(), std::vector<std::string>{}) << page_size;
    expect_same(c, model);
    // Deleting the rest empties the tree and returns pages (overflow chains included) to the free list.
    while (*c.rewind()) ASSERT_TRUE(c.delete_current().ok());
    EXPECT_TRUE(*c.is_empty());
    EXPECT_EQ(t.check(), std::vector<std::string>{});
    EXPECT_GT(t.pager->header().freelist_pages, pages_before / 2);
  }
}

TEST(TableBTree, SeekOperators) {
  Tree t(512);
  BTreeCursor c(t.pager, t.root);
  for (std::int64_t r = 10; r <= 2000; r += 10) ASSERT_TRUE(c.insert(TableRowId{r, payload_for(r, 40)}).ok());
  struct Case {
    std::int64_t key;
    SeekOperator op;
    bool eq_only;
    bool found;
    std::int64_t at;
  };
  const Case cases[] = {
      {500, SeekOperator::GE, true, true, 500},  {505, SeekOperator::GE, true, false, 510},
      {505, SeekOperator::GE, false, true, 510}, {500, SeekOperator::GT, false, true, 510},
      {500, SeekOperator::LE, false, true, 500}, {505, SeekOperator::LE, false, true, 500},
      {500, SeekOperator::LT, false, true, 490}, {5, SeekOperator::LT, false, false, 0},
      {2000, SeekOperator::GT, false, false, 0}, {5, SeekOperator::GE, false, true, 10},
      {3000, SeekOperator::LE, false, true, 2000},
  };
  for (const Case& k : cases) {
    auto found = c.seek(k.key, k.op, k.eq_only);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, k.found) << k.key << " " << int(k.op);
    if (k.at) {
      EXPECT_EQ(**c.rowid(), k.at) << k.key << " " << int(k.op);
    }
  }
  // Stepping on from a seek.
  ASSERT_TRUE(*c.seek(std::int64_t{995}, SeekOperator::GE));
  EXPECT_TRUE(*c.next());
  EXPECT_EQ(**c.rowid(), 1010);
  EXPECT_TRUE(*c.prev());
  EXPECT_TRUE(*c.prev());
  EXPECT_EQ(**c.rowid(), 990);
}

TEST(TableBTree, OverwriteFreesTheOldOverflowChain) {
  Tree t(512);
  BTreeCursor c(t.pager, t.root);
  ASSERT_TRUE(c.insert(TableRowId{1, payload_for(1, 5000)}).ok());
  const std::uint32_t size = t.pager->database_size();
  ASSERT_TRUE(c.insert(TableRowId{1, payload_for(2, 10)}).ok());
  // 5000 bytes keep 428 on the page; the other 4572 fill exactly nine 508-byte overflow pages.
  EXPECT_EQ(t.pager->header().freelist_pages, 9u);
  ASSERT_TRUE(c.insert(TableRowId{1, payload_for(3, 5000)}).ok());
  // The new chain takes the nine free pages: the database keeps its size and the free list is empty.
  EXPECT_EQ(t.pager->database_size(), size);
  EXPECT_EQ(t.pager->header().freelist_pages, 0u);
  EXPECT_EQ(t.pager->header().freelist_trunk_page, 0u);
  ASSERT_TRUE(*c.seek(std::int64_t{1}, SeekOperator::GE, true));
  auto bytes = *c.payload();
  auto expected = payload_for(3, 5000);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end()));
  EXPECT_EQ(t.check(), std::vector<std::string>{});
}

TEST(TableBTree, CommitThenReadBackFromAnotherConnection) {
  Tree t(4096);
  {
    BTreeCursor c(t.pager, t.root);
    for (std::int64_t r = 1; r <= 500; ++r) ASSERT_TRUE(c.insert(TableRowId{r, payload_for(r, size_for(r))}).ok());
  }
  ASSERT_TRUE(t.pager->commit_tx().ok());
  auto other = t.db->connect();
  ASSERT_EQ(*other->begin_read_tx(), LockOutcome::Ok);
  BTreeCursor c(other, t.root);
  std::int64_t expect = 1;
  for (bool on = *c.rewind(); on; on = *c.next(), ++expect) {
    ASSERT_EQ(**c.rowid(), expect);
    auto bytes = *c.payload();
    auto p = payload_for(expect, size_for(expect));
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), p.begin(), p.end()));
  }
  EXPECT_EQ(expect, 501);
}

ImmutableRecord index_key(const std::string& text, std::int64_t rowid) {
  std::vector<Value> values{Value::text(text), Value::integer(rowid)};
  return ImmutableRecord::from_values(values);
}

TEST(IndexBTree, EntriesComeBackInKeyOrderWithInteriorEntriesOnce) {
  Tree t(512, true);
  BTreeCursor c(t.pager, t.root, IndexKeyInfo{{}, 2, true}, {Collation::Binary});
  std::map<std::pair<std::string, std::int64_t>, bool> model;
  std::mt19937_64 rng(11);
  for (int i = 0; i < 1500; ++i) {
    std::string text = "k" + std::to_string(rng() % 400) + std::string(rng() % 3 == 0 ? 300 : 5, 'x');
    auto rec = index_key(text, i);
    ASSERT_TRUE(c.insert(&rec).ok()) << i;
    model[{text, i}] = true;
  }
  EXPECT_EQ(t.check(), std::vector<std::string>{});
  std::vector<std::pair<std::string, std::int64_t>> seen;
  for (bool on = *c.rewind(); on; on = *c.next()) {
    auto rec = *c.record();
    seen.emplace_back(std::string(rec->get(0).as_text().bytes), rec->get(1).as_integer());
    EXPECT_EQ(**c.rowid(), rec->get(1).as_integer());
  }
  std::vector<std::pair<std::string, std::int64_t>> expected;
  for (auto& [k, v] : model) expected.push_back(k);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(*c.count(), expected.size());
  std::vector<std::pair<std::string, std::int64_t>> backwards;
  for (bool on = *c.last(); on; on = *c.prev()) {
    auto rec = *c.record();
    backwards.emplace_back(std::string(rec->get(0).as_text().bytes), rec->get(1).as_integer());
  }
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, expected);
  // LE and LT land on the entries just before a key, across interior entries too.
  for (std::size_t i = 1; i < expected.size(); i += 97) {
    auto key = index_key(expected[i].first, expected[i].second);
    ASSERT_TRUE(*c.seek(key.values(), SeekOperator::LT));
    EXPECT_EQ(**c.rowid(), expected[i - 1].second);
    ASSERT_TRUE(*c.seek(key.values(), SeekOperator::LE));
    EXPECT_EQ(**c.rowid(), expected[i].second);
    ASSERT_TRUE(*c.seek(key.values(), SeekOperator::GT) || i + 1 == expected.size());
    if (i + 1 < expected.size()) {
      EXPECT_EQ(**c.rowid(), expected[i + 1].second);
    }
  }

  // A prefix seek finds the first entry of a key.
  const std::string probe = expected[expected.size() / 2].first;
  std::vector<Value> prefix{Value::text(probe)};
  std::vector<ValueRef> prefix_refs{ValueRef::of(prefix[0])};
  ASSERT_TRUE(*c.seek(std::span<const ValueRef>(prefix_refs), SeekOperator::GE, true));
  auto first = std::find_if(expected.begin(), expected.end(), [&](auto& e) { return e.first == probe; });
  EXPECT_EQ(**c.rowid(), first->second);

  // Deleting every entry, interior ones included, while scanning visits each entry once.
  std::size_t visited = 0;
  for (bool on = *c.rewind(); on; on = *c.next()) {
    ++visited;
    ASSERT_TRUE(c.delete_current().ok());
  }
  EXPECT_EQ(visited, expected.size());
  EXPECT_TRUE(*c.is_empty());
  EXPECT_EQ(t.check(), std::vector<std::string>{});

  auto stats_key = index_key("a", 1);
  ASSERT_TRUE(c.insert(&stats_key).ok());
  auto stats_key2 = index_key("a", 2);
  ASSERT_TRUE(c.insert(&stats_key2).ok());
  auto stats_key3 = index_key("b", 3);
  ASSERT_TRUE(c.insert(&stats_key3).ok());
  auto stats = *c.collect_index_stats(2);
  EXPECT_EQ(stats.first, 3u);
  EXPECT_EQ(stats.second, (std::vector<std::uint64_t>{1, 2}));
}

// Deleting an index entry that sits on an interior page moves its predecessor up in its place. When
// the predecessor is the longer key it may not fit there, and waits as an overflow cell while the leaf
// it left is balanced first: that balance takes it down as a divider.
TEST(IndexBTree, DeletesMovingLongerPredecessorsIntoFullInteriorPages) {
  // Keys of six lengths, the longest spilling onto overflow pages; then each entry, in row order, is
  // deleted and put back (an UPDATE that leaves the indexed value): interior entries go, and their
  // predecessors, often longer, move up into interior pages that have no room for them.
  Tree t(4096, true);
  BTreeCursor c(t.pager, t.root, IndexKeyInfo{{}, 2, true}, {Collation::Binary});
  std::vector<std::string> texts;
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 17; ++y) texts.push_back(std::string(static_cast<std::size_t>((x + y) % 6 * 240), 'v'));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto rec = index_key(texts[i], static_cast<std::int64_t>(i + 1));
    ASSERT_TRUE(c.insert(&rec).ok()) << i;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto key = index_key(texts[i], static_cast<std::int64_t>(i + 1));
    ASSERT_TRUE(*c.seek(key.values(), SeekOperator::GE, true)) << i;
    auto deleted = c.delete_current();
    ASSERT_TRUE(deleted.ok()) << "row " << i + 1 << ": " << deleted.error().to_string();
    ASSERT_TRUE(c.insert(&key).ok()) << i;
  }
  EXPECT_EQ(t.check(), std::vector<std::string>{});
  std::vector<std::pair<std::string, std::int64_t>> seen, expected;
  for (bool on = *c.rewind(); on; on = *c.next()) {
    auto rec = *c.record();
    seen.emplace_back(std::string(rec->get(0).as_text().bytes), rec->get(1).as_integer());
  }
  for (std::size_t i = 0; i < texts.size(); ++i) expected.emplace_back(texts[i], static_cast<std::int64_t>(i + 1));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST(BTreeCursor, DestroyFreesEveryPage) {
  Tree t(512);
  BTreeCursor c(t.pager, t.root);
  for (std::int64_t r = 1; r <= 400; ++r) ASSERT_TRUE(c.insert(TableRowId{r, payload_for(r, size_for(r))}).ok());
  const std::uint32_t size = t.pager->database_size();
  ASSERT_TRUE(c.destroy().ok());
  EXPECT_EQ(t.pager->header().freelist_pages, size - 1u);  // every page but page 1
}

}  // namespace
}  // namespace quorl::core

namespace quorl::core {
namespace {

TEST(BTreeCursor, ExistsSeekEndAndUniqueKeyCheck) {
  Tree t(512);
  BTreeCursor c(t.pager, t.root);
  for (std::int64_t r = 2; r <= 200; r += 2) ASSERT_TRUE(c.insert(TableRowId{r, payload_for(r, 30)}).ok());
  EXPECT_TRUE(*c.exists(100));
  EXPECT_TRUE(c.has_record());
  EXPECT_FALSE(*c.exists(101));
  ASSERT_TRUE(c.seek_end().ok());
  EXPECT_TRUE(*c.prev());
  EXPECT_EQ(**c.rowid(), 200);

  Tree ti(512, true);
  BTreeCursor i(ti.pager, ti.root, IndexKeyInfo{{}, 2, true}, {Collation::NoCase});
  auto abc = index_key("abc", 1);
  ASSERT_TRUE(i.insert(&abc).ok());
  std::vector<Value> same{Value::text("abc")};
  std::vector<Value> upper{Value::text("ABC")};
  std::vector<ValueRef> same_ref{ValueRef::of(same[0])}, upper_ref{ValueRef::of(upper[0])};
  EXPECT_TRUE(*i.key_exists_in_index(same_ref));
  // NOCASE finds the entry, but the stored key differs byte for byte.
  EXPECT_FALSE(*i.key_exists_in_index(upper_ref));
  std::vector<Value> nan{Value::real(std::nan(""))};
  std::vector<ValueRef> nan_ref{ValueRef::of(nan[0])};
  EXPECT_TRUE(keys_differ(nan_ref, nan_ref));
  EXPECT_FALSE(keys_differ(same_ref, same_ref));
}

}  // namespace
}  // namespace quorl::core

namespace quorl::core {
namespace {

TEST(BTreeCursor, PositionAfterInsert) {
  Tree t(512);
  BTreeCursor c(t.pager, t.root);
  for (std::int64_t r = 1; r <= 300; ++r) {
    ASSERT_TRUE(c.insert(TableRowId{r, payload_for(r, 40)}).ok());
    ASSERT_TRUE(c.has_record());
    ASSERT_EQ(**c.rowid(), r);  // the cursor stands on the inserted row, also after balancing
  }
}

// A cursor keeps the pages of its last walk down and the record it decoded last; neither may outlive a
// change another cursor makes: pages split, freed and allocated again under the same numbers, and a row
// rewritten in place with a record of the same size.
// A scan reads each row's record straight from its leaf cell when the payload lies whole on the page,
// and through the assembled payload otherwise: both give the row's values, and a damaged cell gives
// record() the same error as payload(), never bytes from outside the cell.
TEST(BTreeCursor, RecordsOfLocalOverflowingAndDamagedCells) {
  Tree t(4096);
  BTreeCursor c(t.pager, t.root);
  const std::vector<std::vector<Value>> rows = {
      {Value::integer(1), Value::text("a")},
      {Value::integer(2), Value::text(std::string(100, 'b')), Value::real(2.5)},
      {Value::integer(3), Value::text(std::string(5000, 'c'))},  // continues on an overflow page
      {Value::null(), Value::blob({1, 2, 3})},
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ImmutableRecord rec = ImmutableRecord::from_values(rows[r]);
    ASSERT_TRUE(c.insert(TableRowId{static_cast<std::int64_t>(r + 1), rec.payload()}).ok());
  }
  std::size_t r = 0;
  for (bool on = *c.rewind(); on; on = *c.next(), ++r) {
    ASSERT_LT(r, rows.size());
    const ImmutableRecord* rec = *c.record();
    ASSERT_EQ(rec->size(), rows[r].size()) << r;
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      Value back = rec->get(i).to_owned();
      EXPECT_TRUE(back.eq(rows[r][i]) || (back.is_null() && rows[r][i].is_null())) << r << "/" << i;
    }
  }
  EXPECT_EQ(r, rows.size());

  // The root is the only leaf; the first row's cell was placed last on the page, at its very end.
  PageRef page = *t.pager->read_page(t.root);
  std::span<std::uint8_t> bytes = page->contents->as_span();
  ASSERT_TRUE(page->contents->is_leaf());
  ASSERT_EQ(page->contents->cell_count(), rows.size());
  struct Damage { const char* what; std::size_t row; std::size_t at; std::uint8_t value; };
  const std::size_t first_cell = page->contents->cell_pointer(0);
  const Damage damages[] = {
      {"cell pointer past the page", 1, 8 + 2 * 1, 0xFF},
      {"payload size past the page", 0, first_cell, 0x7F},
  };
  for (const Damage& d : damages) {
    const std::uint8_t kept = bytes[d.at];
    bytes[d.at] = d.value;
    ASSERT_TRUE(*c.rewind());
    for (std::size_t i = 0; i < d.row; ++i) ASSERT_TRUE(*c.next());
    auto payload = c.payload();
    auto record = c.record();
    ASSERT_FALSE(payload.ok()) << d.what;
    ASSERT_FALSE(record.ok()) << d.what;
    EXPECT_EQ(record.error().kind(), EngineError::Kind::Corrupt) << d.what;
    EXPECT_EQ(record.error(), payload.error()) << d.what;
    bytes[d.at] = kept;
  }
}

TEST(BTreeCursor, SeeksAndRecordsFollowWhatAnotherCursorChanged) {
  Tree t(512);
  BTreeCursor reader(t.pager, t.root);
  BTreeCursor writer(t.pager, t.root);
  std::map<std::int64_t, std::string> model;
  auto row = [](std::int64_t r, const std::string& text) {
    return ImmutableRecord::from_values(std::vector<Value>{Value::integer(r), Value::text(text)});
  };
  auto put = [&](std::int64_t r, const std::string& text) {
    const ImmutableRecord rec = row(r, text);
    ASSERT_TRUE(writer.insert(TableRowId{r, rec.payload()}).ok());
    model[r] = text;
  };
  auto expect_reader_sees_model = [&] {
    for (const auto& [r, text] : model) {
      ASSERT_TRUE(*reader.seek(r, SeekOperator::GE, true)) << r;
      const ImmutableRecord* rec = *reader.record();
      ASSERT_EQ(rec->size(), 2u);
      ASSERT_EQ(rec->get(1).as_text().bytes, text) << r;
    }
    EXPECT_EQ(*reader.count(), model.size());
  };
  for (std::int64_t r = 1; r <= 40; ++r) put(r, "first " + std::to_string(r % 10));
  expect_reader_sees_model();
  // Splits: the root and the pages the reader walked become other pages.
  for (std::int64_t r = 41; r <= 600; ++r) put(r, "second " + std::to_string(r % 10));
  expect_reader_sees_model();
  // Frees most pages, then allocates them again for other rows.
  for (std::int64_t r = 1; r <= 560; ++r) {
    ASSERT_TRUE(*writer.seek(r, SeekOperator::GE, true));
    ASSERT_TRUE(writer.delete_current().ok());
    model.erase(r);
  }
  expect_reader_sees_model();
  for (std::int64_t r = 1000; r <= 1500; ++r) put(r, "third " + std::to_string(r % 10));
  expect_reader_sees_model();
  // The reader stands on a row and has decoded it; the row is rewritten with a record of the same size.
  ASSERT_TRUE(*reader.seek(1200, SeekOperator::GE, true));
  ASSERT_EQ((*reader.record())->get(1).as_text().bytes, "third 0");
  put(1200, "THIRD 0");
  ASSERT_TRUE(*reader.seek(1200, SeekOperator::GE, true));
  EXPECT_EQ((*reader.record())->get(1).as_text().bytes, "THIRD 0");
  EXPECT_TRUE(t.check().empty());
}

// A cursor walking a tree while another cursor on it deletes the entry the walk stands on, entries behind
// and ahead of it, puts new entries behind and ahead, and rewrites the entry in place with a shorter or
// longer payload (rebuilding pages under the walk): the walk goes on in key order, returns each entry
// that stayed exactly once, and never one that is gone. Tables and indexes, forwards and backwards.
TEST(BTreeCursor, AWalkKeepsItsPlaceAcrossAnotherCursorsWrites) {
  for (const bool index : {false, true}) {
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(std::string(index ? "index" : "table") + (backwards ? " backwards" : " forwards"));
      Tree t(512, index);
      std::optional<IndexKeyInfo> info;
      if (index) info = IndexKeyInfo{{}, 2, true};
      BTreeCursor walker(t.pager, t.root, info, {Collation::Binary});
      BTreeCursor writer(t.pager, t.root, info, {Collation::Binary});
      std::mt19937_64 rng(backwards ? 5 : 3);
      // Entries by key; an index entry's text orders as its key does, and its length varies with it.
      std::map<std::int64_t, std::size_t> model;
      auto text_of = [](std::int64_t key, std::size_t size) {
        std::string text = std::to_string(key);
        return std::string(8 - text.size(), '0') + text + std::string(size, 'x');
      };
      auto put = [&](std::int64_t key, std::size_t size) {
        if (index) {
          ImmutableRecord rec = index_key(text_of(key, size), key);
          ASSERT_TRUE(writer.insert(&rec).ok()) << key;
        } else {
          ASSERT_TRUE(writer.insert(TableRowId{key, payload_for(key, size)}).ok()) << key;
        }
        model[key] = size;
      };
      auto remove = [&](std::int64_t key) {
        if (index) {
          ImmutableRecord rec = index_key(text_of(key, model.at(key)), key);
          ASSERT_TRUE(*writer.seek(rec.values(), SeekOperator::GE, true)) << key;
        } else {
          ASSERT_TRUE(*writer.seek(key, SeekOperator::GE, true)) << key;
        }
        ASSERT_TRUE(writer.delete_current().ok()) << key;
        model.erase(key);
      };
      for (std::int64_t key = 10000; key < 10000 + 4 * 800; key += 4) put(key, size_for(key) % 200);
      std::set<std::int64_t> stayed;
      for (const auto& [key, size] : model) stayed.insert(key);
      // Keys past the walk in its direction are ahead of it.
      auto ahead = [&](std::int64_t a, std::int64_t b) { return backwards ? a < b : a > b; };
      std::vector<std::int64_t> seen;
      // New entries below every other, and above the entry the walk stands on.
      std::int64_t next_low = 9999;
      for (bool on = backwards ? *walker.last() : *walker.rewind(); on;
           on = backwards ? *walker.prev() : *walker.next()) {
        const std::int64_t key = **walker.rowid();
        ASSERT_TRUE(model.count(key)) << key << " is gone";
        ASSERT_TRUE(seen.empty() || ahead(key, seen.back())) << key << " after " << seen.back();
        seen.push_back(key);
        switch (rng() % 7) {
          case 0: remove(key); break;
          case 1: {
            // The nearest entry behind the walk.
            auto it = model.find(key);
            if (backwards ? ++it != model.end() : it != model.begin()) {
              if (!backwards) --it;
              remove(it->first);
            }
            break;
          }
          case 2: {
            std::vector<std::int64_t> next;
            auto it = model.find(key);
            for (int n = 0; n < 2; ++n) {
              if (backwards ? it == model.begin() : ++it == model.end()) break;
              if (backwards) --it;
              next.push_back(it->first);
            }
            for (std::int64_t k : next) remove(k);
            break;
          }
          case 3: put(backwards ? key + 1 + 4 * 801 : next_low--, 30); break;
          case 4: put(backwards ? next_low-- : key + 1 + 4 * 801, 30); break;
          case 5:
            if (index) {
              // The same key again, in place.
              const std::size_t size = model.at(key);
              remove(key);
              put(key, size);
            } else {
              put(key, model.at(key) < 100 ? 1500 : 3);
            }
            break;
          default: break;
        }
        // Where the walk stands: on its entry while it is there, on none once it is gone.
        ASSERT_EQ(*walker.on_entry(), model.count(key) == 1) << key;
        if (model.count(key)) ASSERT_EQ(**walker.rowid(), key);
        for (auto k = stayed.begin(); k != stayed.end();) k = model.count(*k) ? std::next(k) : stayed.erase(k);
      }
      for (std::int64_t key : stayed) EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 1) << key;
      EXPECT_EQ(t.check(), std::vector<std::string>{});
    }
  }
}


}  // namespace
}  // namespace quorl::core
