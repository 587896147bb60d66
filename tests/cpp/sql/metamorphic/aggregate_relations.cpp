// An aggregate query without GROUP BY gives one row whatever its input. A column of it that holds no
// aggregate and reads none of its tables (a constant, an uncorrelated subquery, EXISTS) gives the
// value it gives alone: over no rows as over many (each WHERE partition), with DISTINCT, as the tag of
// an aggregate arm of a compound beside a plain arm, and inside a FROM-clause subquery that a LEFT JOIN
// reads again for each row of its left side (a row of NULLs for one row must not stick to the next).
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

// A column that holds no aggregate and reads no table of the query: its subqueries name the schema's
// tables, which the query only reads under the aliases a, b and c.
std::string random_plain_column(Rng& rng, const SchemaSpec& schema) {
  const TableSpec& t = rng.pick(schema.tables);
  const std::string column = t.name + "." + rng.pick(t.columns).name;
  switch (rng.below(7)) {
    case 0: return "(SELECT count(*) FROM " + t.name + ")";
    case 1: return "(SELECT max(" + column + ") FROM " + t.name + ")";
    case 2: return "EXISTS (SELECT 1 FROM " + t.name + ")";
    case 3: return "NOT EXISTS (SELECT 1 FROM " + t.name + " WHERE " + column + " IS NULL)";
    default: return random_literal(rng);
  }
}

std::string random_aggregate(Rng& rng, const std::string& column) {
  switch (rng.below(6)) {
    case 0: return "count(*)";
    case 1: return "count(" + column + ")";
    case 2: return "sum(" + column + ")";
    case 3: return "total(" + column + ")";
    case 4: return "min(" + column + ")";
    default: return "max(" + column + ")";
  }
}

QueryCase generate(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  c.where = gen.predicate(scope_columns(schema, c), 3);
  c.aggregate = random_aggregate(rng, rng.pick(c.columns));
  c.values = {random_plain_column(rng, schema)};
  // The LEFT JOIN's left side, and its condition over that side and the subquery's two columns m and k.
  const TableSpec& other = rng.pick(schema.tables);
  c.other_table = other.name;
  std::vector<std::string> on_scope = {"v.m", "v.k", "v.k"};
  for (const ColumnSpec& col : other.columns) on_scope.push_back("o." + col.name);
  c.other_on = gen.predicate(on_scope, 2);
  return c;
}

// Over no rows as over many, with DISTINCT too: one row, whose plain column is the value alone.
Verdict check_partitions(FuzzDb& db, const QueryCase& c, const std::string& from) {
  const std::string k = c.values.at(0);
  const std::string p = c.where.sql();
  std::vector<std::string> queries = {"SELECT " + k};
  for (const std::string& part : {p, "NOT " + p, "(" + p + ") IS NULL"}) {
    queries.push_back("SELECT " + c.aggregate + ", " + k + from + " WHERE " + part);
    queries.push_back("SELECT DISTINCT " + c.aggregate + ", " + k + from + " WHERE " + part);
  }
  QueryRun run = run_queries(db, c, queries);
  if (run.stop) return *run.stop;
  if (run.outcomes[0].rows.size() != 1) return Verdict::skip();
  const std::string alone = value_text(run.outcomes[0].rows[0].at(0));
  for (std::size_t i = 1; i < run.outcomes.size(); ++i) {
    const Rows& rows = run.outcomes[i].rows;
    if (rows.size() != 1) {
      return relation_failure(c, {run.queries[i]}, "an aggregate without GROUP BY gave " + std::to_string(rows.size()) +
                                                       " rows", rows_text(rows));
    }
    if (value_text(rows[0].at(1)) != alone) {
      return relation_failure(c, {run.queries[i], run.queries[0]},
                              "the column without aggregate is " + value_text(rows[0][1]) + ", alone " + alone, "");
    }
    if (i % 2 == 0 && row_text(rows[0]) != row_text(run.outcomes[i - 1].rows.at(0))) {
      return relation_failure(c, {run.queries[i], run.queries[i - 1]}, "DISTINCT changed the one row",
                              "  " + row_text(rows[0]) + "\n  " + row_text(run.outcomes[i - 1].rows[0]) + "\n");
    }
  }
  return Verdict::pass();
}

// A plain arm and an aggregate arm, each tagged by a constant: the compound holds the rows of both.
Verdict check_compounds(FuzzDb& db, const QueryCase& c, const std::string& from) {
  const std::string tail = from + " WHERE " + c.where.sql();
  const std::string plain = "SELECT 'p', " + c.columns.at(0) + tail;
  const std::string aggregate = "SELECT 'q', " + c.aggregate + tail;
  QueryRun run = run_queries(db, c,
                             {plain, aggregate, plain + " UNION ALL " + aggregate + " ORDER BY 1",
                              aggregate + " UNION ALL " + plain + " ORDER BY 1 DESC",
                              "SELECT * FROM (" + aggregate + " UNION ALL " + plain + ")",
                              "SELECT * FROM (" + plain + " UNION ALL " + aggregate + ")"});
  if (run.stop) return *run.stop;
  Rows both = run.outcomes[0].rows;
  both.insert(both.end(), run.outcomes[1].rows.begin(), run.outcomes[1].rows.end());
  for (std::size_t i = 2; i < run.outcomes.size(); ++i) {
    if (std::string diff = multiset_difference(both, run.outcomes[i].rows); !diff.empty()) {
      return relation_failure(c, {run.queries[i], run.queries[0], run.queries[1]},
                              "a compound of an aggregate arm and a plain arm does not hold the rows of both", diff);
    }
  }
  return Verdict::pass();
}

// LEFT JOIN to the aggregate as a subquery: the rows where the condition holds, joined, and the other
// rows of the left side with NULLs.
Verdict check_left_join(FuzzDb& db, const QueryCase& c, const std::string& from) {
  const std::string sub = "(SELECT " + c.aggregate + " AS m, " + c.values.at(0) + " AS k" + from + " WHERE " +
                          c.where.sql() + ") AS v";
  const std::string on = c.other_on.sql();
  const std::string left = c.other_table + " AS o";
  QueryRun run = run_queries(
      db, c,
      {"SELECT o.*, v.m, v.k FROM " + left + " LEFT JOIN " + sub + " ON " + on,
       "SELECT o.*, v.m, v.k FROM " + left + ", " + sub + " WHERE " + on + " UNION ALL SELECT o.*, NULL, NULL FROM " +
           left + " WHERE NOT EXISTS (SELECT 1 FROM " + sub + " WHERE " + on + ")"});
  if (run.stop) return *run.stop;
  if (std::string diff = multiset_difference(run.outcomes[1].rows, run.outcomes[0].rows); !diff.empty()) {
    return relation_failure(c, run.queries,
                            "a LEFT JOIN to an aggregate subquery is not its matches and its unmatched rows", diff);
  }
  return Verdict::pass();
}

Verdict check(FuzzDb& db, const QueryCase& c) {
  const std::string from = " FROM " + from_sql(c);
  // A step that cannot compare (an error the SQL may rightly raise) leaves the others to run.
  for (auto step : {check_partitions, check_compounds, check_left_join}) {
    Verdict v = step(db, c, from);
    if (v.failed()) return v;
  }
  return Verdict::pass();
}

}  // namespace

const Relation& aggregate_columns_relation() {
  static const Relation r{"aggregate_columns", generate, check};
  return r;
}

}  // namespace quorl::metamorphic
