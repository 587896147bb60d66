// Ternary logic partitioning: every row makes a predicate true, false or NULL, so the rows of a query
// split exactly into those of WHERE p, WHERE NOT p and WHERE p IS NULL; the same holds for joins, for
// DISTINCT (up to equivalent values), for decomposable aggregates, and for HAVING over groups.
#include <cmath>
#include <limits>

#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

// Returns four queries in a fixed order: the whole one at index 0, then the rows where p is true,
// false and NULL at 1 to 3. The checks below index the outcomes by this order. The tail follows
// the predicate directly, so a non-empty one must bring its own leading space.
std::vector<std::string> partitions(const std::string& head, const std::string& tail, const SqlExpr& p,
                                    const std::string& keyword = "WHERE") {
  const std::string e = p.sql();
  return {head + tail, head + " " + keyword + " " + e + tail, head + " " + keyword + " NOT " + e + tail,
          head + " " + keyword + " (" + e + ") IS NULL" + tail};
}

// Starts at 1 to leave out the whole query. Duplicates are kept, so a row that lands in two
// partitions shows up as a surplus when compared.
Rows joined(const QueryRun& run) {
  Rows all;
  for (std::size_t i = 1; i < run.outcomes.size(); ++i) {
    all.insert(all.end(), run.outcomes[i].rows.begin(), run.outcomes[i].rows.end());
  }
  return all;
}

Verdict check_where(FuzzDb& db, const QueryCase& c) {
  QueryRun run = run_queries(db, c, partitions("SELECT " + select_list(c) + " FROM " + from_sql(c), "", c.where));
  if (run.stop) return *run.stop;
  // Compared as multisets: row order is free, but a row the whole query returns twice must come
  // twice from the partitions.
  const std::string diff = multiset_difference(run.outcomes[0].rows, joined(run));
  if (diff.empty()) return Verdict::pass();
  return relation_failure(c, run.queries, "the three WHERE partitions do not make up the whole result", diff);
}

QueryCase generate_distinct(Rng& rng, const SchemaSpec& schema) {
  QueryCase c = random_filtered_query(rng, schema);
  c.distinct = true;
  // A few columns, so that DISTINCT merges rows.
  while (c.columns.size() > 2 && rng.chance(3, 4)) {
    const std::size_t k = static_cast<std::size_t>(rng.below(static_cast<int>(c.columns.size())));
    // The column and its collation go together, because check_distinct compares column i under
    // collation i.
    c.columns.erase(c.columns.begin() + static_cast<long>(k));
    c.collations.erase(c.collations.begin() + static_cast<long>(k));
  }
  return c;
}

// First checks the whole result by itself, then against the partitions. Rows with equal selected
// values can fall into different partitions, when p reads a column that is not selected, so the
// joined rows are reduced to classes again before comparing.
Verdict check_distinct(FuzzDb& db, const QueryCase& c) {
  QueryRun run =
      run_queries(db, c, partitions("SELECT DISTINCT " + select_list(c) + " FROM " + from_sql(c), "", c.where));
  if (run.stop) return *run.stop;
  const Rows& whole = run.outcomes[0].rows;
  // Fewer classes than rows means that at least two returned rows are equivalent under the
  // collations.
  if (distinct_classes(whole, c.collations).size() != whole.size()) {
    return relation_failure(c, {run.queries[0]}, "DISTINCT returned two equivalent rows", rows_text(whole, 50));
  }
  const std::string diff = equivalent_difference(whole, distinct_classes(joined(run), c.collations), c.collations);
  if (diff.empty()) return Verdict::pass();
  return relation_failure(c, run.queries, "the DISTINCT partitions do not make up the whole result", diff);
}

// --- aggregates ---

QueryCase generate_aggregate(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  const std::size_t k = static_cast<std::size_t>(rng.below(static_cast<int>(c.columns.size())));
  const std::string& col = c.columns[k];
  // Kept for min and max, whose partition results check_aggregate must order as the chosen column
  // does.
  c.aggregate_collation = c.collations[k];
  switch (rng.below(6)) {
    case 0: c.aggregate = "count(*)"; break;
    case 1: c.aggregate = "count(" + col + ")"; break;
    case 2: c.aggregate = "sum(" + col + ")"; break;
    case 3: c.aggregate = "total(" + col + ")"; break;
    case 4: c.aggregate = "min(" + col + ")"; break;
    default: c.aggregate = "max(" + col + ")"; break;
  }
  c.where = gen.predicate(scope_columns(schema, c), 3);
  return c;
}

// Adds up the partitions' sums twice: exactly while they are integers, and approximately for
// integers and floats alike. A NULL, the sum of a partition without values, adds nothing.
struct NumberSum {
  bool any_float = false;
  bool overflow = false;
  long double approx = 0;
  std::int64_t exact = 0;
  void add(const core::Value& v) {
    if (v.is_null()) return;
    if (v.is_integer()) {
      approx += static_cast<long double>(v.as_integer());
      // On overflow the builtin stores the wrapped result, so exact is meaningless from then on;
      // the flag is never reset.
      if (__builtin_add_overflow(exact, v.as_integer(), &exact)) overflow = true;
    } else if (v.is_float()) {
      any_float = true;
      approx += v.as_float();
    }
  }
};

// Partial sums are added in another order than the whole one: a float total may differ in its last
// bits, and by more when large values cancel; the tolerance is relative to the sum of magnitudes.
bool sums_agree(const core::Value& whole, const NumberSum& parts, double magnitude) {
  // After an overflow there is no exact total to compare with, so the result is accepted.
  if (parts.overflow) return true;
  // Integers compare exactly, since a double cannot tell neighbouring values above 2^53 apart.
  if (!parts.any_float && whole.is_integer()) return whole.as_integer() == parts.exact;
  if (!whole.is_float() && !whole.is_integer()) return false;
  const double w = whole.is_float() ? whole.as_float() : static_cast<double>(whole.as_integer());
  if (!std::isfinite(w) || !std::isfinite(static_cast<double>(parts.approx)) || !std::isfinite(magnitude)) return true;
  // With parts 1e15 and -1e15 the magnitude is 2e15 and the tolerance about 2000, although the
  // total is near 0. The added 1.0 keeps the tolerance at 1e-12 when the magnitude is 0.
  return std::fabs(w - static_cast<double>(parts.approx)) <= 1e-12 * (magnitude + 1.0);
}

Verdict check_aggregate(FuzzDb& db, const QueryCase& c) {
  const bool is_count = c.aggregate.rfind("count", 0) == 0;
  const bool is_sum = c.aggregate.rfind("sum", 0) == 0 || c.aggregate.rfind("total", 0) == 0;
  std::string head = "SELECT " + c.aggregate;
  if (is_sum) {
    // The substring keeps its parentheses: "sum(x)" gives "(x)", and the second column becomes
    // total(abs(CAST((x) AS REAL))). Casting first avoids the integer overflow that abs raises on
    // the smallest 64-bit integer.
    const std::string arg = c.aggregate.substr(c.aggregate.find('('));
    head += ", total(abs(CAST(" + arg + " AS REAL)))";
  }
  QueryRun run = run_queries(db, c, partitions(head + " FROM " + from_sql(c), "", c.where));
  if (run.stop) return *run.stop;
  for (const Outcome& o : run.outcomes) {
    // Must come before the reads of rows[0][0] below; an aggregate without GROUP BY gives one row
    // even over no input.
    if (o.rows.size() != 1)
      return relation_failure(c, run.queries, "an aggregate without GROUP BY gave not one row", "");
  }
  const core::Value& whole = run.outcomes[0].rows[0][0];
  std::string problem;
  if (is_count) {
    std::int64_t n = 0;
    for (std::size_t i = 1; i < 4; ++i) n += run.outcomes[i].rows[0][0].as_integer();
    if (!whole.is_integer() || whole.as_integer() != n) problem = "partition counts add up to " + std::to_string(n);
  } else if (is_sum) {
    NumberSum parts;
    for (std::size_t i = 1; i < 4; ++i) parts.add(run.outcomes[i].rows[0][0]);
    const core::Value& mag = run.outcomes[0].rows[0][1];
    const bool total = c.aggregate.rfind("total", 0) == 0;
    bool all_null = true;
    for (std::size_t i = 1; i < 4; ++i) all_null = all_null && run.outcomes[i].rows[0][0].is_null();
    // sum over no non-NULL value is NULL, so three NULL parts require a NULL whole. total gives
    // 0.0 there and goes through the numeric comparison instead.
    if (!total && all_null) {
      if (!whole.is_null()) problem = "every partition's sum is NULL";
    } else if (!sums_agree(whole, parts, mag.is_float() ? mag.as_float() : 0.0)) {
      problem = "partition sums add up to " + std::to_string(static_cast<double>(parts.approx));
    }
  } else {
    const bool is_min = c.aggregate.rfind("min", 0) == 0;
    std::optional<core::Value> best;
    for (std::size_t i = 1; i < 4; ++i) {
      const core::Value& v = run.outcomes[i].rows[0][0];
      // min and max ignore NULLs, so an empty partition has no say; if best stays unset, the whole
      // must be NULL too.
      if (v.is_null()) continue;
      if (!best) {
        best = v;
        continue;
      }
      const auto o = order_values(v, *best, c.aggregate_collation);
      if (is_min ? o < 0 : o > 0) best = v;
    }
    // Equality under the collation is enough, as either of two equivalent values may be the one
    // returned.
    const bool agree = best ? (!whole.is_null() && order_values(whole, *best, c.aggregate_collation) == 0)
                            : whole.is_null();
    if (!agree) problem = "partitions give " + (best ? value_text(*best) : std::string("NULL"));
  }
  if (problem.empty()) return Verdict::pass();
  std::string results;
  for (const Outcome& o : run.outcomes) results += rows_text(o.rows);
  return relation_failure(c, run.queries, "aggregate " + c.aggregate + " is " + value_text(whole) + " but " + problem,
                          "  results:\n" + results);
}

// --- HAVING ---

QueryCase generate_having(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  const std::size_t g = static_cast<std::size_t>(rng.below(static_cast<int>(c.columns.size())));
  // A copy, not a reference, because c.columns is replaced below. It may be the grouping column
  // itself.
  const std::string other = rng.pick(c.columns);
  c.group_by = c.columns[g];
  c.columns = {c.group_by, "count(*)", "min(" + other + ")", "max(" + other + ")"};
  c.collations = {c.collations[g]};
  // A plain filter below the groups; the predicate under test is the HAVING one.
  if (rng.chance(1, 2)) c.where = gen.predicate(scope_columns(schema, c), 2);
  // Holds the grouping column and aggregates, not bare columns, whose value within a group is not
  // determined. The sum is tested without being selected.
  std::vector<std::string> having_scope = c.columns;
  having_scope.push_back("sum(" + other + ")");
  c.having = gen.predicate(having_scope, 3);
  return c;
}

// The WHERE filter is the same in all four queries, so they form the same groups and HAVING alone
// splits them. A group belongs to one partition, so the joined rows need no second merge as in
// check_distinct.
Verdict check_having(FuzzDb& db, const QueryCase& c) {
  std::string head = "SELECT " + select_list(c) + " FROM " + from_sql(c);
  if (!c.where.empty()) head += " WHERE " + c.where.sql();
  head += " GROUP BY " + c.group_by;
  QueryRun run = run_queries(db, c, partitions(head, "", c.having, "HAVING"));
  if (run.stop) return *run.stop;
  // A group's value, and its min and max, may be any of the group's equivalent values (3 or 3.0): the
  // rows compare up to equivalence.
  const std::string diff = equivalent_difference(run.outcomes[0].rows, joined(run), c.collations);
  if (diff.empty()) return Verdict::pass();
  return relation_failure(c, run.queries, "the three HAVING partitions do not make up the whole result", diff);
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference; the
// same goes for the three functions below.
const Relation& tlp_where_relation() {
  static const Relation r{"tlp_where", random_filtered_query, check_where};
  return r;
}
const Relation& tlp_distinct_relation() {
  static const Relation r{"tlp_distinct", generate_distinct, check_distinct};
  return r;
}
const Relation& tlp_aggregate_relation() {
  static const Relation r{"tlp_aggregate", generate_aggregate, check_aggregate};
  return r;
}
const Relation& tlp_having_relation() {
  static const Relation r{"tlp_having", generate_having, check_having};
  return r;
}

}  // namespace quorl::metamorphic
