/*
 * Checks how create_automatic_indexes matches the automatic index rows of a schema with the
 * primary key and UNIQUE constraints of a table. TableBuilder fills a BTreeTable by hand, entries
 * makes the rows, and the tests compare either the built indexes or the full error text.
 * Constraints that can share an index take one row between them, so the number of rows passed has
 * to equal the number of distinct indexes the table needs.
 */
#include "sql/core/schema/automatic_index.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

// Calls chain, but column() has to come before key(): key() marks only columns already added,
// matching names exactly, and ignores a name it does not find.
struct TableBuilder {
  BTreeTable t;
  TableBuilder& column(std::string name, bool unique = false, ResolveType conflict = resolve::Abort) {
    Column c;
    c.name = std::move(name);
    c.unique = unique;
    c.unique_conflict = conflict;
    t.columns.push_back(std::move(c));
    return *this;
  }
  TableBuilder& key(std::vector<std::pair<std::string, SortOrder>> pk, bool rowid_alias = false) {
    t.primary_key_columns = std::move(pk);
    // The alias flag goes to each column the key names, so rowid_alias is meant for a key of one
    // column.
    for (auto& [name, order] : t.primary_key_columns) {
      for (Column& c : t.columns) {
        if (c.name == name) {
          c.primary_key = true;
          c.is_rowid_alias = rowid_alias;
        }
      }
    }
    return *this;
  }
  TableBuilder& unique_set(std::vector<std::pair<std::string, SortOrder>> cols, ResolveType r = resolve::Abort) {
    if (!t.unique_sets) t.unique_sets.emplace();
    t.unique_sets->push_back(UniqueSet{std::move(cols), r});
    return *this;
  }
};

// Names count from 1 and root pages from 10: entries(2) gives _1 on page 10 and _2 on page 11. The
// capital T lets a test see that names are lower-cased.
std::vector<AutomaticIndexEntry> entries(std::size_t n) {
  std::vector<AutomaticIndexEntry> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back({"sqlite_autoindex_T_" + std::to_string(i + 1), 10 + i});
  }
  return out;
}

constexpr auto Asc = SortOrder::Asc;
constexpr auto Desc = SortOrder::Desc;

TEST(AutomaticIndexes, PairsRowsWithConstraints) {
  // The rowid alias id needs no index, so the single row goes to the UNIQUE on b, the column at
  // position 1.
  TableBuilder rowid_and_unique;
  rowid_and_unique.t.name = "t";
  rowid_and_unique.column("id").column("b", true, resolve::Ignore).key({{"id", Asc}}, true);
  auto one = create_automatic_indexes(rowid_and_unique.t, entries(1));
  ASSERT_TRUE(one.ok()) << one.error().to_string();
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0]->name, "sqlite_autoindex_t_1");  // normalised
  EXPECT_EQ((*one)[0]->table_name, "t");
  EXPECT_EQ((*one)[0]->root_page, 10u);
  EXPECT_EQ((*one)[0]->columns[0].name, "b");
  EXPECT_EQ((*one)[0]->columns[0].pos_in_table, 1u);
  EXPECT_EQ((*one)[0]->on_conflict, resolve::Ignore);

  // UNIQUE(b, a) covers the same columns in the same directions as the key (a, b), so one index
  // serves both. It keeps the key's conflict rule, Fail, not the set's Abort.
  TableBuilder pk_ab;
  pk_ab.t.name = "t";
  pk_ab.t.primary_key_conflict = resolve::Fail;
  pk_ab.column("a").column("b").key({{"a", Asc}, {"b", Asc}}).unique_set({{"b", Asc}, {"a", Asc}});
  auto shared = create_automatic_indexes(pk_ab.t, entries(1));
  ASSERT_TRUE(shared.ok());
  ASSERT_EQ(shared->size(), 1u);
  EXPECT_EQ((*shared)[0]->on_conflict, resolve::Fail);
  EXPECT_TRUE((*shared)[0]->unique);

  // With b descending the set no longer matches the key, so a second row is needed. The key takes
  // the first row and the set the second.
  TableBuilder pk_desc = pk_ab;
  pk_desc.t.unique_sets->at(0).columns[0].second = Desc;
  auto two = create_automatic_indexes(pk_desc.t, entries(2));
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1]->columns[0].order, Desc);
  EXPECT_EQ((*two)[1]->columns[0].name, "b");

  // A UNIQUE on the column that is already the whole key adds no index.
  TableBuilder text_pk_unique;
  text_pk_unique.t.name = "t";
  text_pk_unique.column("a", true).key({{"a", Asc}});
  auto pk_only = create_automatic_indexes(text_pk_unique.t, entries(1));
  ASSERT_TRUE(pk_only.ok());
  EXPECT_EQ(pk_only->size(), 1u);
}

TEST(AutomaticIndexes, MismatchesAndMissingKeys) {
  struct Case { TableBuilder table; std::size_t rows; const char* text; };
  // This key needs exactly one index, so two rows and no rows fail with the same message.
  TableBuilder two_key;
  two_key.column("a").column("b").key({{"a", Asc}, {"b", Asc}});
  TableBuilder none;
  none.column("a");
  TableBuilder alias_only;
  alias_only.column("id").key({{"id", Asc}}, true);
  // The set names a column the table does not have; the error gives the index by its normalised
  // name.
  TableBuilder unique_missing;
  unique_missing.column("a").unique_set({{"zz", Asc}});
  const Case cases[] = {
      {two_key, 2, "Corrupt database: number of auto_indices in schema should be same number of indices calculated"},
      {two_key, 0, "Corrupt database: number of auto_indices in schema should be same number of indices calculated"},
      {none, 1, "Internal error: Cannot create automatic index for table without primary key or unique constraint"},
      {alias_only, 1,
       "Corrupt database: should not create an automatic index on table with a single column as rowid_alias and no "
       "UNIQUE columns"},
      {unique_missing, 1, "Internal error: Column zz is in index sqlite_autoindex_t_1 but not found in table "},
  };
  for (const Case& c : cases) {
    auto r = create_automatic_indexes(c.table.t, entries(c.rows));
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().to_string(), c.text);
  }
}

}  // namespace
}  // namespace quorl::core
