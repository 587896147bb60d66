/*
 * Builds the program around an INSERT's row work. The row source is moved out of the parsed body,
 * then turned into code that calls back into the frame to open cursors, load a row's registers and
 * write the row. A single row is emitted straight through, while a SELECT becomes a coroutine with
 * a loop around the callbacks, so their code is emitted once however many rows arrive. The builder
 * is moved in and handed back at the end, and a failing load or write callback ends the
 * translation.
 */
#include "sql/core/translate/insert/insert_source.hpp"

#include "sql/core/translate/planner/expr_failure.hpp"
#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/translate/planner/target_reads.hpp"
#include "sql/core/translate/statements/select_translate.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

// With a column list the count is held against the list ("3 values for 2 columns"), without one
// against the table's full width ("table t has 3 columns but 2 values were supplied").
EngineError wrong_count(const BTreeTable& table, const std::optional<parser::DistinctNames>& columns,
                        std::size_t supplied) {
  if (columns) {
    return EngineError::parse(std::to_string(supplied) + " values for " + std::to_string(columns->size()) + " columns");
  }
  return EngineError::parse("table " + table.name + " has " + std::to_string(table.columns.size()) + " columns but " +
                            std::to_string(supplied) + " values were supplied");
}

// A table of `n` unnamed columns: what the copy of a SELECT's rows holds.
std::shared_ptr<BTreeTable> copy_table(std::size_t n) {
  auto t = std::make_shared<BTreeTable>();
  t->name = "insert_copy";
  t->columns.resize(n);
  return t;
}

}  // namespace

bool insert_needs_statement_savepoint(const Schema& schema, const BTreeTable& table,
                                      std::optional<parser::ResolveType> or_conflict, bool many_rows,
                                      const std::optional<std::vector<parser::SelectColumn>>& returning,
                                      std::size_t nesting_depth) {
  using R = parser::ResolveType;
  // This test comes first: at any depth but zero the answer is no, whatever the rows, triggers or
  // RETURNING list would ask for.
  if (nesting_depth != 0) return false;
  if (many_rows || !schema.get_triggers_of(table).empty()) return true;
  if (returning && result_columns_may_fail(*returning)) return true;
  // An OR clause overrides the constraints' own resolutions, so a REPLACE that deletes a row
  // cannot stand beside a constraint that halts; only without one do the declared resolutions
  // below matter.
  if (or_conflict) return false;
  bool replace = table.primary_key_conflict == R::Replace;
  for (const auto& index : schema.get_indices_of(table)) replace = replace || index->on_conflict == R::Replace;
  return replace;
}

EngineResult<InsertSource> take_insert_source(parser::InsertBody& body) {
  InsertSource source;
  // The row is present but empty here, and body.select is not touched; in the other case
  // body.select must be set, as it is dereferenced unchecked.
  if (body.default_values) {
    source.row.emplace();
    source.default_values = true;
    return source;
  }
  parser::Select& select = *body.select;
  // Null when the body is a real SELECT and not a VALUES list, which then falls through to the
  // coroutine path.
  auto* rows = std::get_if<std::vector<parser::ExprList>>(&select.body.select.v);
  const bool plain = !select.with && !select.body.compounds && !select.order_by && !select.limit;
  if (rows && rows->empty()) return Err{EngineError::parse("no values to insert")};
  if (rows && rows->size() == 1 && plain) {
    source.row = std::move(rows->front());
    std::size_t next_parameter = 1;
    for (parser::Expr& e : *source.row) MERIDRA_CHECK(rewrite_tree(e, next_parameter));
    return source;
  }
  source.select = std::move(body.select);
  return source;
}

EngineResult<vdbe::ProgramBuilder> emit_insert_frame(InsertSource source, const InsertFrame& frame,
                                                     vdbe::ProgramBuilder b) {
  // Used for the SELECT path only, where the number of supplied values is known once the SELECT
  // has been translated.
  const std::size_t expected = frame.columns ? frame.columns->size() : frame.table.columns.size();
  const BranchOffset end = b.allocate_label();

  if (source.row) {
    if (!source.default_values && frame.columns && source.row->size() != frame.columns->size()) {
      return Err{wrong_count(frame.table, frame.columns, source.row->size())};
    }
    // DEFAULT VALUES gives every column its default: the mapping of a full row whose values are all left out.
    const std::size_t count =
        source.default_values && !frame.columns ? frame.table.columns.size() : source.row->size();
    // For DEFAULT VALUES on a three-column table without a column list the count passed is 3,
    // although the row itself holds no expressions.
    MERIDRA_TRY(ColumnMappings mappings, build_column_mappings(frame.table.name, frame.table.columns, frame.columns,
                                                                count, frame.table.has_rowid));
    if (source.default_values) {
      // Clearing the indexes keeps load_row from looking up values in a row that is empty.
      for (ColumnMapping& m : mappings.columns) m.value_index.reset();
    }
    if (frame.statement_savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Begin, .name = "_stmt"});
    frame.open_cursors(b);
    MERIDRA_CHECK(frame.load_row(b, mappings, &*source.row, std::nullopt, std::nullopt));
    MERIDRA_CHECK(frame.write_row(b));
  } else {
    // Asked before the translation below, which moves the SELECT away.
    const bool copy = select_may_read_table(*source.select, frame.schema, frame.table);
    // The coroutine delivers its values in the registers right after this one: with yield 5 and
    // three values, the loops below read registers 6 to 8.
    const std::size_t yield = b.alloc_register();
    const BranchOffset defined = b.allocate_label();
    const BranchOffset start = b.allocate_label();
    // The coroutine's body is emitted inline, so its definition jumps over it to `defined`; the
    // body runs only when a Yield enters it at `start`.
    b.emit_insn(insn::InitCoroutine{.yield_reg = yield, .jump_on_definition = defined, .start_offset = start});
    b.resolve_label_checked(start);
    // Raised only while the SELECT is translated, so it is compiled as a nested query. The builder
    // travels through translate_select, so the depth is lowered again on the one that comes back.
    ++b.nesting_depth;
    auto translated = translate_select(frame.schema, std::move(*source.select), frame.extensions, std::move(b),
                                       QueryDestination{QueryDestination::CoroutineYield{yield, end}});
    if (!translated.ok()) return Err{std::move(translated).error()};
    b = std::move(translated->first);
    --b.nesting_depth;
    const std::size_t supplied = translated->second;
    if (supplied != expected) return Err{wrong_count(frame.table, frame.columns, supplied)};
    MERIDRA_TRY(ColumnMappings mappings, build_column_mappings(frame.table.name, frame.table.columns, frame.columns,
                                                                supplied, frame.table.has_rowid));
    b.emit_insn(insn::EndCoroutine{.yield_reg = yield});
    b.resolve_label_checked(defined);

    // In the copying branch this is the loop that fills the copy; otherwise it is the loop that
    // writes the target.
    const BranchOffset loop = b.allocate_label();
    if (copy) {
      // The SELECT reads the target: all its rows are set aside before the first one is written.
      const std::size_t copy_cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(copy_table(supplied)));
      b.emit_insn(insn::OpenEphemeral{.cursor_id = copy_cursor, .is_table = true});
      const BranchOffset filled = b.allocate_label();
      b.resolve_label_checked(loop);
      b.emit_insn(insn::Yield{.yield_reg = yield, .end_offset = filled});
      const std::size_t record = b.alloc_register();
      b.emit_insn(insn::MakeRecord{.start_reg = yield + 1, .count = supplied, .dest_reg = record,
                                   .index_name = std::nullopt});
      const std::size_t key = b.alloc_register();
      // Each copied row gets a key of its own, so duplicate rows of the SELECT are all kept.
      b.emit_insn(insn::NewRowid{.cursor = copy_cursor, .rowid_reg = key, .prev_largest_reg = 0});
      b.emit_insn(insn::Insert{.cursor = copy_cursor, .key_reg = key, .record_reg = record, .flag = vdbe::InsertFlags{},
                               .table_name = ""});
      b.emit_insn(insn::Goto{.target_pc = loop});
      b.resolve_label_checked(filled);
      // The savepoint and the write cursors wait until the coroutine has run to its end, so the
      // SELECT has finished reading before the target is opened for writing.
      if (frame.statement_savepoint) {
        b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Begin, .name = "_stmt"});
      }
      frame.open_cursors(b);
      const BranchOffset copy_loop = b.allocate_label();
      const BranchOffset copy_done = b.allocate_label();
      // An empty copy jumps past the loop, so load_row never reads from a cursor without a row.
      b.emit_insn(insn::Rewind{.cursor_id = copy_cursor, .pc_if_empty = copy_done});
      b.resolve_label_checked(copy_loop);
      // The values come from the copy's cursor here, not from the coroutine's registers, hence no
      // first source register.
      MERIDRA_CHECK(frame.load_row(b, mappings, nullptr, std::nullopt, copy_cursor));
      MERIDRA_CHECK(frame.write_row(b));
      b.emit_insn(insn::Next{.cursor_id = copy_cursor, .pc_if_next = copy_loop});
      b.resolve_label_checked(copy_done);
      b.emit_insn(insn::Close{.cursor_id = copy_cursor});
    } else {
      if (frame.statement_savepoint) {
        b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Begin, .name = "_stmt"});
      }
      // Opened before the loop label is placed, so the jump back repeats neither this nor the
      // savepoint.
      frame.open_cursors(b);
      b.resolve_label_checked(loop);
      b.emit_insn(insn::Yield{.yield_reg = yield, .end_offset = end});
      MERIDRA_CHECK(frame.load_row(b, mappings, nullptr, yield + 1, std::nullopt));
      MERIDRA_CHECK(frame.write_row(b));
      b.emit_insn(insn::Goto{.target_pc = loop});
    }
  }
  // Every path arrives here, also when the SELECT gave no rows, so finish_rows runs even then,
  // still inside the savepoint.
  b.resolve_label_checked(end);
  if (frame.finish_rows) frame.finish_rows(b);
  if (frame.statement_savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Release, .name = "_stmt"});
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

}  // namespace quorl::core
