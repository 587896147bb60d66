/*
 * Builds random SQL expression trees by mutual recursion between value() and predicate(), which
 * also reach function() and subquery(). A node is a text pattern whose $ marks are filled by its
 * children in order, so a pattern needs as many marks as it has children. The depth argument
 * bounds the tree: operands are made with depth - 1, and at zero value() gives a leaf and
 * predicate() a comparison of two leaves. Choices are drawn from the caller's generator, so
 * adding, removing or reordering a draw changes the expressions that a seed gives.
 */
#include "expr_gen.hpp"

#include "hunt_options.hpp"

namespace quorl::metamorphic {

namespace {

const std::vector<std::string> kComparisons = {"=", "==", "!=", "<>", "<", "<=", ">", ">=", "IS", "IS NOT"};
const std::vector<std::string> kArithmetic = {"+", "-", "*", "/", "%", "||", "&", "|", "<<", ">>"};
const std::vector<std::string> kCastTypes = {"INTEGER", "TEXT", "REAL", "BLOB", "NUMERIC", "INT", "VARCHAR(3)"};
const std::vector<std::string> kCollations = {"NOCASE", "BINARY", "RTRIM"};
// LIKE wildcards (% and _) and GLOB wildcards (*, ? and [...]) are mixed on purpose of the draw:
// predicate() picks the operator separately, so either kind can meet either operator.
const std::vector<std::string> kPatterns = {"'a%'", "'%'", "'_'", "'A_C'", "'%1%'", "'1%'", "'a'", "'%a '",
                                            "'*'", "'a*'", "'[a-c]*'", "'?'", "'1*'", "''"};

// Scalar functions by their number of arguments.
const std::vector<std::string> kUnary = {"abs", "length", "lower", "upper", "typeof", "trim", "ltrim", "rtrim",
                                         "hex", "quote", "round", "unicode", "sign", "likely", "unlikely",
                                         "octet_length", "char"};
// max and min appear here and among the three-argument functions but not among the unary ones:
// with a single argument they are aggregates, which is how subquery() uses them.
const std::vector<std::string> kBinary = {"coalesce", "ifnull", "nullif", "instr", "round", "max", "min",
                                          "ltrim", "rtrim", "trim", "substr", "glob", "like"};
const std::vector<std::string> kTernary = {"substr", "replace", "iif", "coalesce", "max", "min"};

}  // namespace

SqlExpr ExprGen::leaf(const std::vector<std::string>& columns) {
  // With no columns in scope the leaf is a literal, and no chance is drawn.
  if (!columns.empty() && rng_.chance(3, 5)) return SqlExpr::leaf(rng_.pick(columns));
  return SqlExpr::leaf(random_literal(rng_));
}

SqlExpr ExprGen::function(const std::vector<std::string>& columns, int depth) {
  auto v = [&] { return value(columns, depth - 1); };
  switch (rng_.below(3)) {
    case 0: return SqlExpr::node(rng_.pick(kUnary) + "($)", {v()});
    case 1: return SqlExpr::node(rng_.pick(kBinary) + "($, $)", {v(), v()});
    default: return SqlExpr::node(rng_.pick(kTernary) + "($, $, $)", {v(), v(), v()});
  }
}

SqlExpr ExprGen::subquery(const std::vector<std::string>& columns, int depth) {
  const TableSpec& t = rng_.pick(schema_.tables);
  // The counter is not reset between expressions, so aliases stay distinct for the generator's
  // life. A table nested inside a subquery over itself gets s1 within s0, and each column name
  // keeps one meaning.
  const std::string alias = "s" + std::to_string(next_alias_++);
  std::vector<std::string> inner;
  for (const ColumnSpec& c : t.columns) inner.push_back(alias + "." + c.name);
  const std::string col = rng_.pick(inner);
  // Correlated subqueries see the outer columns too.
  std::vector<std::string> scope = inner;
  if (rng_.chance(1, 2)) scope.insert(scope.end(), columns.begin(), columns.end());
  const std::string from = " FROM " + t.name + " AS " + alias + " WHERE ";
  // The condition is built before the form is chosen. Its smaller depth is what ends the nesting
  // of subqueries.
  SqlExpr where = predicate(scope, depth - 1);
  switch (rng_.below(5)) {
    case 0: return SqlExpr::node("EXISTS (SELECT 1" + from + "$)", {std::move(where)});
    // The left operand stands outside the subquery, where the new alias is not visible, so it is
    // built from the outer columns and not from scope.
    case 1: return SqlExpr::node("($ IN (SELECT " + col + from + "$))", {value(columns, depth - 1), std::move(where)});
    case 2:
      return SqlExpr::node("($ NOT IN (SELECT " + col + from + "$))", {value(columns, depth - 1), std::move(where)});
    case 3: return SqlExpr::node("(SELECT count(*)" + from + "$)", {std::move(where)});
    // An aggregate: one value whatever order the rows are read in.
    default:
      return SqlExpr::node(
          "(SELECT " + rng_.pick(std::vector<std::string>{"max", "min"}) + "(" + col + ")" + from + "$)",
          {std::move(where)});
  }
}

SqlExpr ExprGen::value(const std::vector<std::string>& columns, int depth) {
  if (depth <= 0 || rng_.chance(1, 4)) return leaf(columns);
  auto v = [&] { return value(columns, depth - 1); };
  switch (rng_.below(14)) {
    case 0: return SqlExpr::node(rng_.pick(std::vector<std::string>{"(-$)", "(+$)", "(~$)", "(NOT $)"}), {v()});
    case 1:
    // Operator patterns carry their own parentheses, so the text groups as the tree does, whatever
    // operator encloses it.
    case 2: return SqlExpr::node("($ " + rng_.pick(kArithmetic) + " $)", {v(), v()});
    case 3: return SqlExpr::node("CAST($ AS " + rng_.pick(kCastTypes) + ")", {v()});
    case 4: return SqlExpr::node("CASE WHEN $ THEN $ ELSE $ END", {predicate(columns, depth - 1), v(), v()});
    case 5: return SqlExpr::node("CASE $ WHEN $ THEN $ END", {v(), v(), v()});
    case 6: return SqlExpr::node("($ COLLATE " + rng_.pick(kCollations) + ")", {v()});
    case 7:
    case 8:
    case 9: return function(columns, depth);
    case 10:
      // When subqueries are off the chance is not drawn either, so the same seed then continues
      // with different expressions.
      if (subqueries_ && !hunt_options().no_subqueries && rng_.chance(1, 3)) return subquery(columns, depth);
      [[fallthrough]];
    // The depth is passed on unchanged, which still ends because predicate() lowers it for its
    // operands: value at 2 can go to predicate at 2, then to value at 1.
    default: return predicate(columns, depth);
  }
}

SqlExpr ExprGen::predicate(const std::vector<std::string>& columns, int depth) {
  if (depth <= 0) return SqlExpr::node("($ " + rng_.pick(kComparisons) + " $)", {leaf(columns), leaf(columns)});
  auto v = [&] { return value(columns, depth - 1); };
  auto p = [&] { return predicate(columns, depth - 1); };
  switch (rng_.below(16)) {
    case 0:
    case 1:
    case 2: return SqlExpr::node("($ " + rng_.pick(kComparisons) + " $)", {v(), v()});
    case 3: return SqlExpr::node("($ AND $)", {p(), p()});
    case 4: return SqlExpr::node("($ OR $)", {p(), p()});
    case 5: return SqlExpr::node("(NOT $)", {p()});
    case 6:
      return SqlExpr::node(rng_.pick(std::vector<std::string>{"($ IS NULL)", "($ NOTNULL)", "($ ISNULL)",
                                                               "($ NOT NULL)", "($ IS NOT NULL)"}),
                           {v()});
    case 7:
      return SqlExpr::node(rng_.chance(1, 2) ? "($ BETWEEN $ AND $)" : "($ NOT BETWEEN $ AND $)", {v(), v(), v()});
    case 8: {
      const int n = rng_.between(0, 3);
      std::string pattern = rng_.chance(1, 4) ? "($ NOT IN (" : "($ IN (";
      // The tested operand comes first, then one child for each list item. With n = 2 the pattern
      // grows to ($ IN ($, $)) and takes three children; with n = 0 the list is empty.
      std::vector<SqlExpr> kids{v()};
      for (int i = 0; i < n; ++i) {
        pattern += i ? ", $" : "$";
        kids.push_back(v());
      }
      return SqlExpr::node(pattern + "))", std::move(kids));
    }
    case 9: {
      const std::string op = rng_.pick(std::vector<std::string>{"LIKE", "NOT LIKE", "GLOB", "NOT GLOB"});
      SqlExpr pattern = rng_.chance(2, 3) ? SqlExpr::leaf(rng_.pick(kPatterns)) : v();
      return SqlExpr::node("($ " + op + " $)", {v(), std::move(pattern)});
    }
    case 10: return SqlExpr::node("($ IS TRUE)", {v()});
    case 11: return SqlExpr::node(rng_.chance(1, 2) ? "($ IS NOT FALSE)" : "($ IS FALSE)", {v()});
    case 12:
      // At least two levels are required so that the subquery's WHERE gets a depth of 1 or more
      // and is not always a bare comparison of leaves.
      if (subqueries_ && !hunt_options().no_subqueries && depth >= 2) return subquery(columns, depth);
      [[fallthrough]];
    default: return v();
  }
}

}  // namespace quorl::metamorphic
