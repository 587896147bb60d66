// x IN (SELECT ...) on a column (or the rowid) of a table, which the planner may answer by seeking the
// table's index, rowid or key once per value of the subquery, against the same term written so that no
// seek can take it, `(x IN (SELECT ...)) IS TRUE` over tables NOT INDEXED: the two give the same rows,
// in reads and in the rows a DELETE or UPDATE changes. The subqueries give NULLs, repeats, values of
// other types and affinities (a column of another declared type, CAST, arithmetic), carry collations
// (a column's, COLLATE), are compounds, DISTINCT, limited, or read a table of the query around them.
#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

const std::vector<std::string> kCastTypes = {"INTEGER", "TEXT", "REAL", "NUMERIC", "BLOB"};

// The one column a subquery over the table aliased `q` gives.
std::string subquery_column(Rng& rng, const TableSpec& t, const std::string& q) {
  const std::string c = q + "." + rng.pick(t.columns).name;
  switch (rng.below(9)) {
    case 0: return c + " COLLATE " + rng.pick(std::vector<std::string>{"NOCASE", "BINARY", "RTRIM"});
    case 1: return "CAST(" + c + " AS " + rng.pick(kCastTypes) + ")";
    case 2: return c + " + 0";
    case 3: return "lower(" + c + ")";
    case 4: return random_literal(rng);
    default: return c;
  }
}

// SELECT [DISTINCT] column FROM table AS q WHERE $ [ORDER BY 1 LIMIT n], with its WHERE as the child;
// `outer` are the columns of the query around it, which a correlated subquery reads.
SqlExpr subquery_select(Rng& rng, const SchemaSpec& schema, const std::vector<std::string>& outer, ExprGen& gen,
                        const std::string& q) {
  const TableSpec& t = rng.pick(schema.tables);
  std::vector<std::string> scope;
  for (const ColumnSpec& c : t.columns) scope.push_back(q + "." + c.name);
  if (rng.chance(1, 4)) scope.insert(scope.end(), outer.begin(), outer.end());
  std::string head = std::string("SELECT ") + (rng.chance(1, 4) ? "DISTINCT " : "") + subquery_column(rng, t, q) +
                     " FROM " + t.name + " AS " + q + " WHERE ";
  std::string tail = rng.chance(1, 5) ? " ORDER BY 1 LIMIT " + std::to_string(rng.between(0, 3)) : "";
  return SqlExpr::node(head + "$" + tail, {gen.predicate(scope, 2)});
}

// lhs IN (subquery), the subquery sometimes a compound of two, or a list of literals read as rows.
SqlExpr in_subquery_term(Rng& rng, const SchemaSpec& schema, const std::string& lhs,
                         const std::vector<std::string>& outer, ExprGen& gen) {
  const std::string open = rng.chance(1, 5) ? "(" + lhs + " IN (" : lhs + " IN (";
  const std::string close = open[0] == '(' ? "))" : ")";
  switch (rng.below(6)) {
    case 0: {
      const std::string op = rng.pick(std::vector<std::string>{" UNION ", " UNION ALL ", " EXCEPT ", " INTERSECT "});
      return SqlExpr::node(open + "$" + op + "$" + close, {subquery_select(rng, schema, outer, gen, "q"),
                                                           subquery_select(rng, schema, outer, gen, "r")});
    }
    case 1:
      return SqlExpr::node(open + "SELECT column1 FROM (VALUES ($), ($), ($))" + close,
                           {SqlExpr::leaf(random_literal(rng)), SqlExpr::leaf(random_literal(rng)),
                            SqlExpr::leaf(random_literal(rng))});
    default: return SqlExpr::node(open + "$" + close, {subquery_select(rng, schema, outer, gen, "q")});
  }
}

// A column of the table `alias` names, or its rowid (a table with rowids).
std::string sought_column(Rng& rng, const TableSpec& t, const std::string& alias) {
  if (!t.without_rowid && rng.chance(1, 6)) return alias + ".rowid";
  // The rowid alias and the leading key columns are sought most.
  if (rng.chance(1, 2)) return alias + "." + t.columns[t.primary_key.empty() ? 0 : t.primary_key[0]].name;
  return alias + "." + rng.pick(t.columns).name;
}

QueryCase generate_read(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  const FromItem& f = c.from[rng.chance(2, 3) ? 0 : rng.below(static_cast<int>(c.from.size()))];
  const std::string lhs = sought_column(rng, schema.table(f.table), f.alias);
  const std::vector<std::string> scope = scope_columns(schema, c);
  c.where = in_subquery_term(rng, schema, lhs, scope, gen);
  if (rng.chance(1, 3)) c.where = SqlExpr::node("$ AND $", {std::move(c.where), gen.predicate(scope, 1)});
  // The column sought, read last and ordered by.
  c.columns.push_back(lhs);
  c.collations.push_back(core::Collation::Binary);
  for (const ColumnSpec& col : schema.table(f.table).columns) {
    if (lhs == f.alias + "." + col.name) c.collations.back() = collation_of(col);
  }
  if (rng.chance(1, 2)) c.order_by.push_back(OrderTerm{SqlExpr::leaf(lhs), "", c.collations.back(), false, false});
  if (!c.order_by.empty() && rng.chance(1, 2)) {
    c.order_by.back().descending = true;
    c.order_by.back().suffix = " DESC";
  }
  return c;
}

Verdict check_read(FuzzDb& db, const QueryCase& c) {
  const std::string head = "SELECT " + select_list(c) + " FROM ";
  const std::string order =
      c.order_by.empty() ? "" : " ORDER BY " + c.order_by[0].expr.sql() + c.order_by[0].suffix;
  QueryRun run = run_queries(db, c, {head + from_sql(c) + " WHERE " + c.where.sql() + order,
                                     head + from_sql(c, true) + " WHERE (" + c.where.sql() + ") IS TRUE"});
  if (run.stop) return *run.stop;
  if (std::string diff = multiset_difference(run.outcomes[1].rows, run.outcomes[0].rows); !diff.empty()) {
    return relation_failure(c, run.queries, "the rows of x IN (SELECT ...) differ from those of the term tested "
                                            "on each row (missing: rows of the second query)",
                            diff);
  }
  if (c.order_by.empty()) return Verdict::pass();
  const Rows& rows = run.outcomes[0].rows;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    auto cmp = order_values(rows[i - 1].back(), rows[i].back(), c.order_by[0].collation);
    if (c.order_by[0].descending ? cmp < 0 : cmp > 0) {
      return relation_failure(c, {run.queries[0]}, "the rows are not in the order of the column sought",
                              "  " + row_text(rows[i - 1]) + " before " + row_text(rows[i]) + "\n");
    }
  }
  return Verdict::pass();
}

QueryCase generate_write(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c;
  const TableSpec& t = rng.pick(schema.tables);
  c.from.push_back(FromItem{t.name, t.name, "", SqlExpr()});
  std::vector<std::string> scope;
  for (const ColumnSpec& col : t.columns) scope.push_back(t.name + "." + col.name);
  c.where = in_subquery_term(rng, schema, sought_column(rng, t, t.name), scope, gen);
  if (rng.chance(1, 3)) c.where = SqlExpr::node("$ AND $", {std::move(c.where), gen.predicate(scope, 1)});
  if (rng.chance(1, 2)) {
    c.write_head = "DELETE FROM " + t.name;
  } else {
    // The new values read only the row itself, as the rows are visited in whatever order each form takes.
    ExprGen values(rng, schema);
    values.set_subqueries(false);
    const ColumnSpec& col = rng.pick(t.columns);
    c.write_head = "UPDATE " + t.name + " SET " + col.name + " = " + values.value(scope, 1).sql();
  }
  c.write_tail = rng.chance(1, 3) ? " RETURNING *" : "";
  return c;
}

// The same write on two databases made alike: as written, and with its WHERE tested on each row.
Verdict check_write(FuzzDb& /*unused*/, const QueryCase& c) {
  FuzzDb sought;
  FuzzDb tested;
  if (std::string f = sought.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  if (std::string f = tested.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  const std::vector<std::string> writes = {c.write_head + " WHERE " + c.where.sql() + c.write_tail,
                                           c.write_head + " WHERE (" + c.where.sql() + ") IS TRUE" + c.write_tail};
  Outcome a = sought.run(writes[0]);
  Outcome b = tested.run(writes[1]);
  if (a.fault || b.fault) return Verdict::fail("engine fault: " + (a.fault ? a.error : b.error) + "\n" +
                                               case_script(c, {a.fault ? writes[0] : writes[1]}));
  // A write refused (a constraint, an overflow) may be refused at another row by each form.
  if (!a.ok || !b.ok) return Verdict::skip();
  if (std::string diff = multiset_difference(b.rows, a.rows); !diff.empty())
    return relation_failure(c, writes, "the rows RETURNING gives differ", diff);
  std::vector<std::string> checks = {"SELECT changes()"};
  Outcome tables = sought.run("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'");
  for (const Row& r : tables.rows) {
    const std::string name(r[0].text_bytes());
    checks.push_back(sought.run("SELECT rowid FROM " + name + " LIMIT 0").ok ? "SELECT rowid, * FROM " + name
                                                                             : "SELECT * FROM " + name);
  }
  for (const std::string& q : checks) {
    Outcome ra = sought.run(q);
    Outcome rb = tested.run(q);
    if (ra.fault || rb.fault) return Verdict::fail("engine fault: " + (ra.fault ? ra.error : rb.error) + "\n" + q);
    if (!ra.ok || !rb.ok) continue;
    if (std::string diff = multiset_difference(rb.rows, ra.rows); !diff.empty())
      return relation_failure(c, {writes[0], writes[1], q}, "the databases differ after the writes", diff);
  }
  Outcome ic = sought.run("PRAGMA integrity_check");
  if (ic.fault || !ic.ok || ic.rows.size() != 1 || row_text(ic.rows[0]) != "'ok'") {
    return relation_failure(c, {writes[0], "PRAGMA integrity_check"}, "integrity check fails",
                            ic.ok ? rows_text(ic.rows) : "  " + ic.error + "\n");
  }
  return Verdict::pass();
}

}  // namespace

const Relation& in_subquery_reads_relation() {
  static const Relation r{"in_subquery_reads", generate_read, check_read};
  return r;
}

const Relation& in_subquery_writes_relation() {
  static const Relation r{"in_subquery_writes", generate_write, check_write, true};
  return r;
}

}  // namespace quorl::metamorphic
