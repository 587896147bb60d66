#include "sql/core/translate/statements/analyze.hpp"

#include <algorithm>
#include <map>
#include <variant>

#include "sql/core/schema/create_table_entry.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/write/schema_rows.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

constexpr const char* kStat1Sql = "CREATE TABLE sqlite_stat1(tbl,idx,stat)";

// One b-tree to count: a table (its rows) or an index (its entries and key prefixes).
struct Target {
  std::shared_ptr<BTreeTable> table;
  std::shared_ptr<Index> index;
};

// Which existing rows of sqlite_stat1 the statement replaces.
struct DeleteFilter {
  std::string name;
  bool by_index = false;
};

struct Choice {
  std::vector<Target> targets;
  std::optional<DeleteFilter> filter;
};

// The table and its indexes, found under `key` (the name, or "main.<name>" in a combined schema).
void add_table(const Schema& schema, const std::shared_ptr<BTreeTable>& table, std::string_view key,
               std::vector<Target>& targets) {
  targets.push_back({table, nullptr});
  for (const auto& index : schema.get_indices(key)) targets.push_back({table, index});
}

// Every b-tree table of the main database, by name. A combined schema keys main's tables under
// "main.<name>" as well, and its plain name may be a temporary table's.
Choice all_targets(const Schema& schema) {
  std::map<std::string, std::pair<std::string, std::shared_ptr<BTreeTable>>> main_tables;
  for (const auto& [key, entry] : schema.tables()) {
    std::shared_ptr<BTreeTable> table = entry->btree_table();
    if (!table || table->db_index != 0) continue;
    const std::string name = key.starts_with("main.") ? key.substr(5) : key;
    if (name.starts_with("sqlite_") || name.find('.') != std::string::npos) continue;
    main_tables.emplace(name, std::make_pair(key, table));
  }
  Choice choice;
  for (const auto& [name, entry] : main_tables) add_table(schema, entry.second, entry.first, choice.targets);
  return choice;
}

// The statistics live in the main database and are counted through its pages, so a table of the temporary
// or an attached database is never a target (its root pages number pages of another file).
EngineStatus refuse_other_database(const std::shared_ptr<BTreeTable>& table, const std::string& name) {
  if (!table || table->db_index == 0) return meridra::common::Unit{};
  return Err{EngineError::parse("ANALYZE of a table outside the main database is not supported: " + name)};
}

EngineResult<Choice> named_target(const Schema& schema, const std::string& name, bool main_qualified) {
  const std::shared_ptr<const Table> table =
      main_qualified ? schema.get_table_in_database("main", name) : schema.get_table(name);
  if (table) {
    MERIDRA_CHECK(refuse_other_database(table->btree_table(), name));
    Choice choice;
    choice.filter = DeleteFilter{std::string(table->name()), false};
    if (std::shared_ptr<BTreeTable> btree = table->btree_table()) {
      const std::string main_key = "main." + btree->name;
      add_table(schema, btree, main_qualified && schema.get_table(main_key) ? main_key : btree->name, choice.targets);
    }
    return choice;
  }
  // An index of that name: main's when it has one, else another database's (refused).
  std::shared_ptr<BTreeTable> other_database;
  for (const auto& [key, table] : schema.tables()) {
    for (const auto& index : schema.get_indices(key)) {
      if (index->name != normalize_ident(name)) continue;
      std::shared_ptr<BTreeTable> owner = table->btree_table();
      if (owner && owner->db_index != 0) {
        other_database = owner;
        continue;
      }
      Choice choice;
      choice.filter = DeleteFilter{index->name, true};
      choice.targets.push_back({owner, index});
      return choice;
    }
  }
  MERIDRA_CHECK(refuse_other_database(other_database, name));
  // ANALYZE <database>: an attached database's statistics would live in that database.
  if (schema.is_known_database(name)) {
    return Err{EngineError::parse("ANALYZE of a database other than main is not supported: " + name)};
  }
  return Err{EngineError::parse("no such table: " + name)};
}

EngineResult<Choice> choose_targets(const Schema& schema, const std::optional<parser::QualifiedName>& target) {
  if (!target) return all_targets(schema);
  const std::string& name = target->name.text;
  if (target->db_name) {
    const std::string db = normalize_ident(target->db_name->text);
    if (db != "main") {
      if (db != "temp" && !schema.is_known_database(db)) {
        return Err{EngineError::parse("no such database: " + target->db_name->text)};
      }
      return Err{EngineError::parse("ANALYZE of a table outside the main database is not supported: " +
                                    target->db_name->text + "." + name)};
    }
    return named_target(schema, name, true);
  }
  const std::string bare = normalize_ident(name);
  if (bare == "main") return all_targets(schema);
  // A database name comes before a table's, and the temporary database is there for every connection,
  // made or not.
  if (bare == "temp") {
    return Err{EngineError::parse("ANALYZE of a database other than main is not supported: " + name)};
  }
  return named_target(schema, name, false);
}

// Main's sqlite_stat1 opened for writing (created with its schema row when main has none); returns the cursor.
EngineResult<std::size_t> open_stat1_for_write(vdbe::ProgramBuilder& b, const Schema& schema) {
  std::shared_ptr<BTreeTable> stat1 = schema.get_btree_table("sqlite_stat1");
  // A combined schema may name another database's statistics table; main's own is the one written.
  if (stat1 && stat1->db_index != 0) {
    const std::shared_ptr<const Table> main_stat1 = schema.get_table_in_database("main", "sqlite_stat1");
    stat1 = main_stat1 ? main_stat1->btree_table() : nullptr;
    if (stat1 && stat1->db_index != 0) stat1 = nullptr;
  }
  vdbe::RegisterOrLiteral stat1_root = vdbe::RegisterOrLiteral::literal(stat1 ? stat1->root_page : 0);
  if (!stat1) {
    const std::size_t root = b.alloc_register();
    b.emit_insn(insn::CreateBtree{.db = 0, .root = root, .flags = vdbe::CreateBTreeFlags{1}});
    if (!schema.get_btree_table("sqlite_schema")) {
      return Err{EngineError::internal("sqlite_schema table missing from schema")};
    }
    MERIDRA_TRY(std::size_t cursor, open_schema_table_for_write(b, schema, 0));
    emit_schema_entry(b, cursor, "table", "sqlite_stat1", "sqlite_stat1", root, std::string(kStat1Sql));
    MERIDRA_TRY(BTreeTable created, parse_create_table_entry(kStat1Sql, 0));
    stat1 = std::make_shared<BTreeTable>(std::move(created));
    stat1_root = vdbe::RegisterOrLiteral::reg(root);
  }
  const std::size_t stat_cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(stat1));
  b.emit_insn(insn::OpenWrite{.cursor_id = stat_cursor, .root_page = stat1_root, .name = "sqlite_stat1", .db = 0});
  return stat_cursor;
}

// Deletes the rows of sqlite_stat1 that the statement replaces: those the filter names, or all of them.
void emit_delete_replaced_rows(vdbe::ProgramBuilder& b, std::size_t stat_cursor,
                               const std::optional<DeleteFilter>& filter) {
  std::optional<std::size_t> filter_reg;
  if (filter) {
    filter_reg = b.alloc_register();
    b.emit_insn(insn::String8{.value = filter->name, .dest = *filter_reg});
  }
  const BranchOffset end = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = stat_cursor, .pc_if_empty = end});
  b.resolve_label_checked(loop);
  if (filter) {
    const BranchOffset next = b.allocate_label();
    const std::size_t value = b.alloc_register();
    b.emit_column(stat_cursor, filter->by_index ? 1 : 0, value);
    // Stored names compare with letter case folded, as the schema names them.
    b.emit_insn(insn::Ne{.lhs = value, .rhs = *filter_reg, .target_pc = next,
                         .flags = vdbe::CmpInsFlags{}.with_jump_if_null(), .collation = Collation::NoCase});
    b.emit_insn(insn::Delete{.cursor_id = stat_cursor});
    b.resolve_label_here(next);
  } else {
    b.emit_insn(insn::Delete{.cursor_id = stat_cursor});
  }
  b.emit_insn(insn::Next{.cursor_id = stat_cursor, .pc_if_next = loop});
  b.resolve_label_checked(end);
}

// Counts one b-tree and appends its row (tbl, idx, stat) to sqlite_stat1; an empty b-tree adds no row.
void emit_count_target(vdbe::ProgramBuilder& b, const Target& t, std::size_t stat_cursor) {
  std::size_t cursor;
  std::size_t root;
  std::size_t columns = 0;
  if (t.index) {
    cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(t.index));
    root = t.index->root_page;
    columns = t.index->columns.size();
  } else if (t.table->has_rowid) {
    cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(t.table));
    root = t.table->root_page;
  } else {
    // A WITHOUT ROWID table's rows are the entries of its key's tree.
    cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(Index::without_rowid_primary_key(*t.table)));
    root = t.table->root_page;
  }
  b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = root, .db = 0});
  const std::size_t row = b.alloc_registers(3);
  b.emit_insn(insn::IdxStat{.cursor_id = cursor, .num_cols = columns, .dest = row + 2});
  // Named as declared, as the schema rows name them.
  const std::string& table_name = t.table->declared_name.empty() ? t.table->name : t.table->declared_name;
  b.emit_insn(insn::String8{.value = table_name, .dest = row});
  if (t.index) {
    b.emit_insn(insn::String8{.value = t.index->declared_name.empty() ? t.index->name : t.index->declared_name,
                              .dest = row + 1});
  } else {
    b.emit_insn(insn::Null{.dest = row + 1, .dest_end = std::nullopt});
  }
  const BranchOffset skip = b.allocate_label();
  b.emit_insn(insn::IsNull{.reg = row + 2, .target_pc = skip});
  const std::size_t rowid = b.alloc_register();
  b.emit_insn(insn::NewRowid{.cursor = stat_cursor, .rowid_reg = rowid, .prev_largest_reg = 0});
  const std::size_t record = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = row, .count = 3, .dest_reg = record, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = stat_cursor, .key_reg = rowid, .record_reg = record, .flag = vdbe::InsertFlags{},
                           .table_name = "sqlite_stat1"});
  b.resolve_label_checked(skip);
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_analyze(const Schema& schema,
                                                     const std::optional<parser::QualifiedName>& target,
                                                     vdbe::ProgramBuilder b) {
  b.reserve(64);
  MERIDRA_TRY(Choice choice, choose_targets(schema, target));
  MERIDRA_TRY(std::size_t stat_cursor, open_stat1_for_write(b, schema));
  emit_delete_replaced_rows(b, stat_cursor, choice.filter);
  for (const Target& t : choice.targets) emit_count_target(b, t, stat_cursor);
  b.emit_schema_version_bump(0);
  b.emit_insn(insn::ParseSchema{.db = 0, .where_clause = std::nullopt});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

}  // namespace quorl::core
