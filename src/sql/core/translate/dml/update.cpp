/*
 * Plans an UPDATE and generates its program. build_update_plan resolves the target, turns each SET
 * clause into assignments keyed by column position, binds RETURNING, WHERE and LIMIT, and last
 * picks the indexes whose entries change, which depends on the finished list of assignments.
 * translate_update passes the plan through the optimizer to the emitter and gives the builder back
 * its advanced table reference counter.
 */
#include "sql/core/translate/dml/update.hpp"

#include <algorithm>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/emitter/write_statements.hpp"
#include "sql/core/translate/optimizer/optimizer.hpp"
#include "sql/core/translate/planner/binding.hpp"
#include "sql/core/translate/planner/where_limit.hpp"
#include "sql/core/translate/write/returning.hpp"
#include "sql/core/translate/write/set_assignments.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

// The column an assignment names; none for the rowid of a table whose rowid has no alias column. A
// rowid name (rowid, oid, _rowid_) that no column declares names the rowid, that is its alias if any.
EngineResult<std::optional<std::size_t>> column_position(const Table& table, const parser::Name& name,
                                                         std::string_view written_table) {
  // Declared columns are tried before the rowid names, so a column really called oid wins over the
  // rowid. The result has three outcomes: a position, an empty optional for a rowid without an
  // alias, and an error for an unknown name.
  const std::string wanted = normalize_ident(name.text);
  const auto& columns = table.column_list();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name && equals_ignore_ascii_case(*columns[i].name, wanted)) return std::optional<std::size_t>{i};
  }
  const std::shared_ptr<BTreeTable> btree = table.btree_table();
  // On a table without a rowid these names get no special meaning and end in the error below.
  if (btree && btree->has_rowid && is_rowid_name(wanted)) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // With id INTEGER PRIMARY KEY at position 0, both SET rowid = 5 and SET id = 5 yield 0 and
      // so reach the same set clause.
      if (columns[i].is_rowid_alias) return std::optional<std::size_t>{i};
    }
    return std::optional<std::size_t>{};
  }
  return Err{EngineError::parse("column '" + wanted + "' not found in table '" + std::string(written_table) + "'")};
}

}  // namespace

EngineResult<Plan> build_update_plan(const Schema& schema, parser::ParsedStatement::Update stmt,
                                     TableReferenceCounter& counter, SchemaTableWrite schema_table) {
  MERIDRA_TRY(JoinedTable target,
              plan_write_target(schema, stmt.tbl_name,
                                {"UPDATE", stmt.with.has_value(), stmt.indexed.has_value(), schema_table}, counter));
  if (stmt.from) return Err{EngineError::parse("UPDATE ... FROM is not supported")};
  UpdatePlan plan;
  plan.or_conflict = stmt.or_conflict;
  // The ordering and the limit become part of a new WHERE expression. The rewrite reads `target`,
  // so it must run before `target` is moved into the plan.
  if (stmt.order_by) {
    MERIDRA_TRY(parser::ExprBox where, order_by_limit_as_rowid_set(target, stmt.tbl_name, std::move(stmt.where_clause),
                                                                    std::move(stmt.order_by), std::move(stmt.limit)));
    stmt.where_clause = std::move(where);
  }
  // The table and its written name are copied here because `target` is moved away just below,
  // while the assignment loop and the choice of indexes still need the table.
  const Table table = target.table;
  const std::string written = stmt.tbl_name.name.text;
  plan.table_references.push_joined_table(std::move(target));

  bool rowid_assigned = false;
  for (parser::SetClause& set : stmt.sets) {
    MERIDRA_TRY(std::vector<SetAssignment> assignments, set_assignments(std::move(set)));
    for (SetAssignment& assigned : assignments) {
      MERIDRA_TRY(std::optional<std::size_t> position, column_position(table, assigned.column, written));
      // Binding works against plan.table_references, which is why the target was added before this
      // loop.
      MERIDRA_CHECK(bind_column_references(assigned.value, BindingContext{plan.table_references, nullptr, schema}));
      if (!position) {
        // This rowid has no column position to file it under, so its value has its own field. A
        // later assignment overwrites an earlier one, so the last one wins here too.
        rowid_assigned = true;
        plan.rowid_value = std::move(assigned.value);
        continue;
      }
      // Once set, the flag stays set: a later assignment to an ordinary column must not hide that
      // the rowid changes.
      rowid_assigned = rowid_assigned || table.column_list()[*position].is_rowid_alias;
      // A column assigned more than once takes its rightmost value.
      auto same = std::find_if(plan.set_clauses.begin(), plan.set_clauses.end(),
                               [&](const auto& set_clause) { return set_clause.first == *position; });
      // The entry keeps its place and only its value is replaced: SET a = 1, b = 2, a = 3 leaves a
      // = 3, b = 2.
      if (same != plan.set_clauses.end()) same->second = std::move(assigned.value);
      else plan.set_clauses.emplace_back(*position, std::move(assigned.value));
    }
  }
  if (stmt.returning) {
    MERIDRA_TRY(auto returning, bind_returning(schema, plan.table_references, *stmt.returning));
    plan.returning = std::move(returning);
  }
  // The bound RETURNING columns are passed along, or null when there are none, so RETURNING has to
  // be bound first.
  MERIDRA_CHECK(plan_where_terms(std::move(stmt.where_clause), plan.table_references,
                                 plan.returning ? &*plan.returning : nullptr, plan.where_clause, schema));
  if (stmt.limit) MERIDRA_CHECK(set_plan_limit_offset(plan, *stmt.limit));
  // Every index entry ends with the rowid: a new rowid changes the entries of every index.
  for (const auto& index : schema.get_indices_of(table)) {
    // An index on (b, c) is picked for SET c = 1 and left out for SET a = 1, unless the rowid is
    // assigned as well. pos_in_table and the set clauses count positions in the same column list.
    bool touched = rowid_assigned;
    for (const IndexColumn& c : index->columns) {
      for (const auto& [position, value] : plan.set_clauses) touched = touched || c.pos_in_table == position;
    }
    if (touched) plan.indexes_to_update.push_back(index);
  }
  return Plan{std::move(plan)};
}

EngineResult<vdbe::ProgramBuilder> translate_update(const Schema& schema, parser::ParsedStatement::Update stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b,
                                                    std::function<void(vdbe::ProgramBuilder&)> after_update,
                                                    SchemaTableWrite schema_table) {
  TableReferenceCounter counter{b.next_table_reference_id, b.view_nesting_depth};
  auto planned = build_update_plan(schema, std::move(stmt), counter, schema_table);
  // The counter goes back to the builder before the plan is moved on, so that ids taken later do
  // not collide with those in the plan.
  b.next_table_reference_id = counter.next_id;
  if (!planned.ok()) return Err{std::move(planned).error()};
  Plan plan = std::move(planned).value();
  MERIDRA_CHECK(optimize_plan(plan, schema));
  b.reserve(20);
  // Calling an empty std::function throws, so an unset after_update is passed on as a
  // default-constructed hook.
  MERIDRA_CHECK(emit_program_for_update(b, std::move(std::get<UpdatePlan>(plan.v)), schema, extensions,
                                        after_update ? AfterUpdateHook(after_update) : AfterUpdateHook{}));
  return b;
}

}  // namespace quorl::core
