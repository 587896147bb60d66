// One query written in other shapes gives the same rows: its WHERE partitions joined by UNION ALL in one
// compound statement; UNION, INTERSECT and EXCEPT of the query with itself; the query as a FROM-clause
// subquery, as a common table expression, and with its filter moved into a subquery; a count or a total
// summed over the groups of a GROUP BY.
#include <cmath>

#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

std::string head(const QueryCase& c, const std::string& distinct = "") {
  return "SELECT " + distinct + select_list(c) + " FROM " + from_sql(c);
}

// --- compound statements ---

Verdict check_compound(FuzzDb& db, const QueryCase& c) {
  const std::string p = c.where.sql();
  const std::string q = head(c);
  const std::string whole = q + " WHERE " + p;
  QueryRun run = run_queries(
      db, c,
      {q, q + " WHERE " + p + " UNION ALL " + q + " WHERE NOT " + p + " UNION ALL " + q + " WHERE (" + p + ") IS NULL",
       head(c, "DISTINCT "), q + " UNION " + q, q + " INTERSECT " + q, q + " EXCEPT " + q,
       q + " WHERE " + p + " UNION " + q + " WHERE NOT " + p + " UNION " + q + " WHERE (" + p + ") IS NULL"});
  if (run.stop) return *run.stop;
  const Rows& all = run.outcomes[0].rows;
  if (std::string diff = multiset_difference(all, run.outcomes[1].rows); !diff.empty()) {
    return relation_failure(c, {run.queries[1], run.queries[0]}, "UNION ALL of the partitions is not the whole result",
                            diff);
  }
  const Rows classes = distinct_classes(all, c.collations);
  for (std::size_t i : {2u, 3u, 4u, 6u}) {
    if (std::string diff = equivalent_difference(classes, run.outcomes[i].rows, c.collations); !diff.empty()) {
      return relation_failure(c, {run.queries[i], run.queries[0]},
                              "a compound (or DISTINCT) does not give one row per class of equivalent rows", diff);
    }
  }
  if (!run.outcomes[5].rows.empty()) {
    return relation_failure(c, {run.queries[5]}, "a query EXCEPT itself is not empty", rows_text(run.outcomes[5].rows));
  }
  return Verdict::pass();
}

// --- the query in other places: a FROM-clause subquery, a CTE, its filter pushed into a subquery ---

QueryCase generate_nested(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  const std::vector<std::string> scope = scope_columns(schema, c);
  c.where = gen.predicate(scope, 3);
  // A second filter, over the same columns, for the query nested around the first.
  c.having = gen.predicate(scope, 2);
  return c;
}

Verdict check_nested(FuzzDb& db, const QueryCase& c) {
  // The subquery names its columns k0, k1, ... so the outer filter can read them.
  std::string inner_list, outer_list;
  for (std::size_t i = 0; i < c.columns.size(); ++i) {
    inner_list += (i ? ", " : "") + c.columns[i] + " AS k" + std::to_string(i);
    outer_list += (i ? ", " : "") + std::string("s.k") + std::to_string(i);
  }
  const std::string p = c.where.sql();
  const std::string inner = "SELECT " + inner_list + " FROM " + from_sql(c) + " WHERE " + p;
  // The second filter, on the plain query and over the subquery's columns.
  std::string q2 = c.having.sql();
  std::string q2_outer = q2;
  for (std::size_t i = c.columns.size(); i-- > 0;) {
    for (std::size_t at = q2_outer.find(c.columns[i]); at != std::string::npos;
         at = q2_outer.find(c.columns[i], at + 1)) {
      const std::size_t end = at + c.columns[i].size();
      // A whole name only: a.c1 is no prefix of a.c10 here (at most five columns), but keep the check.
      if (end < q2_outer.size() && std::isdigit(static_cast<unsigned char>(q2_outer[end]))) continue;
      q2_outer.replace(at, c.columns[i].size(), "s.k" + std::to_string(i));
    }
  }
  QueryRun run = run_queries(db, c,
                             {head(c) + " WHERE " + p, "SELECT " + outer_list + " FROM (" + inner + ") AS s",
                              "WITH s AS (" + inner + ") SELECT " + outer_list + " FROM s",
                              head(c) + " WHERE " + p + " AND " + q2,
                              "SELECT " + outer_list + " FROM (" + inner + ") AS s WHERE " + q2_outer});
  if (run.stop) return *run.stop;
  for (std::size_t i : {1u, 2u}) {
    if (std::string diff = multiset_difference(run.outcomes[0].rows, run.outcomes[i].rows); !diff.empty()) {
      return relation_failure(c, {run.queries[i], run.queries[0]}, "the query read through a subquery differs", diff);
    }
  }
  if (std::string diff = multiset_difference(run.outcomes[3].rows, run.outcomes[4].rows); !diff.empty()) {
    return relation_failure(c, {run.queries[4], run.queries[3]},
                            "a filter over a filtered subquery differs from both filters together", diff);
  }
  return Verdict::pass();
}

// --- GROUP BY: the groups' counts and totals add up to those of the whole ---

QueryCase generate_groups(Rng& rng, const SchemaSpec& schema) {
  QueryCase c = random_filtered_query(rng, schema);
  c.group_by = rng.pick(c.columns);
  c.aggregate = rng.pick(c.columns);
  return c;
}

Verdict check_groups(FuzzDb& db, const QueryCase& c) {
  const std::string tail = " FROM " + from_sql(c) + " WHERE " + c.where.sql();
  const std::string x = c.aggregate;
  QueryRun run = run_queries(
      db, c,
      {"SELECT count(*), count(" + x + "), total(" + x + "), total(abs(CAST(" + x + " AS REAL)))" + tail,
       "SELECT sum(n), sum(m), total(s) FROM (SELECT count(*) AS n, count(" + x + ") AS m, total(" + x + ") AS s" +
           tail + " GROUP BY " + c.group_by + ")",
       "SELECT count(*) FROM (SELECT DISTINCT " + c.group_by + tail + ")",
       "SELECT count(*) FROM (SELECT " + c.group_by + tail + " GROUP BY " + c.group_by + ")"});
  if (run.stop) return *run.stop;
  const Row& whole = run.outcomes[0].rows.at(0);
  const Row& groups = run.outcomes[1].rows.at(0);
  const auto as_int = [](const core::Value& v) { return v.is_integer() ? v.as_integer() : 0; };
  std::string problem;
  if (as_int(whole[0]) != as_int(groups[0]) || as_int(whole[1]) != as_int(groups[1])) {
    problem = "the groups' counts do not add up to the whole";
  } else if (whole[2].is_float() && groups[2].is_float() && std::isfinite(whole[3].as_float()) &&
             std::fabs(whole[2].as_float() - groups[2].as_float()) > 1e-12 * (whole[3].as_float() + 1.0)) {
    problem = "the groups' totals do not add up to the whole";
  } else if (row_text(run.outcomes[2].rows.at(0)) != row_text(run.outcomes[3].rows.at(0))) {
    problem = "GROUP BY makes another number of groups than DISTINCT makes values";
  }
  if (problem.empty()) return Verdict::pass();
  std::string results;
  for (const Outcome& o : run.outcomes) results += rows_text(o.rows);
  return relation_failure(c, run.queries, problem, "  results:\n" + results);
}

}  // namespace

const Relation& compound_relation() {
  static const Relation r{"compound", random_filtered_query, check_compound};
  return r;
}
const Relation& nested_relation() {
  static const Relation r{"nested", generate_nested, check_nested};
  return r;
}
const Relation& group_sums_relation() {
  static const Relation r{"group_sums", generate_groups, check_groups};
  return r;
}

}  // namespace quorl::metamorphic
