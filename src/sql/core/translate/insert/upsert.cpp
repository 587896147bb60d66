/*
 * Matches an INSERT's ON CONFLICT clauses to the keys they answer for, then emits the bytecode of
 * a DO UPDATE. Resolution runs once per statement and leaves copied, rewritten actions stored by
 * index name or for the rowid. Emission starts with the table cursor on the conflicting row and
 * works over two register blocks: the old row is read into one, the SET list is evaluated into the
 * other. Triggers and checks then run on the new block, and the table and index writes follow.
 * Later phases rely on registers filled by earlier ones, so their order is fixed, and the emitted
 * code leaves through the row_end label.
 */
#include "sql/core/translate/insert/upsert.hpp"

#include <set>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/insert/column_mapping.hpp"
#include "sql/core/translate/insert/target_references.hpp"
#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/index_key.hpp"
#include "sql/core/translate/write/returning.hpp"
#include "sql/core/translate/write/row_register_binding.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

EngineError multiple_clauses() { return EngineError::parse("multiple ON CONFLICT clauses for the same target"); }

// The clause's expressions rewritten as the optimizer rewrites every other clause's (BETWEEN, the truth
// tests, TRUE and FALSE), since the emitter meets none of those forms.
EngineResult<UpsertAction> copy_action(const parser::UpsertDo& clause) {
  // The parsed clause is const and stays untouched: each expression is copied before the rewrite.
  // One SET item can yield several assignments, which are stored flat in the order they are
  // written.
  UpsertAction action;
  action.do_nothing = clause.nothing;
  std::size_t next_parameter = 1;
  for (const parser::SetClause& set : clause.sets) {
    MERIDRA_TRY(std::vector<SetAssignment> assignments,
                set_assignments(parser::SetClause{set.col_names, parser::copy_expr(set.expr)}));
    for (SetAssignment& assigned : assignments) {
      MERIDRA_CHECK(rewrite_tree(assigned.value, next_parameter));
      action.sets.push_back(std::move(assigned));
    }
  }
  if (clause.where_clause) {
    action.where_clause = parser::copy_expr(*clause.where_clause);
    MERIDRA_CHECK(rewrite_tree(*action.where_clause, next_parameter));
  }
  return action;
}

// One DO UPDATE, phase by phase. Registers: O .. O + n - 1 the existing row (the rowid alias's read
// from its rowid, in old_rowid), N .. N + n - 1 the rewritten row and N + n its rowid.
class UpsertUpdate {
 public:
  // Holds references to the site and the action, so both must outlive the object. It serves a
  // single emit(): updated_columns_ and new_keys_ are appended to and not reset.
  UpsertUpdate(vdbe::ProgramBuilder& b, const UpsertSite& site, const UpsertAction& action)
      : b_(b), site_(site), action_(action), table_(*site.table), n_(table_.columns.size()),
        cursor_(site.table_cursor) {}

  // The order carries the meaning: names are bound once the old row is in registers, a BEFORE
  // trigger runs ahead of the checks so that these see its effects on the tables, and the checks
  // precede the first write.
  EngineStatus emit() {
    read_old_row();
    // The WHERE and the new values read names bound to registers for this clause alone. A subquery of
    // theirs runs again for each row the clause rewrites: what it keeps once (Once) may read that row.
    bind_names();
    const BranchOffset first = b_.allocate_label(), end = b_.allocate_label();
    b_.emit_insn(insn::ResetOnce{.first = first, .end = end});
    b_.resolve_label_checked(first);
    // The status is kept rather than returned at once, so that on failure too the end label is
    // resolved and the name bindings are dropped.
    EngineStatus computed = compute_new_row();
    b_.resolve_label_checked(end);
    // Without this, a bare column name in a CHECK or RETURNING translated later could still find
    // the old row's register instead of the new one.
    site_.env.cached_exprs.clear();
    if (!computed.ok()) return computed;
    triggers_ = has_triggers_for_table(site_.env, table_);
    // Built only now because compute_new_row sets the new registers and fills updated_columns_,
    // which is moved out here and is empty afterwards. The same context serves both timings; fire
    // changes its time field.
    trigger_ = TriggerContext{.old_row = RowRegisters{old_rowid_, old_first_},
                              .new_row = RowRegisters{new_rowid_, new_first_},
                              .event = TriggerEventKind::Update, .updated_columns = std::move(updated_columns_),
                              .skip_row_label = site_.row_end, .table = site_.table, .time = TriggerTiming::Before,
                              .conflict = std::nullopt};
    // The new values take the columns' affinities before a BEFORE trigger reads them as NEW.
    b_.emit_insn(insn::Affinity{.start_reg = new_first_, .count = n_, .affinities = column_affinities(table_.columns)});
    MERIDRA_CHECK(fire(TriggerTiming::Before));
    MERIDRA_CHECK(check_new_row());
    check_key_conflicts();
    write_row();
    // RETURNING takes the new row from its registers before the AFTER triggers run, so what they
    // change in the table does not show in it. target_refs must be set when the list is not empty.
    if (site_.returning && !site_.returning->empty()) {
      MERIDRA_CHECK(emit_returning_row(b_, *site_.target_refs, site_.target_refs->joined_tables.front(),
                                       *site_.returning, new_rowid_, new_first_, site_.env));
    }
    MERIDRA_CHECK(fire(TriggerTiming::After));
    // Skips whatever the INSERT emits between here and the end of the row, which is how the
    // proposed row gets dropped.
    b_.emit_insn(insn::Goto{.target_pc = site_.row_end});
    return Unit{};
  }

 private:
  // The existing row, under the table cursor.
  void read_old_row() {
    old_first_ = b_.alloc_registers(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      if (table_.columns[i].is_rowid_alias) {
        // The alias column has no value of its own in the record, which stores NULL there. The
        // second loop fills the register once the rowid has been read.
        b_.emit_insn(insn::Null{.dest = old_first_ + i, .dest_end = std::nullopt});
      } else {
        b_.emit_table_column_as_read(cursor_, i, table_.columns[i], old_first_ + i);
      }
    }
    old_rowid_ = b_.alloc_register();
    b_.emit_insn(insn::RowId{.cursor_id = cursor_, .dest = old_rowid_});
    for (std::size_t i = 0; i < n_; ++i) {
      if (table_.columns[i].is_rowid_alias) {
        b_.emit_insn(insn::Copy{.src_reg = old_rowid_, .dst_reg = old_first_ + i, .amount = 0});
      }
    }
  }

  // Bare and table-qualified names read the existing row (excluded.name reads the proposed one, see
  // clause_expr).
  void bind_names() {
    // Entries cached by the surrounding INSERT go first, since they may map the same names to
    // other registers.
    auto& cache = site_.env.cached_exprs;
    cache.clear();
    auto bind_name = [&](parser::Expr e, std::size_t reg) { cache.emplace_back(std::move(e), reg); };
    for (std::size_t i = 0; i < n_; ++i) {
      const Column& c = table_.columns[i];
      if (!c.name) continue;
      // Up to three spellings share one register: with INSERT INTO t AS x and a as the second
      // column, a, t.a and x.a all map to old_first_ + 1.
      bind_name(parser::Expr::id(*c.name), old_first_ + i);
      bind_name(parser::Expr{parser::Expr::Qualified{parser::Name(table_.name), parser::Name(*c.name)}},
                old_first_ + i);
      if (action_.target_alias) {
        bind_name(parser::Expr{parser::Expr::Qualified{*action_.target_alias, parser::Name(*c.name)}},
                  old_first_ + i);
      }
    }
    for (const char* rowid : {"rowid", "oid", "_rowid_"}) bind_name(parser::Expr::id(rowid), old_rowid_);
  }

  // The clause's WHERE (a row it rejects is left as it is and the proposed row dropped), the SET list
  // matched to the columns, and the rewritten row: assigned values, the others copied from the old row.
  EngineStatus compute_new_row() {
    // The target as the clause's one table: a subquery reads the existing row's columns as an enclosing
    // query's, from the registers that hold it.
    TableReferences refs =
        insert_target_references(site_.table, parser::TableReferenceId{b_.next_table_reference_id++});
    add_insert_target_alias(refs, action_.target_alias);
    // Not used by name below, but it has to stay in scope while the clause's expressions are
    // translated, because subqueries reach the old row through it.
    const RowRegisterBinding existing(site_.env, refs.joined_tables.front(), old_rowid_, old_first_);
    if (action_.where_clause) {
      const std::size_t w = b_.alloc_register();
      MERIDRA_CHECK(translate_clause_expr(refs, *action_.where_clause, w));
      // A NULL condition counts as a rejection, like false: the jump is taken before any new value
      // is computed or any trigger fires.
      b_.emit_insn(insn::IfNot{.reg = w, .target_pc = site_.row_end, .jump_if_null = true});
    }
    // Indexed by column, pointing into action_.sets; null means the column is not assigned. When a
    // column is named twice, the later entry overwrites the earlier: SET a = 1, a = 2 stores 2.
    std::vector<const parser::Expr*> new_value(n_, nullptr);
    const parser::Expr* new_rowid_expr = nullptr;
    for (const SetAssignment& set : action_.sets) {
      const std::string wanted = normalize_ident(set.column.text);
      std::optional<std::size_t> position;
      for (std::size_t i = 0; i < n_ && !position; ++i) {
        if (table_.columns[i].name && equals_ignore_ascii_case(*table_.columns[i].name, wanted)) position = i;
      }
      if (!position) return Err{EngineError::parse("no such column in DO UPDATE SET: " + set.column.text)};
      const Column& c = table_.columns[*position];
      if (c.is_generated) return Err{EngineError::parse("cannot UPDATE generated column \"" + *c.name + "\"")};
      updated_columns_.push_back(*c.name);
      if (c.is_rowid_alias) {
        new_rowid_expr = &set.value;
      } else {
        new_value[*position] = &set.value;
      }
    }
    // The rowid sits right behind the columns: with three columns and new_first_ = 20, the values
    // are in 20 to 22 and the rowid in 23.
    new_first_ = b_.alloc_registers(n_ + 1);
    new_rowid_ = new_first_ + n_;
    // The row keeps its rowid by default; an assignment to the alias overwrites this copy and must
    // give an integer. An amount of 0 copies one register.
    b_.emit_insn(insn::Copy{.src_reg = old_rowid_, .dst_reg = new_rowid_, .amount = 0});
    if (new_rowid_expr) {
      rowid_assigned_ = true;
      MERIDRA_CHECK(translate_clause_expr(refs, *new_rowid_expr, new_rowid_));
      b_.emit_insn(insn::MustBeInt{.reg = new_rowid_});
    }
    // Values are computed from the old block and written to the new one, so assignments do not see
    // each other. With a = 1 and b = 2, SET a = b, b = a gives a = 2 and b = 1.
    for (std::size_t i = 0; i < n_; ++i) {
      const Column& c = table_.columns[i];
      if (c.is_rowid_alias) {
        // NULL goes into the record here; the alias's real value travels in new_rowid_ and becomes
        // the key of the table entry.
        b_.emit_insn(insn::Null{.dest = new_first_ + i, .dest_end = std::nullopt});
      } else if (!new_value[i]) {
        b_.emit_insn(insn::Copy{.src_reg = old_first_ + i, .dst_reg = new_first_ + i, .amount = 0});
      } else {
        MERIDRA_CHECK(translate_clause_expr(refs, *new_value[i], new_first_ + i));
      }
    }
    return Unit{};
  }

  // A value or condition of the clause: excluded.c reads the proposed row's register, also inside a
  // subquery.
  EngineStatus translate_clause_expr(const TableReferences& refs, const parser::Expr& e, std::size_t target) {
    // A copy is rewritten because the action is const. This must come before translation: refs
    // knows the target by its own name and alias, not as excluded. With no old or new row given
    // and trigger_words off, the rewrite handles excluded alone.
    parser::Expr rewritten = parser::copy_expr(e);
    const RowReferences proposed{.old_row = std::nullopt, .new_row = std::nullopt, .table = &table_,
                                 .later_columns_pass = false,
                                 .excluded_row = RowRegisters{site_.new_rowid, site_.new_first_column},
                                 .trigger_words = false};
    MERIDRA_CHECK(rewrite_row_references(rewritten, proposed));
    MERIDRA_CHECK(translate_expr_no_constant_opt(b_, &refs, rewritten, target, site_.env));
    return Unit{};
  }

  // Emits nothing when the table has no matching triggers. After a BEFORE trigger the old rowid is
  // looked up again; if it is gone, the jump to row_end skips the checks, the write, RETURNING and
  // the AFTER triggers.
  EngineStatus fire(TriggerTiming time) {
    if (!triggers_) return Unit{};
    trigger_.time = time;
    MERIDRA_CHECK(compile_trigger_program(b_, site_.env, trigger_));
    // A BEFORE trigger may have deleted the row.
    if (time == TriggerTiming::Before) {
      b_.emit_insn(insn::NotExists{.cursor = cursor_, .rowid_reg = old_rowid_, .target_pc = site_.row_end});
    }
    return Unit{};
  }

  // The new values must pass NOT NULL, STRICT and CHECK.
  EngineStatus check_new_row() {
    for (std::size_t i = 0; i < n_; ++i) {
      const Column& c = table_.columns[i];
      // The alias register holds NULL on purpose, so testing it would reject every row of a table
      // whose alias is declared NOT NULL.
      if (!c.notnull || c.is_rowid_alias) continue;
      b_.emit_insn(insn::HaltIfNull{.target_reg = new_first_ + i,
                                    .description = table_.name + "." + c.name.value_or(""), .err_code = 1299,
                                    .on_error = vdbe::HaltAction::Abort});
    }
    if (table_.is_strict) {
      b_.emit_insn(insn::TypeCheck{.start_reg = new_first_, .count = n_, .check_generated = true,
                                   .table_reference = std::make_shared<BTreeTable>(table_)});
    }
    // A null or empty list means no constraints. Otherwise target_refs must be set, as the
    // constraints are bound against it and read the new registers.
    if (site_.checks && !site_.checks->empty()) {
      MERIDRA_CHECK(emit_check_constraints(b_, *site_.target_refs, *site_.checks, new_rowid_, new_first_, site_.env,
                                           std::nullopt, std::nullopt, false));
    }
    return Unit{};
  }

  // The new rowid and the new UNIQUE keys may collide with another row's: checked before anything is
  // written. The new index keys stay in new_keys_ for the write.
  void check_key_conflicts() {
    // An unassigned rowid cannot collide. For old rowid 5: a new value of 5 leaves at Eq, 7 leaves
    // at NotExists if no row 7 exists, and otherwise the statement halts.
    if (rowid_assigned_) {
      const BranchOffset same = b_.allocate_label();
      b_.emit_insn(insn::Eq{.lhs = new_rowid_, .rhs = old_rowid_, .target_pc = same, .flags = vdbe::CmpInsFlags{},
                            .collation = std::nullopt});
      b_.emit_insn(insn::NotExists{.cursor = cursor_, .rowid_reg = new_rowid_, .target_pc = same});
      b_.emit_insn(
          insn::Halt{.err_code = 1555, .description = table_.name + ".rowid", .on_error = vdbe::HaltAction::Abort});
      b_.resolve_label_checked(same);
    }
    for (const IndexCursor& ic : site_.indexes) {
      const Index& index = *ic.index;
      // The key is built and stored for non-unique indexes too, before the continue, so that
      // new_keys_[k] belongs to site_.indexes[k] in write_row.
      const std::size_t key = emit_index_key_from_registers(b_, table_, index, new_first_, new_rowid_);
      new_keys_.push_back(key);
      if (!index.unique) continue;
      const BranchOffset ok = b_.allocate_label();
      // Compares the index's own columns without the trailing rowid; with it, an equal key held by
      // another row would not be found.
      b_.emit_insn(insn::NoConflict{.cursor_id = ic.cursor, .target_pc = ok, .record_reg = key,
                                    .num_regs = index.columns.size()});
      // The entry found may be the row's own, still in the index because nothing has been deleted
      // yet. When row 5 keeps its unique value, holder is 5 and the check passes. The comparison
      // uses the old rowid since that is what the entry carries.
      const std::size_t holder = b_.alloc_register();
      b_.emit_insn(insn::IdxRowId{.cursor_id = ic.cursor, .dest = holder});
      b_.emit_insn(insn::Eq{.lhs = holder, .rhs = old_rowid_, .target_pc = ok, .flags = vdbe::CmpInsFlags{},
                            .collation = std::nullopt});
      b_.emit_insn(insn::Halt{.err_code = 1555, .description = index_description(table_.name, index),
                              .on_error = vdbe::HaltAction::Abort});
      b_.resolve_label_checked(ok);
    }
  }

  // The old index entries removed, the row rewritten (under its new rowid when it moves), the new entries.
  void write_row() {
    // An entry is identified by its columns plus the rowid, hence the + 1: an index on (a, b)
    // takes three registers. The key comes from the old block, as the new values may differ from
    // what is stored.
    for (const IndexCursor& ic : site_.indexes) {
      const std::size_t key = emit_index_key_from_registers(b_, table_, *ic.index, old_first_, old_rowid_);
      b_.emit_insn(insn::IdxDelete{.start_reg = key, .num_regs = ic.index->columns.size() + 1, .cursor_id = ic.cursor});
    }
    const std::size_t record = b_.alloc_register();
    b_.emit_insn(
        insn::MakeRecord{.start_reg = new_first_, .count = n_, .dest_reg = record, .index_name = std::nullopt});
    const BranchOffset back = b_.allocate_label();
    // Found or not, execution goes on at the next instruction. The seek is there for its effect on
    // the cursor, which the probe for a new rowid may have moved off the old row.
    b_.emit_insn(insn::SeekRowid{.cursor_id = cursor_, .src_reg = old_rowid_, .target_pc = back});
    b_.resolve_label_checked(back);
    // Delete and insert rather than overwrite, because the key may change: moving row 5 to 7 would
    // otherwise leave row 5 behind.
    b_.emit_insn(insn::Delete{.cursor_id = cursor_});
    b_.emit_insn(insn::Insert{.cursor = cursor_, .key_reg = new_rowid_, .record_reg = record,
                              .flag = vdbe::InsertFlags{vdbe::InsertFlags::kUpdate}, .table_name = table_.name});
    for (std::size_t k = 0; k < site_.indexes.size(); ++k) {
      const IndexCursor& ic = site_.indexes[k];
      const std::size_t count = ic.index->columns.size() + 1;
      const std::size_t key_record = b_.alloc_register();
      // Packs the registers prepared by check_key_conflicts, rowid included. Every index gets its
      // entry back, even one whose columns were not assigned, since all old entries were deleted
      // above.
      b_.emit_insn(insn::MakeRecord{.start_reg = new_keys_[k], .count = count, .dest_reg = key_record,
                                    .index_name = ic.index->name});
      b_.emit_insn(insn::IdxInsert{.cursor_id = ic.cursor, .record_reg = key_record, .unpacked_start = new_keys_[k],
                                   .unpacked_count = static_cast<std::uint16_t>(count),
                                   .flags = vdbe::IdxInsertFlags{}});
    }
  }

  vdbe::ProgramBuilder& b_;
  const UpsertSite& site_;
  const UpsertAction& action_;
  const BTreeTable& table_;
  const std::size_t n_;
  const std::size_t cursor_;

  // Register numbers, meaningful only once read_old_row (old) and compute_new_row (new) have run.
  std::size_t old_first_ = 0;
  std::size_t old_rowid_ = 0;
  std::size_t new_first_ = 0;
  std::size_t new_rowid_ = 0;
  bool rowid_assigned_ = false;  // the SET list assigns the rowid alias
  std::vector<std::string> updated_columns_;
  // First register of each new index key, parallel to site_.indexes.
  std::vector<std::size_t> new_keys_;
  bool triggers_ = false;
  TriggerContext trigger_;
};

}  // namespace

// The name must match exactly as the schema gives it. The pointer leads into index_actions and
// holds only while that vector is unchanged.
const UpsertAction* ResolvedUpsert::for_index(std::string_view index_name) const {
  for (const auto& [name, action] : index_actions) {
    if (name == index_name) return &action;
  }
  return nullptr;
}

const UpsertAction* ResolvedUpsert::for_rowid() const { return rowid_action ? &*rowid_action : nullptr; }

// Walks the chain in order and fails on the first clause it cannot place. target_alias is left
// unset in the resulting actions.
EngineResult<ResolvedUpsert> resolve_upsert_target(const Schema& schema, const BTreeTable& table,
                                                   const parser::Upsert& upsert) {
  ResolvedUpsert out;
  std::size_t position = 0;
  // The position advances on continue as well, so clauses without a target are counted too.
  for (const parser::Upsert* clause = &upsert; clause; clause = clause->next.get(), ++position) {
    if (!clause->index) {
      if (!clause->do_clause->nothing) {
        return Err{EngineError::parse("ON CONFLICT DO UPDATE requires a conflict target")};
      }
      out.catch_all_do_nothing = true;
      continue;
    }
    if (clause->index->where_clause)
      return Err{EngineError::parse("partial-index ON CONFLICT target is not supported")};
    // A set of folded names makes order, case and repetition irrelevant: ON CONFLICT (B, a)
    // matches UNIQUE (a, b).
    std::set<std::string> target;
    for (const parser::SortedColumn& term : clause->index->targets) {
      // Only a bare column name is accepted as a term; a qualified name or an expression is
      // refused.
      const auto* id = std::get_if<parser::Expr::Id>(&term.expr.v);
      if (!id) {
        return Err{EngineError::parse("unsupported ON CONFLICT target expression: " + term.expr.display())};
      }
      target.insert(normalize_ident(id->id.text));
    }
    MERIDRA_TRY(UpsertAction action, copy_action(*clause->do_clause));
    action.clause = position;
    const Column* alias = nullptr;
    for (const Column& c : table.columns) {
      if (c.is_rowid_alias) {
        alias = &c;
        break;
      }
    }
    // With id INTEGER PRIMARY KEY, ON CONFLICT (id) lands here: the alias is the table's own key,
    // so the clause is stored as the rowid action without searching the indexes.
    if (alias && alias->name && target.size() == 1 && *target.begin() == normalize_ident(*alias->name)) {
      if (out.rowid_action) return Err{multiple_clauses()};
      out.rowid_action = std::move(action);
      continue;
    }
    bool matched = false;
    for (const auto& index : schema.get_indices_of(table)) {
      if (!index->unique) continue;
      std::set<std::string> columns;
      for (const IndexColumn& c : index->columns) columns.insert(normalize_ident(c.name));
      // The sets must be equal, so naming part of a key is not enough: ON CONFLICT (a) does not
      // match UNIQUE (a, b) and ends in the error below.
      if (columns != target) continue;
      if (out.for_index(index->name)) return Err{multiple_clauses()};
      // The action is moved from here, so the loop has to stop after the first match.
      out.index_actions.emplace_back(index->name, std::move(action));
      matched = true;
      break;
    }
    if (!matched) {
      return Err{EngineError::parse("ON CONFLICT clause does not match any PRIMARY KEY or UNIQUE constraint")};
    }
  }
  return out;
}

// On success, emitted control does not fall through to the code after it: each path halts or jumps
// to site.row_end, a label the caller must resolve.
EngineStatus emit_upsert_update(vdbe::ProgramBuilder& b, const UpsertSite& site, const UpsertAction& action) {
  return UpsertUpdate(b, site, action).emit();
}

}  // namespace quorl::core
