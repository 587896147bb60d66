// Joins the planner may read through indexes of its own making. After ANALYZE the statistics of small
// tables steer it to automatic indexes where it would have sought a rowid: the joined rows, on keys of
// any column, an INTEGER PRIMARY KEY or the rowid, are those of the same join with no index at all.
// A self-join grouped by a column of each side gives its groups once each, in the order ORDER BY asks
// for, whichever access path the inner side takes; LIMIT keeps the first of them.
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

// A column of the table to join on: the first one half the time (an INTEGER PRIMARY KEY when the table
// has one), now and then the rowid of a rowid table.
std::string key_column(Rng& rng, const TableSpec& t) {
  if (!t.without_rowid && rng.chance(1, 6)) return "rowid";
  if (rng.chance(1, 2)) return t.columns[0].name;
  return rng.pick(t.columns).name;
}

core::Collation key_collation(const TableSpec& t, const std::string& column) {
  for (const ColumnSpec& c : t.columns) {
    if (c.name == column) return collation_of(c);
  }
  return core::Collation::Binary;
}

// The case's setup and writes (ANALYZE, rows added) on a database of its own: the writes change it.
std::optional<Verdict> set_up(FuzzDb& db, const QueryCase& c) {
  if (std::string f = db.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  for (const std::string& w : c.writes) {
    Outcome o = db.run(w);
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {}));
  }
  return std::nullopt;
}

// --- joins after ANALYZE ---

QueryCase generate_analyzed(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c;
  const int n = rng.between(2, 3);
  const std::vector<std::string> ops = {"=", "=", "=", ">=", "<=", "<", ">"};
  for (int i = 0; i < n; ++i) {
    FromItem f;
    f.table = rng.pick(schema.tables).name;
    f.alias = std::string(1, static_cast<char>('a' + i));
    if (i > 0) {
      f.join = rng.chance(1, 4) ? "LEFT JOIN" : "JOIN";
      const FromItem& earlier = c.from[static_cast<std::size_t>(rng.below(i))];
      const std::string key = earlier.alias + "." + key_column(rng, schema.table(earlier.table));
      const std::string mine = f.alias + "." + key_column(rng, schema.table(f.table));
      SqlExpr on = SqlExpr::leaf(rng.chance(1, 2) ? key + " " + rng.pick(ops) + " " + mine
                                                  : mine + " " + rng.pick(ops) + " " + key);
      c.from.push_back(f);
      if (rng.chance(1, 3)) on = SqlExpr::node("$ AND $", {std::move(on), gen.predicate(scope_columns(schema, c), 1)});
      c.from.back().on = std::move(on);
      continue;
    }
    c.from.push_back(std::move(f));
  }
  for (const FromItem& f : c.from) {
    for (const ColumnSpec& col : schema.table(f.table).columns) {
      c.columns.push_back(f.alias + "." + col.name);
      c.collations.push_back(collation_of(col));
    }
  }
  // A range on a key of the last table, against a literal, or any filter.
  const FromItem& last = c.from.back();
  if (rng.chance(1, 2)) {
    c.where = SqlExpr::leaf(last.alias + "." + key_column(rng, schema.table(last.table)) + " " + rng.pick(ops) + " " +
                            random_literal(rng));
  } else if (rng.chance(1, 2)) {
    c.where = gen.predicate(scope_columns(schema, c), 2);
  }
  c.writes = {"ANALYZE"};
  return c;
}

Verdict check_analyzed(FuzzDb& /*unused*/, const QueryCase& c) {
  FuzzDb db;
  if (auto v = set_up(db, c)) return *v;
  const std::string where = c.where.empty() ? "" : " WHERE " + c.where.sql();
  const std::string head = "SELECT " + select_list(c) + " FROM ";
  QueryRun run = run_queries(db, c, {head + from_sql(c) + where, head + from_sql(c, true) + where});
  if (run.stop) return *run.stop;
  if (std::string diff = multiset_difference(run.outcomes[1].rows, run.outcomes[0].rows); !diff.empty()) {
    return relation_failure(c, {run.queries[0], run.queries[1]},
                            "after ANALYZE the planned join differs from the join read without indexes", diff);
  }
  return Verdict::pass();
}

// --- GROUP BY over a self-join ---

// A column to group by: the rowid, or the INTEGER PRIMARY KEY, most of the time (the order a scan of
// the table gives).
std::string group_column(Rng& rng, const TableSpec& t) {
  if (rng.chance(2, 3)) {
    if (t.rowid_alias) return t.columns[0].name;
    if (!t.without_rowid) return "rowid";
  }
  return rng.pick(t.columns).name;
}

QueryCase generate_self_join(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  const TableSpec& t = rng.pick(schema.tables);
  QueryCase c;
  c.from.push_back(FromItem{t.name, "x", "", SqlExpr()});
  FromItem y{t.name, "y", rng.chance(1, 2) ? "JOIN" : ",", SqlExpr()};
  // Joined on a plain column, the inner side may be read through an automatic index on it.
  const std::string key = rng.chance(3, 4) ? rng.pick(t.columns).name : key_column(rng, t);
  SqlExpr on = SqlExpr::leaf("x." + key + " = y." + key);
  c.from.push_back(y);
  if (y.join == "JOIN") {
    c.from.back().on = std::move(on);
    if (rng.chance(1, 3)) c.where = gen.predicate(scope_columns(schema, c), 2);
  } else {
    c.where = rng.chance(1, 3) ? SqlExpr::node("$ AND $", {std::move(on), gen.predicate(scope_columns(schema, c), 1)})
                               : std::move(on);
  }
  for (const char* side : {"x", "y"}) {
    const std::string column = group_column(rng, t);
    c.columns.push_back(std::string(side) + "." + column);
    c.collations.push_back(key_collation(t, column));
    // The term orders by the column's place in the select list (its expression stays empty, out of the
    // shrinker's reach: ORDER BY NULL would still "fail").
    OrderTerm term;
    term.collation = c.collations.back();
    term.descending = rng.chance(1, 3);
    term.suffix = term.descending ? " DESC" : "";
    c.order_by.push_back(std::move(term));
  }
  // Another column of the inner side, read by the queries, goes into its automatic index ahead of the
  // rowid; copies of the rows with only the join key make rows that share a key and sort before their
  // originals there.
  c.values = {"y." + rng.pick(t.columns).name};
  c.aggregate = rng.chance(1, 4) ? "count(*)" : "count(" + c.values[0] + ")";
  if (rng.chance(2, 3))
    c.writes = {"INSERT OR IGNORE INTO " + t.name + "(" + key + ") SELECT " + key + " FROM " + t.name};
  c.limit = rng.between(1, 3);
  return c;
}

// Rows are in the order of the ORDER BY terms (the first columns): strictly, when `distinct`.
std::optional<std::size_t> out_of_order(const QueryCase& c, const Rows& rows, bool distinct) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::strong_ordering o = std::strong_ordering::equal;
    for (std::size_t k = 0; k < c.order_by.size() && o == 0; ++k) {
      o = order_values(rows[i - 1][k], rows[i][k], c.order_by[k].collation);
      if (c.order_by[k].descending) o = 0 <=> o;
    }
    if (o > 0 || (distinct && o == 0)) return i;
  }
  return std::nullopt;
}

Verdict check_self_join(FuzzDb& /*unused*/, const QueryCase& c) {
  FuzzDb db;
  if (auto v = set_up(db, c)) return *v;
  const std::string keys = select_list(c);
  const std::string where = c.where.empty() ? "" : " WHERE " + c.where.sql();
  std::string order;
  for (std::size_t k = 0; k < c.order_by.size(); ++k) {
    order += (k ? ", " : " ORDER BY ") + std::to_string(k + 1) + c.order_by[k].suffix;
  }
  const std::string head = "SELECT " + keys + ", " + c.aggregate + " FROM ";
  const std::string ordered = head + from_sql(c) + where + " GROUP BY " + keys + order;
  const std::string rows_head = "SELECT " + keys + ", " + c.values.at(0) + " FROM ";
  QueryRun run = run_queries(db, c,
                             {ordered, head + from_sql(c, true) + where + " GROUP BY " + keys,
                              ordered + " LIMIT " + std::to_string(c.limit), rows_head + from_sql(c) + where + order,
                              rows_head + from_sql(c, true) + where});
  if (run.stop) return *run.stop;
  const Rows& groups = run.outcomes[0].rows;
  if (auto at = out_of_order(c, groups, true)) {
    const bool twice = order_rows(groups[*at - 1], groups[*at], c.collations) == 0;
    return relation_failure(c, {run.queries[0]},
                            std::string(twice ? "a group comes out twice" : "the groups are out of order") +
                                " at row " + std::to_string(*at + 1),
                            rows_text(groups));
  }
  std::vector<core::Collation> collations = c.collations;
  collations.push_back(core::Collation::Binary);
  if (std::string diff = equivalent_difference(run.outcomes[1].rows, groups, collations); !diff.empty()) {
    return relation_failure(c, {run.queries[0], run.queries[1]},
                            "the ordered groups differ from the groups read without indexes", diff);
  }
  const std::size_t n = std::min(groups.size(), static_cast<std::size_t>(c.limit));
  const Rows first(groups.begin(), groups.begin() + static_cast<long>(n));
  if (std::string diff = equivalent_difference(first, run.outcomes[2].rows, collations); !diff.empty()) {
    return relation_failure(c, {run.queries[2], run.queries[0]}, "LIMIT does not keep the first groups", diff);
  }
  const Rows& rows = run.outcomes[3].rows;
  if (auto at = out_of_order(c, rows, false)) {
    return relation_failure(c, {run.queries[3]}, "the rows are out of order at row " + std::to_string(*at + 1),
                            rows_text(rows));
  }
  if (std::string diff = multiset_difference(run.outcomes[4].rows, rows); !diff.empty()) {
    return relation_failure(c, {run.queries[3], run.queries[4]},
                            "the ordered rows differ from the rows read without indexes", diff);
  }
  return Verdict::pass();
}

}  // namespace

const Relation& analyzed_joins_relation() {
  static const Relation r{"analyzed_joins", generate_analyzed, check_analyzed, true};
  return r;
}

const Relation& self_join_groups_relation() {
  static const Relation r{"self_join_groups", generate_self_join, check_self_join, true};
  return r;
}

}  // namespace quorl::metamorphic
