// Random SQL expressions over the columns in scope: literals, column references, arithmetic, comparisons,
// three-valued logic, IS, BETWEEN, IN lists, LIKE and GLOB, CAST, CASE, COLLATE, scalar functions, and
// subqueries over the schema's tables (correlated ones too). Only deterministic functions, so that one
// expression gives one value per row wherever it is evaluated.
#pragma once

#include <string>
#include <vector>

#include "rng.hpp"
#include "schema_gen.hpp"
#include "sql_expr.hpp"

namespace quorl::metamorphic {

class ExprGen {
 public:
  ExprGen(Rng& rng, const SchemaSpec& schema) : rng_(rng), schema_(schema) {}

  // Without subqueries (the new values of an UPDATE must not read the table being changed).
  void set_subqueries(bool allowed) { subqueries_ = allowed; }

  // An expression used as a condition (mostly comparisons and logic, but any value may stand there).
  SqlExpr predicate(const std::vector<std::string>& columns, int depth);
  // An expression of any kind.
  SqlExpr value(const std::vector<std::string>& columns, int depth);

 private:
  SqlExpr leaf(const std::vector<std::string>& columns);
  SqlExpr function(const std::vector<std::string>& columns, int depth);
  SqlExpr subquery(const std::vector<std::string>& columns, int depth);

  Rng& rng_;
  const SchemaSpec& schema_;
  int next_alias_ = 0;
  bool subqueries_ = true;
};

}  // namespace quorl::metamorphic
