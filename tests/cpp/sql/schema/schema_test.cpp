/*
 * Exercises the in-memory schema: finding tables, indexes and triggers by name, merging several
 * databases into one Schema, and the table and index types it holds. Small helpers build the
 * entries directly, without SQL. In the merge tests main is database 0, temp is 1 and an attached
 * one is 2; they are merged in the order main, attached, temp, because temp comes last to take
 * over plain names.
 */
#include "sql/core/schema/schema.hpp"

#include <gtest/gtest.h>

#include "sql/core/schema/database_id.hpp"

namespace quorl::core {
namespace {

// Columns get a name and nothing else. The root page defaults to 2, as page 1 belongs to
// sqlite_schema; tests pass another number where they must tell two tables of one name apart.
std::shared_ptr<BTreeTable> make_table(std::string name, std::vector<std::string> columns, std::uint64_t root = 2) {
  auto t = std::make_shared<BTreeTable>();
  t->name = std::move(name);
  t->root_page = root;
  for (auto& c : columns) {
    Column col;
    col.name = c;
    t->columns.push_back(col);
  }
  return t;
}

std::shared_ptr<Index> make_index(std::string name, std::string table) {
  auto i = std::make_shared<Index>();
  i->name = std::move(name);
  i->table_name = std::move(table);
  return i;
}

Trigger make_trigger(std::string name, std::string table) {
  Trigger t;
  t.name = std::move(name);
  t.table_name = std::move(table);
  return t;
}

TEST(Schema, FreshSchemaHoldsTheSchemaTable) {
  Schema s;
  for (const char* name :
       {"sqlite_master", "SQLITE_SCHEMA", "[Sqlite_Master]", "`sqlite_schema`", "\"sqlite_master\""}) {
    // The older name sqlite_master is an alias: in any case or quoting it leads to the entry named
    // sqlite_schema.
    auto t = s.get_table(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->name(), "sqlite_schema");
  }
  // The alias works in get_table only; get_btree_table needs the real name.
  EXPECT_EQ(s.get_btree_table("sqlite_master"), nullptr);
  auto table = s.get_btree_table("sqlite_schema");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->root_page, 1u);
  ASSERT_EQ(table->columns.size(), 5u);
  EXPECT_EQ(*table->columns[3].name, "rootpage");
  EXPECT_EQ(table->columns[3].ty_str, "INT");
  EXPECT_EQ(table->columns[3].ty, ColumnType::Integer);
  EXPECT_EQ(table->columns[4].ty, ColumnType::Text);
  EXPECT_EQ(s.tables().size(), 1u);
}

TEST(Schema, NamesReachTheSameEntryWhateverTheQuoting) {
  Schema s;
  s.add_btree_table(make_table("t", {"a"}));
  for (const char* name : {"t", "T", "\"T\"", "[t]", "`T`"}) EXPECT_NE(s.get_table(name), nullptr) << name;
  // Single quotes do not quote an identifier, so this asks for a table with the quotes in its
  // name.
  EXPECT_EQ(s.get_table("'t'"), nullptr);
  // A lone backtick has no partner to strip, so it is a name of its own.
  s.add_btree_table(make_table("`", {}));
  EXPECT_NE(s.get_table("`"), nullptr);
}

TEST(Schema, IndexesKeyedByTableAndComparedByStoredName) {
  Schema s;
  s.add_btree_table(make_table("t", {"a"}));
  s.add_index(make_index("idx", "t"));
  s.add_index(make_index("other", "T"));
  // The table name is normalized but the index name must match the stored one exactly, so "IDX"
  // misses while table "T" in the next line is found.
  EXPECT_EQ(s.get_index("t", "IDX"), nullptr);
  ASSERT_NE(s.get_index("T", "idx"), nullptr);
  EXPECT_EQ(s.get_indices("T").size(), 2u);
  // Replacing the table keeps its indexes: they are keyed by table name only.
  s.add_btree_table(make_table("t", {"b"}, 9));
  EXPECT_EQ(s.get_btree_table("t")->root_page, 9u);
  EXPECT_EQ(s.get_indices("t").size(), 2u);
  s.remove_index(*s.get_indices("t")[0]);
  ASSERT_EQ(s.get_indices("t").size(), 1u);
  EXPECT_EQ(s.get_indices("t")[0]->name, "other");
  s.remove_indices_for_table("t");
  EXPECT_TRUE(s.get_indices("t").empty());
  s.remove_table("[T]");
  EXPECT_EQ(s.get_table("t"), nullptr);
}

TEST(Schema, TriggersSortedByName) {
  Schema s;
  for (const char* name : {"b", "ab", "a"}) s.add_trigger(make_trigger(name, "t"));
  s.add_trigger(make_trigger("z", "u"));
  auto triggers = s.get_triggers_for_table("T");
  ASSERT_EQ(triggers.size(), 3u);
  EXPECT_EQ(triggers[0]->name, "a");
  EXPECT_EQ(triggers[1]->name, "ab");
  EXPECT_EQ(triggers[2]->name, "b");
  // Trigger names are normalized on lookup, unlike the index names above.
  EXPECT_TRUE(s.has_trigger("[AB]"));
  // The removed trigger is handed back, and a second removal gives null instead of an error.
  EXPECT_NE(s.remove_trigger("ab"), nullptr);
  EXPECT_EQ(s.remove_trigger("ab"), nullptr);
  // With "ab" gone, "a" and "b" are the two left on t; "z" on table u must survive.
  EXPECT_EQ(s.remove_triggers_for_table("t"), 2u);
  EXPECT_EQ(s.triggers().size(), 1u);
}

TEST(Schema, DatabaseQualifiers) {
  Schema s;
  s.add_btree_table(make_table("t", {"a"}));
  EXPECT_NE(s.get_table_in_database("main", "t"), nullptr);
  EXPECT_EQ(s.get_table_in_database("aux", "t"), nullptr);
  EXPECT_EQ(s.get_table_database_id(std::nullopt, "t"), 0u);
  // An unknown qualifier falls back to database 0 here, whereas get_table_in_database above finds
  // nothing for it. This call therefore cannot tell whether a database exists; is_known_database
  // can.
  EXPECT_EQ(s.get_table_database_id("aux", "t"), 0u);
  EXPECT_TRUE(s.is_known_database("MAIN"));
  EXPECT_FALSE(s.is_known_database("aux"));

  // Without a lookup function, a missing qualifier and "main" both mean database 0, and "Aux" is
  // an error that repeats the name as it was written.
  auto lookup_none = resolve_database_id(nullptr, std::nullopt);
  EXPECT_EQ(*lookup_none, 0u);
  EXPECT_EQ(*resolve_database_id(nullptr, "MAIN"), 0u);
  auto unknown = resolve_database_id(nullptr, "Aux");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().to_string(), "Parse error: unknown database Aux");
  DatabaseIndexLookup attached = [](std::string_view n) -> std::optional<std::size_t> {
    if (n == "aux") return 2;
    return std::nullopt;
  };
  EXPECT_EQ(*resolve_database_id(&attached, "aux"), 2u);
  EXPECT_FALSE(resolve_database_id(&attached, "nope").ok());
}

TEST(Schema, MergeIntoCombinedSchema) {
  Schema main_schema;
  main_schema.add_btree_table(make_table("t", {"a"}));
  main_schema.add_index(make_index("ta", "t"));
  Schema aux;
  aux.add_btree_table(make_table("t", {"x"}, 5));
  aux.add_btree_table(make_table("only_aux", {"y"}, 6));
  aux.add_index(make_index("ix", "only_aux"));
  aux.add_trigger(make_trigger("tr", "only_aux"));
  Schema temp;
  temp.add_btree_table(make_table("t", {"z"}, 7));

  Schema combined;
  // The last argument says whether incoming tables replace a plain name already taken. The t of
  // aux gives way to main's and is reached as "aux.t", while temp's t later takes the plain name.
  combined.merge_from(main_schema, "main", 0, false);
  combined.merge_from(aux, "aux", 2, false);
  EXPECT_EQ(combined.get_btree_table("t")->columns[0].name, "a");  // kept
  EXPECT_EQ(combined.get_table("aux.t")->btree_table()->root_page, 5u);
  EXPECT_EQ(combined.get_table_database_id("aux", "t"), 2u);
  EXPECT_EQ(combined.get_table_database_id(std::nullopt, "only_aux"), 2u);
  // The plain names of indexes and triggers lead to a database number too, so ix and tr are both
  // found in aux.
  EXPECT_EQ(combined.get_table_database_id(std::nullopt, "ix"), 2u);
  EXPECT_EQ(combined.get_table_database_id(std::nullopt, "tr"), 2u);
  EXPECT_EQ(combined.get_indices("aux.only_aux").size(), 1u);
  EXPECT_NE(combined.get_table("aux.sqlite_schema"), nullptr);
  // The aux merge brought a sqlite_schema of its own, but the plain name must go on meaning
  // main's.
  EXPECT_EQ(combined.get_table_database_id(std::nullopt, "sqlite_schema"), 0u);
  EXPECT_TRUE(combined.is_known_database("AUX"));
  EXPECT_NE(combined.get_table_in_database("aux", "only_aux"), nullptr);

  combined.merge_from(temp, "temp", 1, true);
  EXPECT_EQ(combined.get_btree_table("t")->root_page, 7u);  // replaced
  // The plain name's indexes are the shadowing table's (none), never main's over another file.
  EXPECT_TRUE(combined.get_indices("t").empty());
  EXPECT_EQ(combined.get_indices("main.t").size(), 1u);
  EXPECT_NE(combined.get_table("temp.sqlite_schema"), nullptr);
  EXPECT_NE(combined.get_table("sqlite_temp_schema"), nullptr);
  EXPECT_EQ(combined.get_table_database_id(std::nullopt, "sqlite_temp_schema"), 1u);
}

// Each database's table has its own indexes and triggers whatever the plain name finds; a TEMP trigger is on
// the table its ON clause qualifies, or else on the first database's table of that name (temp, then main).
TEST(Schema, IndexesAndTriggersOfATableOfOneDatabase) {
  // Fills in the qualifier of the ON clause, which make_trigger leaves unset.
  auto trigger_on = [](std::string name, std::string table, std::optional<std::string> database) {
    Trigger t = make_trigger(std::move(name), std::move(table));
    t.table_database = std::move(database);
    return t;
  };
  Schema main_schema;
  main_schema.add_btree_table(make_table("t", {"a"}));
  main_schema.add_index(make_index("t_a", "t"));
  main_schema.add_trigger(make_trigger("tr", "t"));
  main_schema.add_trigger(make_trigger("m_only", "t"));
  Schema aux;
  aux.add_btree_table(make_table("t", {"x"}, 5));
  aux.add_trigger(make_trigger("tr", "t"));
  Schema temp;
  temp.add_btree_table(make_table("u", {"z"}, 7));
  temp.add_trigger(trigger_on("on_main", "t", "main"));
  temp.add_trigger(trigger_on("on_aux", "t", "aux"));
  temp.add_trigger(trigger_on("plain_t", "t", std::nullopt));
  temp.add_trigger(trigger_on("plain_u", "u", std::nullopt));
  Schema combined;
  combined.merge_from(main_schema, "main", 0, false);
  combined.merge_from(aux, "aux", 2, false);
  combined.merge_from(temp, "temp", 1, true);

  // Joins the names in the order the schema returns them, so the comparisons below check the
  // sorting as well as the contents.
  auto names = [&](std::uint32_t db, std::string_view table) {
    std::string out;
    for (const auto& t : combined.get_triggers_in_database(db, table)) out += (out.empty() ? "" : ",") + t->name;
    return out;
  };
  // on_main is qualified with main. plain_t has no qualifier, and as temp has no table t it lands
  // on main's.
  EXPECT_EQ(names(0, "T"), "m_only,on_main,plain_t,tr");
  // The tr here is aux's own; main has another trigger of that name, and the two must not mix.
  EXPECT_EQ(names(2, "t"), "on_aux,tr");
  EXPECT_EQ(names(1, "u"), "plain_u");
  EXPECT_EQ(names(1, "t"), "");
  EXPECT_EQ(combined.get_indices_in_database(0, "t").size(), 1u);
  EXPECT_TRUE(combined.get_indices_in_database(2, "t").empty());
  EXPECT_TRUE(combined.get_indices_in_database(3, "t").empty());  // no such database

  // An unqualified tr exists in main and in aux, and main's is found. on_main is found in temp
  // (1), where the trigger is stored, and not in main, where its table is.
  const struct {
    std::optional<std::string_view> database;
    const char* name;
    std::optional<std::uint32_t> found_in;
  } lookups[] = {
      {std::nullopt, "tr", 0}, {"aux", "TR", 2}, {"temp", "tr", std::nullopt}, {std::nullopt, "on_main", 1},
      {"main", "on_main", std::nullopt}, {"nope", "tr", std::nullopt},
  };
  for (const auto& l : lookups) {
    const auto found = combined.find_trigger(l.database, l.name);
    EXPECT_EQ(found ? std::optional<std::uint32_t>(found->first) : std::nullopt, l.found_in) << l.name;
  }
}

TEST(Schema, AttachedCopyCarriesItsDatabaseIndex) {
  Schema aux;
  aux.add_btree_table(make_table("t", {"x"}, 5));
  Schema kept = aux;
  kept.assign_database_index(2);
  EXPECT_EQ(kept.get_btree_table("t")->db_index, 2u);
  EXPECT_EQ(kept.get_btree_table("t")->root_page, 5u);
  EXPECT_EQ(kept.get_btree_table("sqlite_schema")->db_index, 2u);
  // Tables are held by shared pointers, so assign_database_index must give the copy tables of its
  // own; setting db_index in place would change aux as well.
  EXPECT_EQ(aux.get_btree_table("t")->db_index, 0u);
}

TEST(Table, AccessorsOfEveryKind) {
  Table btree = Table::btree(make_table("t", {"a", "b"}));
  EXPECT_EQ(*btree.get_root_page(), 2u);
  // Position 2 is one past the last column. Going out of range gives null here and nullopt from
  // column_name_at.
  EXPECT_EQ(btree.get_column_at(2), nullptr);
  EXPECT_EQ(*btree.get_column_at(1)->name, "b");
  EXPECT_EQ(column_name_at(btree, 0), "a");
  EXPECT_EQ(column_name_at(btree, 5), std::nullopt);

  auto view = std::make_shared<View>();
  view->name = "v";
  struct Case { Table table; const char* error; };
  // Only a b-tree table has a root page. The other kinds answer with an error that names the kind,
  // and these empty ones have no columns to list.
  const Case cases[] = {
      {Table::pseudo(std::make_shared<PseudoTable>()), "Pseudo table has no B-tree root page"},
      {Table::virtual_table(std::make_shared<VirtualTable>()), "Virtual table has no B-tree root page"},
      {Table::subquery(FromClauseSubquery{}), "FromClauseSubquery has no B-tree root page"},
      {Table::view(view), "View has no B-tree root page"},
  };
  for (const Case& c : cases) {
    auto root = c.table.get_root_page();
    ASSERT_FALSE(root.ok());
    EXPECT_EQ(root.error(), c.error);
    EXPECT_TRUE(c.table.column_list().empty());
    EXPECT_EQ(c.table.get_column_at(0), nullptr);
  }
  EXPECT_EQ(cases[3].table.name(), "v");

  Column unnamed;
  // Excluded names match whatever their case. A column without a name cannot match one and is
  // kept, and a null list excludes nothing.
  std::vector<std::string> excluded = {"A"};
  Column a;
  a.name = "a";
  EXPECT_FALSE(keep_column_in_star(a, &excluded));
  EXPECT_TRUE(keep_column_in_star(unnamed, &excluded));
  EXPECT_TRUE(keep_column_in_star(a, nullptr));
}

// The record of a WITHOUT ROWID row holds the key columns first, in key order, then the others in table
// order: for columns x, y, z and PRIMARY KEY (z DESC, x) that is z, x, y.
TEST(Index, WithoutRowidPrimaryKeyCoversEveryColumnKeyFirst) {
  auto t = make_table("w", {"x", "y", "z"});
  t->has_rowid = false;
  t->primary_key_columns = {{"z", SortOrder::Desc}, {"x", SortOrder::Asc}};
  t->columns[1].collation = Collation::NoCase;
  t->primary_key_conflict = resolve::Replace;
  EXPECT_EQ(without_rowid_record_columns(*t), (std::vector<std::size_t>{2, 0, 1}));
  auto index = Index::without_rowid_primary_key(*t);
  EXPECT_EQ(index->name, "__without_rowid_pk_w");
  ASSERT_EQ(index->columns.size(), 3u);
  EXPECT_EQ(index->columns[0].name, "z");
  EXPECT_EQ(index->columns[0].order, SortOrder::Desc);
  // The position leads from the record back to the table: slot 0 of the record holds table column
  // 2.
  EXPECT_EQ(index->columns[0].pos_in_table, 2u);
  EXPECT_EQ(index->columns[1].name, "x");
  EXPECT_EQ(index->columns[1].order, SortOrder::Asc);
  // y is not in the key but is carried at the end, with the collation set on its table column, so
  // that the index holds the whole row.
  EXPECT_EQ(index->columns[2].name, "y");
  EXPECT_EQ(index->columns[2].collation, Collation::NoCase);
  EXPECT_EQ(index->columns[2].pos_in_table, 1u);
  // No rowid is added to the entries, since the table has none; the key columns alone identify a
  // row.
  EXPECT_FALSE(index->has_rowid);
  EXPECT_TRUE(index->unique);
  // The conflict rule is taken over from the table's PRIMARY KEY.
  EXPECT_EQ(index->on_conflict, resolve::Replace);
}

}  // namespace
}  // namespace quorl::core
