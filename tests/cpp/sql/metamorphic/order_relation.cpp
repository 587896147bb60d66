// ORDER BY: the rows come out ordered by the engine's own comparison of the sort keys (collations,
// DESC, NULLS FIRST/LAST), they are the rows of the unordered query, and LIMIT/OFFSET cut the slice of
// the full ordered result (the same sort keys; ties may be broken either way).
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

// The collation, direction and NULL placement of each term are recorded twice, in the SQL text and
// in the OrderTerm fields. order_keys judges the engine's rows by the fields alone, so the two
// must change together.
QueryCase generate(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  const std::vector<std::string> scope = scope_columns(schema, c);
  if (rng.chance(2, 3)) c.where = gen.predicate(scope, 2);
  const int nterms = rng.between(1, 3);
  const std::vector<std::string> collations = {"BINARY", "NOCASE", "RTRIM"};
  for (int i = 0; i < nterms; ++i) {
    OrderTerm t;
    if (rng.chance(2, 3)) {
      // One index k reads both vectors, since a bare column sorts by its own declared collation.
      const std::size_t k = static_cast<std::size_t>(rng.below(static_cast<int>(c.columns.size())));
      t.expr = SqlExpr::leaf(c.columns[k]);
      t.collation = c.collations[k];
      if (rng.chance(1, 3)) {
        const std::string& name = rng.pick(collations);
        // An explicit COLLATE overrides the column's own, so t.collation is replaced as well.
        t.expr = SqlExpr::node("$ COLLATE " + name, {std::move(t.expr)});
        t.collation = *core::collation_from_name(name);
      }
    } else {
      // An expression term always names its collation: its own would depend on how it is written, and
      // a bare integer would mean a result column.
      const std::string& name = rng.pick(collations);
      // The parentheses make COLLATE apply to the whole expression instead of its last operand.
      t.expr = SqlExpr::node("($) COLLATE " + name, {gen.value(scope, 2)});
      t.collation = *core::collation_from_name(name);
    }
    t.descending = rng.chance(1, 2);
    if (rng.chance(1, 4)) {
      t.nulls_last = rng.chance(1, 2);
      t.suffix = t.nulls_last ? " NULLS LAST" : " NULLS FIRST";
    } else {
      // Without a NULLS clause NULL counts as the smallest value: first under ASC, last under
      // DESC.
      t.nulls_last = t.descending;
    }
    // The direction has to precede the NULLS clause in SQL, so it is put in front of the suffix
    // built above.
    t.suffix = std::string(t.descending ? " DESC" : " ASC") + t.suffix;
    c.order_by.push_back(std::move(t));
  }
  c.limit = rng.between(0, 6);
  c.offset = rng.chance(1, 2) ? 0 : rng.between(0, 4);
  return c;
}

// Expects rows that carry the sort keys after the c.columns.size() result columns, as check
// selects them. The first term that differs decides; equal means a tie, which the engine may break
// either way.
std::strong_ordering order_keys(const QueryCase& c, const Row& a, const Row& b) {
  const std::size_t base = c.columns.size();
  for (std::size_t i = 0; i < c.order_by.size(); ++i) {
    const OrderTerm& t = c.order_by[i];
    const core::Value& x = a[base + i];
    const core::Value& y = b[base + i];
    std::strong_ordering o = std::strong_ordering::equal;
    // nulls_last already accounts for DESC, so this branch is not reversed. With x NULL and
    // nulls_last false, true != false gives less and the NULL row comes first.
    if (x.is_null() != y.is_null()) {
      o = (x.is_null() != t.nulls_last) ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      o = order_values(x, y, t.collation);
      if (t.descending) o = 0 <=> o;
    }
    if (o != 0) return o;
  }
  return std::strong_ordering::equal;
}

// Outcome 0 is the full ordered result, 1 the unordered rows and 2 the slice. All three select the
// sort keys too, so that order and ties can be judged from the rows themselves.
Verdict check(FuzzDb& db, const QueryCase& c) {
  std::string keys, order;
  for (std::size_t i = 0; i < c.order_by.size(); ++i) {
    keys += ", " + c.order_by[i].expr.sql();
    order += (i ? ", " : " ORDER BY ") + c.order_by[i].expr.sql() + c.order_by[i].suffix;
  }
  const std::string base = "SELECT " + select_list(c) + keys + " FROM " + from_sql(c) +
                           (c.where.empty() ? "" : " WHERE " + c.where.sql());
  const std::string sliced = base + order + " LIMIT " + std::to_string(c.limit) +
                             (c.offset ? " OFFSET " + std::to_string(c.offset) : "");
  QueryRun run = run_queries(db, c, {base + order, base, sliced});
  if (run.stop) return *run.stop;
  const Rows& ordered = run.outcomes[0].rows;
  // Comparing neighbours is enough because the order is transitive; results of no or one row pass.
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    if (order_keys(c, ordered[i - 1], ordered[i]) > 0) {
      return relation_failure(c, {run.queries[0]}, "rows " + std::to_string(i - 1) + " and " + std::to_string(i) +
                                                       " are out of order",
                              rows_text(ordered, 40));
    }
  }
  // Sorted output could still have lost or repeated rows, which the neighbour test cannot see.
  if (std::string diff = multiset_difference(run.outcomes[1].rows, ordered); !diff.empty()) {
    return relation_failure(c, {run.queries[0], run.queries[1]}, "ORDER BY changed the rows", diff);
  }
  const Rows& slice = run.outcomes[2].rows;
  // Both ends are clamped to the result: 5 rows with OFFSET 3 LIMIT 4 give from 3 and to 5, so two
  // rows are expected, and an offset past the end expects none.
  const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(c.offset), ordered.size());
  const std::size_t to = std::min<std::size_t>(from + static_cast<std::size_t>(c.limit), ordered.size());
  bool same = slice.size() == to - from;
  // Only keys are compared, as tied rows may come in another order; the size test before it keeps
  // from + i within the ordered rows.
  for (std::size_t i = 0; same && i < slice.size(); ++i) same = order_keys(c, slice[i], ordered[from + i]) == 0;
  Rows expected(ordered.begin() + static_cast<long>(from), ordered.begin() + static_cast<long>(to));
  if (!same) {
    return relation_failure(c, {run.queries[2], run.queries[0]}, "LIMIT/OFFSET is not the slice of the ordered rows",
                            "  expected:\n" + rows_text(expected) + "  actual:\n" + rows_text(slice));
  }
  // Every row of the slice is one of the query's rows.
  Rows pool = run.outcomes[1].rows;
  for (const Row& r : slice) {
    auto it = std::find_if(pool.begin(), pool.end(), [&](const Row& p) { return row_text(p) == row_text(r); });
    if (it == pool.end()) {
      return relation_failure(c, {run.queries[2], run.queries[1]}, "LIMIT returned a row the query does not have",
                              "    " + row_text(r) + "\n");
    }
    // Each match is used up, so a slice of A, A against a pool of A, B fails at the second A.
    pool.erase(it);
  }
  return Verdict::pass();
}

}  // namespace

const Relation& order_limit_relation() {
  static const Relation r{"order_limit", generate, check};
  return r;
}

}  // namespace quorl::metamorphic
