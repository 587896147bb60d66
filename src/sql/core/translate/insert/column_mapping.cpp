/*
 * Decides at translation time where each column of an INSERT's table gets its value, then emits
 * the code that loads a row accordingly. build_column_mappings turns positions or listed names
 * into value indexes. emit_values_row and emit_source_row walk those mappings in table order and
 * differ in their input: expressions compiled in place, or registers or a cursor. Both send a
 * supplied rowid alias value to the rowid register and soft-null the alias's own register. The
 * mappings point into the caller's columns, which must outlive them.
 */
#include "sql/core/translate/insert/column_mapping.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/rewrite.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// A column without a name matches no key. With an empty `key_names` the answer is false for every
// column, so a column left out becomes NULL instead of an error.
bool is_key_column(const ColumnMapping& m, const std::vector<std::string>& key_names) {
  if (!m.column->name) return false;
  for (const std::string& k : key_names) {
    if (equals_ignore_ascii_case(k, *m.column->name)) return true;
  }
  return false;
}

EngineError not_nullable(const ColumnMapping& m) {
  return EngineError::parse("column " + m.column->name.value_or("") + " is not nullable");
}

}  // namespace

std::vector<std::string> primary_key_names(const BTreeTable& table) {
  std::vector<std::string> out;
  for (const auto& [name, order] : table.primary_key_columns) out.push_back(normalize_ident(name));
  return out;
}

// Judged from the mapping alone: a supplied expression that yields NULL at run time still counts
// as supplied.
bool rowid_supplied(const ColumnMappings& mappings) {
  if (mappings.rowid_value) return true;
  for (const ColumnMapping& m : mappings.columns) {
    if (m.column->is_rowid_alias && m.value_index) return true;
  }
  return false;
}

EngineResult<ColumnMappings> build_column_mappings(std::string_view table_name, const std::vector<Column>& columns,
                                                   const std::optional<parser::DistinctNames>& list,
                                                   std::size_t value_count, bool has_rowid) {
  ColumnMappings out;
  out.columns.reserve(columns.size());
  // The address of each column and of its default is kept, so `columns` must not be reallocated
  // while the mappings are in use.
  for (const Column& c : columns) out.columns.push_back({std::nullopt, &c, c.default_expr.get()});
  if (!list) {
    // A virtual table's hidden columns take values only when a column list names them.
    std::size_t visible = 0;
    for (ColumnMapping& m : out.columns) {
      // Hidden columns do not use up a position: for a, hidden h, b the indexes are a = 0 and b =
      // 1, h stays unset, and two values are expected.
      if (!m.column->hidden) m.value_index = visible++;
    }
    if (value_count != visible) {
      return Err{EngineError::parse("table " + std::string(table_name) + " has " + std::to_string(visible) +
                                    " columns but " + std::to_string(value_count) + " values were supplied")};
    }
    return out;
  }
  std::size_t position = 0;
  // A value's index is its name's place in the list: (c, a) on a table a, b, c gives c = 0 and a =
  // 1, and leaves b to its default or NULL.
  for (const parser::Name& name : list->names()) {
    const std::string wanted = normalize_ident(name.text);
    ColumnMapping* target = nullptr;
    for (ColumnMapping& m : out.columns) {
      if (m.column->name && equals_ignore_ascii_case(*m.column->name, wanted)) {
        target = &m;
        break;
      }
    }
    // Tried only after the search by name, so a real column called rowid wins over the built-in
    // meaning.
    if (!target && has_rowid && is_rowid_name(wanted)) {
      for (ColumnMapping& m : out.columns) {
        if (m.column->is_rowid_alias) target = &m;
      }
      if (!target) out.rowid_value = position;
    }
    if (target) {
      target->value_index = position;
    } else if (!(has_rowid && is_rowid_name(wanted))) {
      return Err{EngineError::parse("table " + std::string(table_name) + " has no column named " + wanted)};
    }
    // Advances for rowid names too, which keeps the names after them aligned with their values.
    ++position;
  }
  return out;
}

namespace {

// A VALUES row is evaluated where no query encloses it, and a subquery needs one: the error names the
// form that takes the subquery.
EngineStatus translate_row_value(vdbe::ProgramBuilder& b, const parser::Expr& e, std::size_t dest,
                                 const ExprEnv& env) {
  if (expr_contains_subquery(e)) {
    return Err{EngineError::parse(
        "a subquery in INSERT ... VALUES is not supported (INSERT INTO t SELECT (SELECT ...) works)")};
  }
  // Nothing is hoisted because several VALUES rows may load the same registers in turn: for (1),
  // (2) hoisted constants would both be written up front, and both rows would see 2. The null
  // table references mean the expression has no table to read columns from.
  MERIDRA_CHECK(translate_expr_no_constant_opt(b, nullptr, e, dest, env));
  return Unit{};
}

}  // namespace

EngineStatus emit_values_row(vdbe::ProgramBuilder& b, const parser::ExprList& row, const ColumnMappings& mappings,
                             std::size_t first_column, std::size_t rowid_reg, const ExprEnv& env,
                             const std::vector<std::string>& key_names) {
  if (mappings.rowid_value) {
    if (*mappings.rowid_value >= row.size())
      return Err{EngineError::internal("a VALUES row shorter than its column list")};
    MERIDRA_CHECK(translate_row_value(b, row[*mappings.rowid_value], rowid_reg, env));
  }
  // Values are evaluated in table order, not list order, after any value given for a rowid name.
  for (std::size_t i = 0; i < mappings.columns.size(); ++i) {
    const ColumnMapping& m = mappings.columns[i];
    const std::size_t target = first_column + i;
    if (m.value_index) {
      if (*m.value_index >= row.size()) return Err{EngineError::internal("a VALUES row shorter than its column list")};
      const std::size_t dest = m.column->is_rowid_alias ? rowid_reg : target;
      MERIDRA_CHECK(translate_row_value(b, row[*m.value_index], dest, env));
      if (m.column->is_rowid_alias) b.emit_insn(insn::SoftNull{.reg = target});
    } else if (m.default_expr) {
      // The default belongs to the schema's column, so the rewrite works on a copy and each row
      // starts from the same original.
      MERIDRA_TRY(const Expr value, rewritten_copy(*m.default_expr));
      MERIDRA_CHECK(translate_expr_no_constant_opt(b, nullptr, value, target, env));
    } else if (m.column->is_rowid_alias) {
      // The rowid register stays empty; the row gets a new rowid.
    } else if (is_key_column(m, key_names)) {
      return Err{not_nullable(m)};
    } else {
      b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
      // Unlike a supplied value this can be hoisted, because the mapping is the same for every row
      // and so is the NULL.
      b.mark_last_insn_constant();
    }
  }
  return Unit{};
}

EngineStatus emit_source_row(vdbe::ProgramBuilder& b, const ColumnMappings& mappings, std::size_t first_column,
                             std::size_t rowid_reg, std::size_t first_source, const ExprEnv& env,
                             std::optional<std::size_t> copy_cursor, const std::vector<std::string>& key_names) {
  // With a copy cursor the value index is a column of that cursor and `first_source` is ignored.
  // Otherwise it is an offset: index 2 with `first_source` 10 reads register 12.
  auto load = [&](std::size_t value_index, std::size_t dest) {
    if (copy_cursor) {
      b.emit_column(*copy_cursor, value_index, dest);
    } else {
      b.emit_insn(insn::Copy{.src_reg = first_source + value_index, .dst_reg = dest, .amount = 0});
    }
  };
  if (mappings.rowid_value) load(*mappings.rowid_value, rowid_reg);
  for (std::size_t i = 0; i < mappings.columns.size(); ++i) {
    const ColumnMapping& m = mappings.columns[i];
    const std::size_t target = first_column + i;
    if (m.value_index) {
      load(*m.value_index, m.column->is_rowid_alias ? rowid_reg : target);
      if (m.column->is_rowid_alias) b.emit_insn(insn::SoftNull{.reg = target});
    } else if (m.column->is_rowid_alias) {
      // Only the alias's register is emptied; `rowid_reg` is left alone, since no value was given
      // for it.
      b.emit_insn(insn::SoftNull{.reg = target});
    } else if (m.default_expr) {
      MERIDRA_TRY(const Expr value, rewritten_copy(*m.default_expr));
      // A constant default may be hoisted here, as it has the same value for each row the source
      // delivers.
      MERIDRA_CHECK(translate_expr(b, nullptr, value, target, env));
    } else if (is_key_column(m, key_names)) {
      // Raised during translation, so the statement fails even when its SELECT would return no
      // rows.
      return Err{not_nullable(m)};
    } else {
      b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
    }
  }
  return Unit{};
}

}  // namespace quorl::core
