// An expression gives the same value whether its operands are written as literals (where the translator
// may fold, share or pre-judge them), bound as parameters, or read from the columns of a row holding
// those values (untyped columns, so that no affinity comes between): as a result column and as a WHERE
// filter.
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

constexpr int kOperands = 4;

std::string operand(int i) { return "k.v" + std::to_string(i); }

// The case: `values` holds the literal text of each operand value, `where` the expression over k.v0..
QueryCase generate(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c;
  std::vector<std::string> scope;
  for (int i = 0; i < kOperands; ++i) {
    scope.push_back(operand(i));
    c.values.push_back(random_literal(rng));
  }
  c.where = rng.chance(1, 2) ? gen.value(scope, 4) : gen.predicate(scope, 4);
  return c;
}

// The expression with every operand replaced by its literal (a negative one in parentheses: after a
// minus it would otherwise start a comment), or by a parameter (?1 ...) when no literals are given.
SqlExpr with_operands(const SqlExpr& e, const std::vector<std::string>* literals) {
  if (e.children.empty()) {
    for (int i = 0; i < kOperands; ++i) {
      if (e.pieces[0] != operand(i)) continue;
      if (!literals) return SqlExpr::leaf("?" + std::to_string(i + 1));
      const std::string& lit = (*literals)[static_cast<std::size_t>(i)];
      return SqlExpr::leaf(lit[0] == '-' ? "(" + lit + ")" : lit);
    }
    return e;
  }
  SqlExpr out = e;
  for (SqlExpr& child : out.children) child = with_operands(child, literals);
  return out;
}

Verdict check(FuzzDb& db, const QueryCase& c) {
  std::string values;
  for (const std::string& v : c.values) values += (values.empty() ? "" : ", ") + v;
  for (const std::string& s : {std::string("DROP TABLE IF EXISTS k"), std::string("CREATE TABLE k(v0, v1, v2, v3)"),
                               "INSERT INTO k VALUES (" + values + ")"}) {
    Outcome o = db.run(s);
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {s}));
    if (!o.ok) return Verdict::skip();
  }
  const std::string read = c.where.sql();
  const std::string written = with_operands(c.where, &c.values).sql();
  const std::string bound = with_operands(c.where, nullptr).sql();
  QueryRun run = run_queries(db, c,
                             {"SELECT " + read + " FROM k", "SELECT " + written, "SELECT count(*) FROM k WHERE " + read,
                              "SELECT count(*) FROM k WHERE " + written, "SELECT * FROM k"});
  if (run.stop) return *run.stop;
  // The same with the row's values bound as parameters (no affinity either).
  const Row& operands = run.outcomes[4].rows.at(0);
  for (const std::string& q : {"SELECT " + bound, "SELECT count(*) FROM k WHERE " + bound}) {
    Outcome o = db.run(q, operands);
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {q}));
    if (!o.ok) return Verdict::skip();
    run.queries.push_back(q);
    run.outcomes.push_back(std::move(o));
  }
  const std::string setup = "  CREATE TABLE k(v0, v1, v2, v3);\n  INSERT INTO k VALUES (" + values + ");\n";
  if (row_text(run.outcomes[0].rows.at(0)) != row_text(run.outcomes[1].rows.at(0))) {
    return relation_failure(c, {run.queries[1], run.queries[0]},
                            "the expression over literals gives " + row_text(run.outcomes[1].rows[0]) +
                                ", over the row's columns " + row_text(run.outcomes[0].rows[0]),
                            setup);
  }
  if (row_text(run.outcomes[0].rows.at(0)) != row_text(run.outcomes[5].rows.at(0))) {
    return relation_failure(c, {run.queries[5], run.queries[0]},
                            "the expression over bound parameters gives " + row_text(run.outcomes[5].rows[0]) +
                                ", over the row's columns " + row_text(run.outcomes[0].rows[0]),
                            setup);
  }
  if (row_text(run.outcomes[2].rows.at(0)) != row_text(run.outcomes[6].rows.at(0))) {
    return relation_failure(c, {run.queries[6], run.queries[2]},
                            "as a filter the expression over bound parameters keeps " +
                                row_text(run.outcomes[6].rows[0]) + " row(s), over the row's columns " +
                                row_text(run.outcomes[2].rows[0]),
                            setup);
  }
  if (row_text(run.outcomes[2].rows.at(0)) != row_text(run.outcomes[3].rows.at(0))) {
    return relation_failure(c, {run.queries[3], run.queries[2]},
                            "as a filter the expression over literals keeps " + row_text(run.outcomes[3].rows[0]) +
                                " row(s), over the row's columns " + row_text(run.outcomes[2].rows[0]),
                            setup);
  }
  return Verdict::pass();
}

}  // namespace

const Relation& literals_relation() {
  static const Relation r{"literals", generate, check};
  return r;
}

}  // namespace quorl::metamorphic
