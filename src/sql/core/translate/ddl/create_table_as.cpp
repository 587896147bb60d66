/*
 * Builds the program for CREATE TABLE ... AS SELECT. The SELECT is planned once on a copy to
 * derive the new table's columns, and the stored text is written from those. The program then
 * creates the tree and its schema row, and runs the SELECT as a coroutine that hands over one row
 * at a time to an insert loop. The connection loads the new table only in the tail, after the last
 * row, so until then the loop works through a table object built here. The register holding the
 * root page is shared by the schema row and the write cursor.
 */
#include "sql/core/translate/ddl/create_table_as.hpp"

#include <set>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/plan/declared_column_name.hpp"
#include "sql/core/translate/planner/select_planner.hpp"
#include "sql/core/translate/statements/select_translate.hpp"
#include "sql/core/translate/write/identifier_text.hpp"
#include "sql/core/translate/write/schema_rows.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

// The new table's columns: one per result column of the SELECT (its last arm for a compound), named as
// the result column is named, typed as the column it reads when it reads one.
EngineResult<std::vector<Column>> derive_columns(const Schema& schema, const ExtensionLookup* extensions,
                                                 const parser::Select& select) {
  std::size_t next_id = 1;
  TableReferenceCounter counter{next_id, 0};
  PlanningContext ctx{schema, extensions, counter};
  // This plan is only read for its result columns. The planner gets a copy because the caller
  // still needs the original for translate_select.
  MERIDRA_TRY(Plan plan, prepare_select_plan(ctx, parser::copy_select(select), {}, QueryDestination::result_rows()));
  const SelectPlan* arm = plan.select() ? plan.select() : plan.compound() ? &plan.compound()->right_most : nullptr;
  if (!arm) return Err{EngineError::internal("CREATE TABLE AS SELECT requires a SELECT statement")};
  // A column without a name is named by its expression as written: the result items of the arm, when none
  // is a star (a star's columns all have names).
  const parser::SelectCore& core = select.body.compounds && !select.body.compounds->empty()
                                       ? select.body.compounds->back().select
                                       : select.body.select;
  const std::vector<std::string> written = written_result_texts(core);
  std::vector<Column> columns;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < arm->result_columns.size(); ++i) {
    const ResultSetColumn& rc = arm->result_columns[i];
    std::optional<std::string> name = declared_result_column_name(rc, arm->table_references);
    // The position may lie beyond the written items, in which case the expression's display form
    // serves as the name.
    if (!name) name = i < written.size() ? written[i] : rc.expr.display();
    Column c;
    // The default for a column that reads no table column, such as a + 1: Blob, with no type
    // written in the stored text.
    c.ty = ColumnType::Blob;
    const Column* from = result_column_source(rc, arm->table_references);
    c.declared_name = *name;
    c.name = unquoted_name_key(c.declared_name);
    // Names are compared by their unquoted key, and a repeated one is refused rather than renamed:
    // SELECT a, b AS a fails on its second column.
    if (!seen.insert(*c.name).second) return Err{EngineError::parse("duplicate column name: " + c.declared_name)};
    if (from) {
      c.ty = from->ty;
      c.ty_str = from->ty_str;
      c.collation = from->collation;
    }
    columns.push_back(std::move(c));
  }
  if (columns.empty()) return Err{EngineError::parse("cannot create a table without any columns")};
  return columns;
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_create_table_as_select(const Schema& schema, std::size_t db,
                                                                    std::string_view written, parser::Select select,
                                                                    const ExtensionLookup* extensions,
                                                                    vdbe::ProgramBuilder b) {
  // Done before any instruction is emitted, so a SELECT that cannot be planned or has clashing
  // names is refused here.
  MERIDRA_TRY(std::vector<Column> columns, derive_columns(schema, extensions, select));
  const std::string name = stored_object_name(written);
  // For columns a INTEGER and b without a type, the loop gives CREATE TABLE t ( a INTEGER, b ):
  // the comma goes before each column but the first, and an empty type adds nothing.
  std::string sql = "CREATE TABLE " + std::string(written) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sql += std::string(i ? "," : "") + " " + sql_identifier(columns[i].declared_name);
    if (!columns[i].ty_str.empty()) sql += " " + columns[i].ty_str;
    // The collation is part of the column's definition: the reloaded table must compare alike.
    if (columns[i].collation) sql += std::string(" COLLATE ") + collation_name(*columns[i].collation);
  }
  sql += " )";

  // The SELECT runs while the rows go in: an error in it must take the new table and its rows with it.
  const bool statement_savepoint = b.begin_statement_savepoint();
  const std::size_t root = b.alloc_register();
  b.emit_insn(insn::CreateBtree{.db = db, .root = root, .flags = vdbe::CreateBTreeFlags{1}});
  MERIDRA_TRY(std::size_t schema_cursor, open_schema_table_for_write(b, schema, db, written));
  const std::size_t schema_rowid = emit_schema_entry(b, schema_cursor, "table", name, name, root, sql);

  // Describes the new table to the write cursor, since the schema does not know it yet. It needs
  // the derived columns but no root page, which is known only when the program runs.
  auto table = std::make_shared<BTreeTable>();
  table->name = normalize_ident(written);
  table->columns = columns;
  table->db_index = static_cast<std::uint32_t>(db);

  const BranchOffset end = b.allocate_label();
  const std::size_t yield = b.alloc_register();
  const BranchOffset defined = b.allocate_label();
  const BranchOffset start = b.allocate_label();
  // Control jumps over the SELECT's code to the label defined, and the first Yield in the loop
  // enters it at start. Both labels must be resolved around that code, with EndCoroutine closing
  // it.
  b.emit_insn(insn::InitCoroutine{.yield_reg = yield, .jump_on_definition = defined, .start_offset = start});
  b.resolve_label_checked(start);
  // Marks the SELECT as nested in this program while it is translated. The depth travels inside
  // the builder, so it is lowered only once the builder has come back.
  ++b.nesting_depth;
  auto translated = translate_select(schema, std::move(select), extensions, std::move(b),
                                     QueryDestination{QueryDestination::CoroutineYield{yield, end}});
  if (!translated.ok()) return Err{std::move(translated).error()};
  // The builder was moved into translate_select and must be taken back before it is used again.
  b = std::move(translated->first);
  --b.nesting_depth;
  const std::size_t count = translated->second;
  b.emit_insn(insn::EndCoroutine{.yield_reg = yield});
  b.resolve_label_checked(defined);

  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(table));
  // The root page is read from the register CreateBtree filled, as the tree does not exist at
  // translation time.
  b.emit_insn(
      insn::OpenWrite{.cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::reg(root), .name = name, .db = db});
  const BranchOffset loop = b.allocate_label();
  b.resolve_label_checked(loop);
  // Each pass resumes the SELECT for one row and leaves for end when there are no more. The row is
  // read from the registers after the yield register: with yield in 5 and three columns, from 6 to
  // 8.
  b.emit_insn(insn::Yield{.yield_reg = yield, .end_offset = end});
  // The values take the new columns' affinities before they are packed into a record. The count
  // comes from translate_select and the affinities from derive_columns, so both must see the same
  // number of columns.
  b.emit_insn(insn::Affinity{.start_reg = yield + 1, .count = count, .affinities = column_affinities(columns)});
  const std::size_t record = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = yield + 1, .count = count, .dest_reg = record, .index_name = std::nullopt});
  const std::size_t rowid = b.alloc_register();
  b.emit_insn(insn::NewRowid{.cursor = cursor, .rowid_reg = rowid, .prev_largest_reg = 0});
  b.emit_insn(insn::Insert{.cursor = cursor, .key_reg = rowid, .record_reg = record, .flag = vdbe::InsertFlags{},
                           .table_name = name});
  b.emit_insn(insn::Goto{.target_pc = loop});
  b.resolve_label_checked(end);
  // Reached when the SELECT is exhausted, at once if it has no rows, so an empty result still
  // makes the table. The tail is told whether a statement savepoint was opened above.
  emit_schema_change_tail(b, db, table_rows_filter(name), schema_rowid, statement_savepoint);
  return b;
}

}  // namespace quorl::core
