// What translation needs of the connection's registry of extension functions and virtual-table modules:
// an extension function by its exact name, and the virtual table behind a table-valued function named in
// FROM. The connection implements it.
// Thread-safety: translation only reads it, on the translating thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/functions/external_func.hpp"
#include "sql/core/schema/virtual_table.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// One WHERE comparison offered to a virtual table's module: the column (left of the operator), the
// operator code (EQ 2, LT 4, LE 8, GT 16, GE 32, NE 68), whether its value can be computed when the
// table's loop opens, and the WHERE term (term index * 2, + 1 when the column was the right operand).
struct VirtualIndexConstraint {
  std::uint32_t column = 0;
  std::uint8_t op = 0;
  bool usable = false;
  std::uint32_t term_ref = 0;
};

struct VirtualIndexOrderBy {
  std::uint32_t column = 0;
  bool desc = false;
};

// The module's answer for one constraint: the 1-based argument of the filter its value goes to, and
// whether the loop may leave the term untested.
struct VirtualIndexUsage {
  std::optional<std::uint32_t> argv_index;
  bool omit = false;
};

struct VirtualIndexAnswer {
  std::vector<VirtualIndexUsage> usages;  // one per offered constraint, in order
  std::optional<std::string> idx_str;
  std::int32_t idx_num = 0;
  bool order_by_consumed = false;
  double estimated_cost = 1'000'000.0;
  std::int64_t estimated_rows = 0;
};

class ExtensionLookup {
 public:
  virtual ~ExtensionLookup() = default;
  // The function registered under exactly `name` (no case folding, no argument count), or null.
  virtual ExternalFuncRef find_function(std::string_view name) const = 0;
  // The virtual table of the table-valued function `name` (normalised) with the call's arguments; its
  // error (an unknown module, "No such table-valued function: {}") ends the statement's planning.
  // `database`, the call's qualifier ("main", "temp", an alias), names the database the function reads:
  // a pragma function called without its schema argument reads that database's, as the PRAGMA would.
  virtual EngineResult<std::shared_ptr<VirtualTable>> table_valued_function(
      std::string_view name, const std::optional<parser::ExprList>& args,
      std::optional<std::string_view> database) const = 0;
  // The kind of the virtual-table module registered under exactly `name`, none when there is none
  // (CREATE VIRTUAL TABLE).
  virtual std::optional<VirtualTable::Kind> module_kind(std::string_view name) const {
    (void)name;
    return std::nullopt;
  }
  // The best-index answer of the table's module for these constraints and this order, or none when the
  // table's module gives none (the loop then filters with no arguments and tests every term itself).
  virtual EngineResult<std::optional<VirtualIndexAnswer>> best_index(
      const VirtualTable& table, const std::vector<VirtualIndexConstraint>& constraints,
      const std::vector<VirtualIndexOrderBy>& order_by) const {
    return std::optional<VirtualIndexAnswer>{};
  }
};

// The refusal for a FROM-clause table-valued function when no registry is present.
EngineError no_such_table_valued_function(std::string_view name);

}  // namespace quorl::core
