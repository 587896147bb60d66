// Relations between a query and a form of it the planner cannot optimise: the same query with every
// table NOT INDEXED (or its first table INDEXED BY one of its indexes); the rows of WHERE p against
// the rows whose select-list flag CASE WHEN p THEN 1 ELSE 0 END is 1; DISTINCT against GROUP BY over
// all its columns; the truth tests IS TRUE, IS FALSE and their negations against WHERE's own reading.
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

// An index hint is drawn only when the first table has an index, because from_sql attaches INDEXED
// BY to the first item alone. An empty hint leaves the check with two queries.
QueryCase generate_not_indexed(Rng& rng, const SchemaSpec& schema) {
  QueryCase c = random_filtered_query(rng, schema);
  auto indexes = schema.indexes_of(c.from[0].table);
  if (!indexes.empty() && rng.chance(1, 2)) c.index_hint = rng.pick(indexes)->name;
  return c;
}

// The WHERE text is added without a test for emptiness, so the generator must always set c.where,
// as random_filtered_query does.
Verdict check_not_indexed(FuzzDb& db, const QueryCase& c) {
  const std::string tail = " WHERE " + c.where.sql();
  const std::string head = "SELECT " + select_list(c) + " FROM ";
  std::vector<std::string> queries = {head + from_sql(c) + tail, head + from_sql(c, true) + tail};
  if (!c.index_hint.empty()) queries.push_back(head + from_sql(c, false, c.index_hint) + tail);
  QueryRun run = run_queries(db, c, queries);
  if (run.stop) return *run.stop;
  // Each forced form is compared with outcome 0, where the planner chose freely. The comparison is
  // by multiset because no query here has an ORDER BY.
  for (std::size_t i = 1; i < run.outcomes.size(); ++i) {
    const std::string diff = multiset_difference(run.outcomes[i].rows, run.outcomes[0].rows);
    if (!diff.empty()) {
      return relation_failure(c, {run.queries[i], run.queries[0]},
                              "the planned query differs from the one read without (or with the named) index",
                              diff);
    }
  }
  return Verdict::pass();
}

// With p in the select list there is no WHERE for an index to serve, so p is computed for each row
// of the FROM clause. A NULL p falls to ELSE 0, just as WHERE drops the row.
Verdict check_norec(FuzzDb& db, const QueryCase& c) {
  const std::string p = c.where.sql();
  QueryRun run = run_queries(db, c,
                             {"SELECT " + select_list(c) + " FROM " + from_sql(c) + " WHERE " + p,
                              "SELECT " + select_list(c) + ", CASE WHEN " + p + " THEN 1 ELSE 0 END FROM " +
                                  from_sql(c, true)});
  if (run.stop) return *run.stop;
  Rows flagged;
  for (const Row& r : run.outcomes[1].rows) {
    // The flag is the last column. Anything but integer 0 or 1 fails at once, before it could be
    // taken for an unflagged row.
    const core::Value& flag = r.back();
    if (!flag.is_integer() || (flag.as_integer() != 0 && flag.as_integer() != 1)) {
      return relation_failure(c, {run.queries[1]}, "the CASE flag is " + value_text(flag), "");
    }
    // The flag is cut off so that the row has the same columns as those of the WHERE query.
    if (flag.as_integer() == 1) flagged.push_back(Row(r.begin(), r.end() - 1));
  }
  const std::string diff = multiset_difference(flagged, run.outcomes[0].rows);
  if (diff.empty()) return Verdict::pass();
  return relation_failure(c, run.queries, "WHERE p differs from the rows where CASE WHEN p is 1", diff);
}

QueryCase generate_distinct_group(Rng& rng, const SchemaSpec& schema) {
  QueryCase c = random_filtered_query(rng, schema);
  // Fewer columns make equal rows likelier, which gives DISTINCT something to merge. Column and
  // collation are erased at the same index to keep the vectors parallel, and at least one column
  // stays.
  while (c.columns.size() > 1 && rng.chance(2, 3)) {
    const std::size_t k = static_cast<std::size_t>(rng.below(static_cast<int>(c.columns.size())));
    c.columns.erase(c.columns.begin() + static_cast<long>(k));
    c.collations.erase(c.collations.begin() + static_cast<long>(k));
  }
  // An empty SqlExpr stands for no WHERE clause; the check tests for it before writing one.
  if (rng.chance(1, 3)) c.where = SqlExpr();
  return c;
}

// The expected classes are worked out here from the plain rows of the third query, not by the
// engine's own DISTINCT. Comparison goes by the column collations, since under NOCASE either 'a'
// or 'A' may stand for their class.
Verdict check_distinct_group(FuzzDb& db, const QueryCase& c) {
  const std::string cols = select_list(c);
  const std::string tail = " FROM " + from_sql(c) + (c.where.empty() ? "" : " WHERE " + c.where.sql());
  std::vector<std::string> queries = {"SELECT DISTINCT " + cols + tail, "SELECT " + cols + tail + " GROUP BY " + cols,
                                      "SELECT " + cols + tail};
  // count(DISTINCT x) counts the non-NULL classes of a single column.
  if (c.columns.size() == 1) queries.push_back("SELECT count(DISTINCT " + cols + ")" + tail);
  QueryRun run = run_queries(db, c, queries);
  if (run.stop) return *run.stop;
  const Rows classes = distinct_classes(run.outcomes[2].rows, c.collations);
  // Only the DISTINCT and GROUP BY outcomes are compared; outcome 2 is the source of the classes
  // and outcome 3, if present, is a count.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string diff = equivalent_difference(classes, run.outcomes[i].rows, c.collations);
    if (!diff.empty()) {
      return relation_failure(c, {run.queries[i], run.queries[2]},
                              i == 0 ? "DISTINCT does not give one row per class of equivalent rows"
                                     : "GROUP BY over every column does not give one row per class",
                              diff);
    }
  }
  // A fourth outcome exists only for a single column. NULL forms a class for DISTINCT but is not
  // counted: classes 1, 2 and NULL must give 2.
  if (run.outcomes.size() == 4) {
    std::int64_t non_null = 0;
    for (const Row& r : classes) non_null += r[0].is_null() ? 0 : 1;
    const core::Value& n = run.outcomes[3].rows.at(0).at(0);
    if (!n.is_integer() || n.as_integer() != non_null) {
      return relation_failure(c, {run.queries[3], run.queries[2]},
                              "count(DISTINCT) is " + value_text(n) + ", not " + std::to_string(non_null), "");
    }
  }
  return Verdict::pass();
}

// The truth tests of a value agree with the truth WHERE and CASE give it (a number other than zero,
// text and blobs read as numbers), and with NULL for neither.
QueryCase generate_truth(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  // Here c.where holds the value under test, not a filter: check_truth writes it into the select
  // list and reads every row of the FROM clause.
  c.where = gen.value(scope_columns(schema, c), 2);
  return c;
}

// The first column gives the truth as CASE sees it: 1 for true, 0 for false, and NULL when neither
// the value nor its NOT is true. The four truth tests after it are checked against that.
Verdict check_truth(FuzzDb& db, const QueryCase& c) {
  const std::string v = c.where.sql();
  QueryRun run =
      run_queries(db, c,
                  {"SELECT CASE WHEN " + v + " THEN 1 WHEN NOT " + v + " THEN 0 END, (" + v + ") IS TRUE, (" + v +
                   ") IS FALSE, (" + v + ") IS NOT TRUE, (" + v + ") IS NOT FALSE FROM " + from_sql(c)});
  if (run.stop) return *run.stop;
  for (const Row& r : run.outcomes[0].rows) {
    // The string wanted follows the select order TRUE, FALSE, NOT TRUE, NOT FALSE. A true value
    // wants 1|0|0|1, a false one 0|1|1|0, and NULL wants 0|0|1|1, as it is neither.
    const bool t = !r[0].is_null() && r[0].as_integer() == 1;
    const bool f = !r[0].is_null() && r[0].as_integer() == 0;
    const std::string want = std::string(t ? "1" : "0") + "|" + (f ? "1" : "0") + "|" + (t ? "0" : "1") + "|" +
                             (f ? "0" : "1");
    const std::string got = row_text(Row(r.begin() + 1, r.end()));
    if (got != want) {
      return relation_failure(c, run.queries, "the truth tests of a value whose truth is " + value_text(r[0]) +
                                                  " give " + got + ", not " + want,
                              "");
    }
  }
  return Verdict::pass();
}

// A prepared statement run again after a reset gives the same rows: every once-only step (hoisted
// subqueries, automatic indexes, coroutines, sorters) starts afresh.
Verdict check_rerun(FuzzDb& db, const QueryCase& c) {
  // c.distinct is written as a GROUP BY over all columns, not as SELECT DISTINCT.
  const std::string q = "SELECT " + select_list(c) + " FROM " + from_sql(c) + " WHERE " + c.where.sql() +
                        (c.distinct ? " GROUP BY " + select_list(c) : "");
  std::vector<Outcome> runs = db.run_repeatedly(q, 3);
  // Faults are looked for in all runs before anything is skipped, so that a fault in the first run
  // fails the case instead of passing for an ordinary error.
  for (const Outcome& o : runs) {
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {q}));
  }
  // If the first run gives an ordinary error there are no rows to hold the later runs against, so
  // the case is skipped.
  if (runs.size() < 3 || !runs[0].ok) return Verdict::skip();
  for (std::size_t i = 1; i < runs.size(); ++i) {
    // Once the first run has succeeded, an error in a later one is a failure of the relation. The
    // message counts from one, so index 1 is reported as run 2.
    if (!runs[i].ok)
      return relation_failure(c, {q}, "run " + std::to_string(i + 1) + " after a reset fails: " + runs[i].error, "");
    if (std::string diff = multiset_difference(runs[0].rows, runs[i].rows); !diff.empty()) {
      return relation_failure(c, {q}, "run " + std::to_string(i + 1) + " after a reset gives other rows", diff);
    }
  }
  return Verdict::pass();
}

// Some cases group their rows, so that the steps behind GROUP BY are also run again after a reset.
QueryCase generate_rerun(Rng& rng, const SchemaSpec& schema) {
  QueryCase c = random_filtered_query(rng, schema);
  c.distinct = rng.chance(1, 3);
  return c;
}

}  // namespace

// The function-local static is built on the first call and lives to the end of the program, so
// callers may keep the reference.
const Relation& rerun_relation() {
  static const Relation r{"rerun", generate_rerun, check_rerun};
  return r;
}

const Relation& truth_tests_relation() {
  static const Relation r{"truth_tests", generate_truth, check_truth};
  return r;
}

const Relation& not_indexed_relation() {
  static const Relation r{"not_indexed", generate_not_indexed, check_not_indexed};
  return r;
}
// random_filtered_query serves as the generator directly, since check_norec needs nothing beyond a
// FROM clause, columns and a WHERE.
const Relation& norec_relation() {
  static const Relation r{"norec", random_filtered_query, check_norec};
  return r;
}
const Relation& distinct_group_by_relation() {
  static const Relation r{"distinct_group_by", generate_distinct_group, check_distinct_group};
  return r;
}

}  // namespace quorl::metamorphic
