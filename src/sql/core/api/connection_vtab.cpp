// The connection's virtual tables and extension functions as the interpreter and translation reach them.
#include "sql/core/api/connection.hpp"
#include "sql/core/ext/value_ffi.hpp"
#include "sql/core/ext/vtab/index_info.hpp"
#include "sql/core/ext/vtab/virtual_table_cursor.hpp"
#include "sql/core/ext/vtab/virtual_table_ops.hpp"
#include "sql/core/translate/pragma/pragma_table_valued.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

// The interpreter's cursor interface over the extension layer's cursor.
class InterpreterVtabCursor final : public core::vdbe::VirtualTableCursor {
 public:
  explicit InterpreterVtabCursor(core::VirtualTableCursor cursor) : cursor_(std::move(cursor)) {}
  // The interpreter's arguments arrive as a borrowed span. They are copied into a vector of their
  // own for the extension cursor, and the index number is narrowed from 64 to 32 bits on the way.
  EngineResult<bool> filter(std::int64_t idx_num, const std::optional<std::string>& idx_str,
                            std::span<const core::Value> args) override {
    return cursor_.filter(static_cast<std::int32_t>(idx_num), idx_str,
                          std::vector<core::Value>(args.begin(), args.end()));
  }
  EngineResult<core::Value> column(std::size_t i) override { return cursor_.column(i); }
  EngineResult<bool> next() override { return cursor_.next(); }
  EngineResult<std::int64_t> rowid() override {
    // A cursor that reports no rowid yields 0, since this interface has no way to say "none"; an
    // error from the extension is passed on as it is.
    MERIDRA_TRY(std::optional<std::int64_t> id, cursor_.rowid());
    return id.value_or(0);
  }

 private:
  core::VirtualTableCursor cursor_;
};

// The resolver of "pragma_" table-valued functions: the PRAGMA translator's shapes.
core::PragmaResolver pragma_resolver() {
  return [](std::string_view name) -> EngineResult<core::PragmaFunction> {
    MERIDRA_TRY(core::PragmaTableFunction shape, core::pragma_table_valued_function(name));
    return core::PragmaFunction{std::move(shape.declared_schema),
                                core::PragmaVirtualTable{std::move(shape.pragma_name), shape.visible_column_count,
                                                         shape.max_arg_count, shape.has_pragma_arg}};
  };
}

// A pragma function qualified by a database and called without its schema argument reads that
// database: the argument is added (after a NULL pragma argument when the call gave none). A call that
// names its schema itself keeps it.
void add_schema_argument(std::string_view pragma, std::string_view database,
                         std::optional<std::vector<core::ExprRef>>& args) {
  auto shape = core::pragma_table_valued_function(pragma);
  if (!shape.ok() || shape->max_arg_count == 0) return;
  const std::size_t schema_position = shape->has_pragma_arg ? 1 : 0;
  if (!args) args.emplace();
  // More arguments than the schema's position means that position is already filled, so the
  // caller's own schema wins over the qualifier.
  if (args->size() > schema_position) return;
  // Builds the same kind of expression node that the call's own arguments are, so both can stand
  // in one list.
  auto literal = [](parser::Literal::Kind kind, std::string text) {
    parser::Literal value{kind, std::move(text)};
    return std::make_shared<const parser::Expr>(parser::Expr{parser::Expr::Literal{std::move(value)}});
  };
  while (args->size() < schema_position) args->push_back(literal(parser::Literal::Kind::Null, "NULL"));
  // The literal's text is kept in SQL source form, quotes included, so a quote inside the name is
  // doubled: o'k becomes 'o''k'.
  std::string quoted = "'";
  for (char c : database) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  args->push_back(literal(parser::Literal::Kind::String, quoted + "'"));
}

}  // namespace

// Opens an extension cursor on the table and wraps it for the interpreter. The shared pointer
// built here has an empty owner, so it does not keep the table alive: the table must outlive the
// cursor.
EngineResult<std::unique_ptr<core::vdbe::VirtualTableCursor>> Connection::open_virtual_table(
    const core::VirtualTable& table) {
  // The cursor shares the table; the interpreter's reference is to a schema-held or plan-held table.
  auto shared = std::shared_ptr<core::VirtualTable>(std::shared_ptr<core::VirtualTable>(),
                                                    const_cast<core::VirtualTable*>(&table));
  // The cursor is given a shared handle to this connection, so the connection must itself be held
  // by a shared pointer when this runs.
  MERIDRA_TRY(core::VirtualTableCursor cursor, core::VirtualTableCursor::open(shared, shared_from_this()));
  return std::unique_ptr<core::vdbe::VirtualTableCursor>(new InterpreterVtabCursor(std::move(cursor)));
}

EngineResult<std::optional<std::int64_t>> Connection::update_virtual_table(const core::VirtualTable& table,
                                                                          std::span<const core::Value> args) {
  return core::update_virtual_table(table, args);
}

// Instantiates a module under a table name. The arguments are converted to the extension's value
// form in their order, and the table is registered only once the module has built it, so a failing
// module leaves no entry behind.
EngineStatus Connection::create_virtual_table(std::string_view table_name, std::string_view module_name,
                                              std::span<const core::Value> args) {
  core::ExtValueList values;
  for (const core::Value& v : args) values.push_back(core::to_ffi(v));
  MERIDRA_TRY(std::shared_ptr<core::VirtualTable> table,
              core::virtual_table_from_module(table_name, module_name, std::move(values), *syms_));
  syms_->add_virtual_table(std::string(table_name), std::move(table));
  return Unit{};
}

// Unregisters the table first and then tells its module to destroy it. If the module fails, its
// error is returned but the name is already gone. An unknown name is an internal error.
EngineStatus Connection::destroy_virtual_table(std::string_view table_name) {
  // This reference keeps the table alive after the symbol table drops its own, since the destroy
  // call below still needs it.
  std::shared_ptr<core::VirtualTable> table = syms_->find_virtual_table(table_name);
  if (!table) return Err{EngineError::internal("Could not find Virtual Table to Destroy")};
  syms_->remove_virtual_table(table_name);
  return core::destroy_virtual_table(*table);
}

core::ExternalFuncRef Connection::find_function(std::string_view name) const { return syms_->find_function(name); }

// None means that no module of this name is registered; a kind other than table-valued function is
// reported as a virtual table.
std::optional<core::VirtualTable::Kind> Connection::module_kind(std::string_view name) const {
  auto module = syms_->find_module(name);
  if (!module) return std::nullopt;
  return module->kind == core::VTabKind::TableValuedFunction ? core::VirtualTable::Kind::TableValuedFunction
                                                             : core::VirtualTable::Kind::VirtualTable;
}

EngineResult<std::shared_ptr<core::VirtualTable>> Connection::table_valued_function(
    std::string_view name, const std::optional<parser::ExprList>& args,
    std::optional<std::string_view> database) const {
  std::optional<std::vector<core::ExprRef>> kept;
  if (args) {
    kept.emplace();
    // The caller's syntax tree is only borrowed, so each expression is deep-copied into shared
    // ownership before being handed on.
    for (const parser::Expr& e : *args) kept->push_back(std::make_shared<const parser::Expr>(parser::copy_expr(e)));
  }
  if (database && name.starts_with("pragma_")) add_schema_argument(name.substr(7), *database, kept);
  return core::table_valued_function(name, std::move(kept), *syms_, pragma_resolver());
}

// Asks the table's extension module for its best access plan, translating the planner's
// constraints and orderings to the C structures and the answer back. An empty answer, which is not
// an error, means the table has no external module or the module offers no such callback.
EngineResult<std::optional<core::VirtualIndexAnswer>> Connection::best_index(
    const core::VirtualTable& table, const std::vector<core::VirtualIndexConstraint>& constraints,
    const std::vector<core::VirtualIndexOrderBy>& order_by) const {
  const core::ExtVirtualTable* ext = table.vtab_type ? table.vtab_type->external() : nullptr;
  if (!ext || !ext->implementation->implementation.best_idx) return std::optional<core::VirtualIndexAnswer>();
  std::vector<core::ExtConstraintInfo> c_constraints;
  // Constraints are passed in the planner's order, because they carry no identifier in the C form
  // other than their place in the array.
  for (const auto& c : constraints) {
    c_constraints.push_back({static_cast<std::int32_t>(c.column), c.op, static_cast<std::uint8_t>(c.usable)});
  }
  std::vector<core::ExtOrderByInfo> c_order;
  for (const auto& o : order_by)
    c_order.push_back({static_cast<std::int32_t>(o.column), static_cast<std::uint8_t>(o.desc)});
  // An empty list is passed as a null pointer with length 0. The arrays belong to this method and
  // last only until it returns.
  core::ExtIndexInfo answer = ext->implementation->implementation.best_idx(
      c_constraints.empty() ? nullptr : c_constraints.data(), static_cast<std::int32_t>(c_constraints.size()),
      c_order.empty() ? nullptr : c_order.data(), static_cast<std::int32_t>(c_order.size()));
  core::IndexInfo info = core::IndexInfo::from_ffi(answer);
  core::VirtualIndexAnswer out;
  for (const auto& u : info.constraint_usages) {
    // An argv_index of 0 means the constraint's value is not passed to the filter call, and
    // becomes none; 2, for example, stays 2.
    out.usages.push_back({u.argv_index ? std::optional<std::uint32_t>(u.argv_index) : std::nullopt, u.omit});
  }
  out.idx_str = std::move(info.idx_str);
  out.idx_num = info.idx_num;
  out.order_by_consumed = info.order_by_consumed;
  out.estimated_cost = info.estimated_cost;
  out.estimated_rows = info.estimated_rows;
  return std::optional<core::VirtualIndexAnswer>(std::move(out));
}

}  // namespace quorl
