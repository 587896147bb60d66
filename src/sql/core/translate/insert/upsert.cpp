#include "sql/core/translate/insert/upsert.hpp"

#include <set>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/insert/column_mapping.hpp"
#include "sql/core/translate/trigger/trigger_program.hpp"
#include "sql/core/translate/write/index_key.hpp"
#include "sql/core/translate/write/returning.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

EngineError multiple_clauses() { return EngineError::parse("multiple ON CONFLICT clauses for the same target"); }

UpsertAction copy_action(const parser::UpsertDo& clause) {
  UpsertAction action;
  action.do_nothing = clause.nothing;
  for (const parser::SetClause& set : clause.sets) action.sets.push_back({set.col_names, parser::copy_expr(set.expr)});
  if (clause.where_clause) action.where_clause = parser::copy_expr(*clause.where_clause);
  return action;
}

}  // namespace

const UpsertAction* ResolvedUpsert::for_index(std::string_view index_name) const {
  for (const auto& [name, action] : index_actions) {
    if (name == index_name) return &action;
  }
  return nullptr;
}

const UpsertAction* ResolvedUpsert::for_rowid() const { return rowid_action ? &*rowid_action : nullptr; }

EngineResult<ResolvedUpsert> resolve_upsert_target(const Schema& schema, const BTreeTable& table,
                                                   const parser::Upsert& upsert) {
  ResolvedUpsert out;
  for (const parser::Upsert* clause = &upsert; clause; clause = clause->next.get()) {
    if (!clause->index) {
      if (!clause->do_clause->nothing) {
        return Err{EngineError::parse("ON CONFLICT DO UPDATE requires a conflict target")};
      }
      out.catch_all_do_nothing = true;
      continue;
    }
    if (clause->index->where_clause) return Err{EngineError::parse("partial-index ON CONFLICT target is not supported")};
    std::set<std::string> target;
    for (const parser::SortedColumn& term : clause->index->targets) {
      const auto* id = std::get_if<parser::Expr::Id>(&term.expr.v);
      if (!id) {
        return Err{EngineError::parse("unsupported ON CONFLICT target expression: " + term.expr.display())};
      }
      target.insert(normalize_ident(id->id.text));
    }
    UpsertAction action = copy_action(*clause->do_clause);
    const Column* alias = nullptr;
    for (const Column& c : table.columns) {
      if (c.is_rowid_alias) {
        alias = &c;
        break;
      }
    }
    if (alias && alias->name && target.size() == 1 && *target.begin() == normalize_ident(*alias->name)) {
      if (out.rowid_action) return Err{multiple_clauses()};
      out.rowid_action = std::move(action);
      continue;
    }
    bool matched = false;
    for (const auto& index : schema.get_indices(table.name)) {
      if (!index->unique) continue;
      std::set<std::string> columns;
      for (const IndexColumn& c : index->columns) columns.insert(normalize_ident(c.name));
      if (columns != target) continue;
      if (out.for_index(index->name)) return Err{multiple_clauses()};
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

EngineStatus emit_upsert_update(vdbe::ProgramBuilder& b, const UpsertSite& site, const UpsertAction& action) {
  const BTreeTable& table = *site.table;
  const std::size_t n = table.columns.size();
  const std::size_t cursor = site.table_cursor;

  // The existing row.
  const std::size_t old_first = b.alloc_registers(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (table.columns[i].is_rowid_alias) {
      b.emit_insn(insn::Null{.dest = old_first + i, .dest_end = std::nullopt});
    } else {
      b.emit_column(cursor, i, old_first + i);
    }
  }
  const std::size_t old_rowid = b.alloc_register();
  b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = old_rowid});
  for (std::size_t i = 0; i < n; ++i) {
    if (table.columns[i].is_rowid_alias) b.emit_insn(insn::Copy{.src_reg = old_rowid, .dst_reg = old_first + i, .amount = 0});
  }

  // Bare and table-qualified names read the existing row, excluded.name the proposed one.
  auto& cache = site.env.cached_exprs;
  cache.clear();
  auto bind_name = [&](parser::Expr e, std::size_t reg) { cache.emplace_back(std::move(e), reg); };
  for (std::size_t i = 0; i < n; ++i) {
    const Column& c = table.columns[i];
    if (!c.name) continue;
    bind_name(parser::Expr::id(*c.name), old_first + i);
    bind_name(parser::Expr{parser::Expr::Qualified{parser::Name(table.name), parser::Name(*c.name)}}, old_first + i);
    const std::size_t proposed = c.is_rowid_alias ? site.new_rowid : site.new_first_column + i;
    bind_name(parser::Expr{parser::Expr::Qualified{parser::Name("excluded"), parser::Name(*c.name)}}, proposed);
  }
  for (const char* rowid : {"rowid", "oid", "_rowid_"}) bind_name(parser::Expr::id(rowid), old_rowid);

  auto fail = [&](EngineError e) -> EngineStatus {
    cache.clear();
    return Err{std::move(e)};
  };
  if (action.where_clause) {
    const std::size_t w = b.alloc_register();
    auto r = translate_expr_no_constant_opt(b, nullptr, *action.where_clause, w, site.env);
    if (!r.ok()) return fail(std::move(r).error());
    b.emit_insn(insn::IfNot{.reg = w, .target_pc = site.row_end, .jump_if_null = true});
  }

  std::vector<const parser::Expr*> new_value(n, nullptr);
  const parser::Expr* new_rowid_expr = nullptr;
  std::vector<std::string> updated_columns;
  for (const parser::SetClause& set : action.sets) {
    for (const parser::Name& name : set.col_names) {
      const std::string wanted = normalize_ident(name.text);
      std::optional<std::size_t> position;
      for (std::size_t i = 0; i < n && !position; ++i) {
        if (table.columns[i].name && equals_ignore_ascii_case(*table.columns[i].name, wanted)) position = i;
      }
      if (!position) return fail(EngineError::parse("no such column in DO UPDATE SET: " + name.text));
      const Column& c = table.columns[*position];
      if (c.is_generated) return fail(EngineError::parse("cannot UPDATE generated column \"" + *c.name + "\""));
      updated_columns.push_back(*c.name);
      if (c.is_rowid_alias) {
        new_rowid_expr = &set.expr;
      } else {
        new_value[*position] = &set.expr;
      }
    }
  }

  const std::size_t new_first = b.alloc_registers(n + 1);
  const std::size_t new_rowid = new_first + n;
  b.emit_insn(insn::Copy{.src_reg = old_rowid, .dst_reg = new_rowid, .amount = 0});
  if (new_rowid_expr) {
    auto r = translate_expr_no_constant_opt(b, nullptr, *new_rowid_expr, new_rowid, site.env);
    if (!r.ok()) return fail(std::move(r).error());
    b.emit_insn(insn::MustBeInt{.reg = new_rowid});
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Column& c = table.columns[i];
    if (c.is_rowid_alias) {
      b.emit_insn(insn::Null{.dest = new_first + i, .dest_end = std::nullopt});
    } else if (!new_value[i]) {
      b.emit_insn(insn::Copy{.src_reg = old_first + i, .dst_reg = new_first + i, .amount = 0});
    } else {
      auto r = translate_expr_no_constant_opt(b, nullptr, *new_value[i], new_first + i, site.env);
      if (!r.ok()) return fail(std::move(r).error());
    }
  }
  cache.clear();
  const bool triggers = has_triggers_for_table(site.env, table.name);
  TriggerContext trigger{.old_row = RowRegisters{old_rowid, old_first}, .new_row = RowRegisters{new_rowid, new_first},
                         .event = TriggerEventKind::Update, .updated_columns = std::move(updated_columns),
                         .skip_row_label = site.row_end, .table = site.table, .time = TriggerTiming::Before};
  if (triggers) {
    MERIDRA_CHECK(compile_trigger_program(b, site.env, trigger));
    // A BEFORE trigger may have deleted the row.
    b.emit_insn(insn::NotExists{.cursor = cursor, .rowid_reg = old_rowid, .target_pc = site.row_end});
  }
  b.emit_insn(insn::Affinity{.start_reg = new_first, .count = n, .affinities = column_affinities(table.columns)});
  for (std::size_t i = 0; i < n; ++i) {
    const Column& c = table.columns[i];
    if (!c.notnull || c.is_rowid_alias) continue;
    b.emit_insn(insn::HaltIfNull{.target_reg = new_first + i, .description = table.name + "." + c.name.value_or(""),
                                 .err_code = 1299});
  }
  if (table.is_strict) {
    b.emit_insn(insn::TypeCheck{.start_reg = new_first, .count = n, .check_generated = true,
                                .table_reference = std::make_shared<BTreeTable>(table)});
  }
  if (site.checks && !site.checks->empty()) {
    MERIDRA_CHECK(emit_check_constraints(b, *site.target_refs, *site.checks, new_rowid, new_first, site.env, std::nullopt,
                                         false));
  }

  if (new_rowid_expr) {
    const BranchOffset same = b.allocate_label();
    b.emit_insn(insn::Eq{.lhs = new_rowid, .rhs = old_rowid, .target_pc = same, .flags = vdbe::CmpInsFlags{},
                         .collation = std::nullopt});
    b.emit_insn(insn::NotExists{.cursor = cursor, .rowid_reg = new_rowid, .target_pc = same});
    b.emit_insn(insn::Halt{.err_code = 1555, .description = table.name + ".rowid"});
    b.resolve_label_checked(same);
  }

  // The new keys may collide with another row's: checked before anything is written.
  std::vector<std::size_t> new_keys;
  for (const IndexCursor& ic : site.indexes) {
    const Index& index = *ic.index;
    const std::size_t key = emit_index_key_from_registers(b, table, index, new_first, new_rowid);
    new_keys.push_back(key);
    if (!index.unique) continue;
    const BranchOffset ok = b.allocate_label();
    b.emit_insn(insn::NoConflict{.cursor_id = ic.cursor, .target_pc = ok, .record_reg = key,
                                 .num_regs = index.columns.size()});
    const std::size_t holder = b.alloc_register();
    b.emit_insn(insn::IdxRowId{.cursor_id = ic.cursor, .dest = holder});
    b.emit_insn(insn::Eq{.lhs = holder, .rhs = old_rowid, .target_pc = ok, .flags = vdbe::CmpInsFlags{},
                         .collation = std::nullopt});
    b.emit_insn(insn::Halt{.err_code = 1555, .description = index_description(table.name, index)});
    b.resolve_label_checked(ok);
  }

  for (const IndexCursor& ic : site.indexes) {
    const std::size_t key = emit_index_key_from_registers(b, table, *ic.index, old_first, old_rowid);
    b.emit_insn(insn::IdxDelete{.start_reg = key, .num_regs = ic.index->columns.size() + 1, .cursor_id = ic.cursor});
  }
  const std::size_t record = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = new_first, .count = n, .dest_reg = record, .index_name = std::nullopt});
  const BranchOffset back = b.allocate_label();
  b.emit_insn(insn::SeekRowid{.cursor_id = cursor, .src_reg = old_rowid, .target_pc = back});
  b.resolve_label_checked(back);
  b.emit_insn(insn::Delete{.cursor_id = cursor});
  b.emit_insn(insn::Insert{.cursor = cursor, .key_reg = new_rowid, .record_reg = record,
                           .flag = vdbe::InsertFlags{vdbe::InsertFlags::kUpdate}, .table_name = table.name});
  for (std::size_t k = 0; k < site.indexes.size(); ++k) {
    const IndexCursor& ic = site.indexes[k];
    const std::size_t count = ic.index->columns.size() + 1;
    const std::size_t key_record = b.alloc_register();
    b.emit_insn(insn::MakeRecord{.start_reg = new_keys[k], .count = count, .dest_reg = key_record,
                                 .index_name = ic.index->name});
    b.emit_insn(insn::IdxInsert{.cursor_id = ic.cursor, .record_reg = key_record, .unpacked_start = new_keys[k],
                                .unpacked_count = static_cast<std::uint16_t>(count), .flags = vdbe::IdxInsertFlags{}});
  }
  if (site.returning && !site.returning->empty()) {
    MERIDRA_CHECK(emit_returning_row(b, *site.target_refs, site.target_refs->joined_tables.front(), *site.returning,
                                     new_rowid, new_first, site.env));
  }
  if (triggers) {
    trigger.time = TriggerTiming::After;
    MERIDRA_CHECK(compile_trigger_program(b, site.env, trigger));
  }
  b.emit_insn(insn::Goto{.target_pc = site.row_end});
  return Unit{};
}

}  // namespace quorl::core
