// VirtualTable: a table whose rows a module (an extension's virtual-table module or a PRAGMA) produces.
// The schema holds it; creating one from a module belongs to the extension interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/column.hpp"
#include "sql/core/schema/tree_root.hpp"

namespace quorl::core {

// What backs a virtual table: a registered module's instance or a PRAGMA function. Defined by the
// extension interface (sql/core/ext/vtab).
struct VirtualTableBackend;

struct VirtualTable {
  enum class Kind : std::uint8_t { VirtualTable, TableValuedFunction };
  std::string name;
  std::optional<std::vector<ExprRef>> args;  // the arguments of a table-valued call in FROM
  std::vector<Column> columns;
  Kind kind = Kind::VirtualTable;
  std::shared_ptr<VirtualTableBackend> vtab_type;
};

// A table read through a pseudo cursor: only its column list.
struct PseudoTable {
  std::vector<Column> columns;
};

// The query planner's plan of a statement (defined with the planner; the schema only carries it).
struct Plan;

// A subquery in a FROM clause (or a view or common table expression) used as a table: its plan, and the
// columns its result rows have. Copying the table shares the plan; the planner deep-copies it where a
// reference needs a plan of its own. Code generation records where the result columns start.
struct FromClauseSubquery {
  std::string name;
  std::shared_ptr<Plan> plan;
  std::vector<Column> columns;
  // Per column: its collation comes from a COLLATE of the expression it stands for, and so wins over the
  // other operand's column collation in a comparison, as that COLLATE does inline.
  std::vector<bool> explicit_collations;
  std::optional<std::size_t> result_columns_start_reg;
  // Code generation of a subquery whose rows are kept (materialized) and that reads an enclosing query's
  // row or a trigger's: the register that says its rows are kept for the current run of its query,
  // cleared where that query starts. Absent when the rows are kept once for the whole statement.
  std::optional<std::size_t> kept_rows_flag_reg;
  // Code generation of a subquery whose rows are kept and that reads a table the statement may write while
  // it runs: the b-trees it reads. Its rows are read again when one of them has been written since they
  // were last read (and, with kept_rows_flag_reg, at each run of their query as well).
  std::vector<TreeRoot> kept_rows_trees;
  // The same when the trees it reads are not known: the rows are read again each time its loop opens.
  bool kept_rows_refilled = false;
  // The levels of FROM-clause subqueries a read of this one nests, itself included.
  std::size_t nesting = 1;
  // The levels of views its plan stands in, itself included where it is a view's. The subqueries of its
  // expressions are planned only when it is emitted, and the views they read nest that much deeper.
  std::uint32_t view_depth = 0;
};

}  // namespace quorl::core
