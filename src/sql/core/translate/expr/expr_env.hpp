// The expression environment of one statement's code generation: the schema and extension functions that
// names resolve against, and the expressions whose values other emitters already placed in registers
// (aggregate accumulators, GROUP BY columns, UPDATE's new row), which translate_expr copies instead of
// computing again.
#pragma once

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/parser/ast/expr.hpp"

namespace quorl::core {

// Notes, while a subquery's code is emitted, whether it reads a column of one of the tables that enclose
// it (then it is correlated and runs again for each row of its enclosing query).
struct CorrelationProbe {
  std::set<std::size_t> enclosing_tables;  // TableReferenceId values
  bool reads_enclosing = false;
};

struct ExprEnv {
  const Schema* schema = nullptr;
  const ExtensionLookup* extensions = nullptr;
  // Searched first: expressions the emitter built itself.
  std::vector<std::pair<parser::Expr, std::size_t>> cached_exprs;
  // Expressions of the plan whose values sit in registers.
  std::vector<std::pair<const parser::Expr*, std::size_t>> cached_expr_refs;

  // The environment of the query that encloses this one (a subquery's), while the subquery is emitted:
  // the enclosing query's columns that sit in registers there (a group's columns, while its row is
  // produced) are read from those registers.
  const ExprEnv* outer = nullptr;
  // The probe of the subquery this environment emits, if it is one.
  CorrelationProbe* correlation = nullptr;
  // Tables of this query that have no row while the code being emitted runs (an aggregate query over no
  // rows computes its other columns after the loop): their columns and rowids read as NULL, also in the
  // subqueries nested here.
  std::vector<std::size_t> tables_without_row{};  // TableReferenceId values

  // Whether table `id` has no row here or in an enclosing query's environment.
  bool reads_no_row(std::size_t id) const;

  // Records that the code being emitted reads table `id`: every subquery on the way out that does not
  // contain that table is correlated.
  void note_table_read(std::size_t id) const;

  // The register that holds an expression equivalent to `e`, if any.
  std::optional<std::size_t> cached_register(const parser::Expr& e) const;
  // The register in which an enclosing query holds `e`, for an expression made only of that query's
  // columns (the caller checks that).
  std::optional<std::size_t> outer_cached_register(const parser::Expr& e) const;
};

}  // namespace quorl::core
