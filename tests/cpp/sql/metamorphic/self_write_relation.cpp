// Writes that read or change their own target while they run: UPDATE and DELETE change exactly the rows
// their WHERE selects in the table as it was when they started.
//
// Self-reading statements: an UPDATE or DELETE whose WHERE holds subqueries over the target itself (also
// with RETURNING reading it) leaves the target as the same statement does when its subqueries read a
// frozen copy of the table taken before it ran (a statement that reads no changing table, taken in one
// pass). Both report the same number of changes, and the integrity check passes.
//
// Triggers that write the target: an UPDATE or DELETE whose table has a trigger that adds copies of the
// rows to it, deletes the current row, or changes the next row, and a second trigger that logs the row
// id of every row the statement changes. The log holds, once each, exactly the rows a SELECT with the
// statement's WHERE finds before it runs: never a row a trigger added, none twice; a row the first
// trigger removed before an UPDATE reached it is left out, and the statement ends (it returns a row
// per changed row, so one that went on without end would pass the fault's row limit).
//
// The case keeps its parts apart so that a failure shrinks: `from` the target, `where` the statement's
// WHERE (its subqueries read "__src__"), `columns` the SET items (none for DELETE), `values` a RETURNING
// expression, `having` a trigger's WHEN; `writes` the trigger definitions (the first one's "__when__"
// stands for `having`). The frozen copy is made by the check from the target's own definition.
#include <algorithm>

#include "expr_gen.hpp"
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

constexpr const char* kSource = "__src__";
constexpr const char* kWhen = "__when__";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> columns_of(const TableSpec& t, const std::string& qualifier) {
  std::vector<std::string> out;
  for (const ColumnSpec& c : t.columns) out.push_back(qualifier + "." + c.name);
  return out;
}

// The columns an UPDATE may assign without its outcome hanging on the order rows are visited in: none of
// a primary key (the rowid alias included) or of a UNIQUE index, whose conflicts depend on that order.
std::vector<std::size_t> free_columns(const SchemaSpec& schema, const TableSpec& t) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    bool bound = (i == 0 && t.rowid_alias) ||
                 std::find(t.primary_key.begin(), t.primary_key.end(), i) != t.primary_key.end();
    for (const IndexSpec* ix : schema.indexes_of(t.name)) {
      bound = bound || (ix->unique && std::find(ix->columns.begin(), ix->columns.end(), i) != ix->columns.end());
    }
    if (!bound) out.push_back(i);
  }
  return out;
}

// A predicate over the target's row (`outer`: "t0.c0" ...) whose subquery reads the target again (as
// "__src__ AS s"), correlated with the row, alone or beside a plain predicate.
SqlExpr self_reading_predicate(Rng& rng, const TableSpec& t, ExprGen& plain) {
  const std::vector<std::string> outer = columns_of(t, t.name);
  const std::vector<std::string> inner = columns_of(t, "s");
  const std::vector<std::string> ops = {"=", "<", ">", "<>", "<=", ">=", "IS", "IS NOT"};
  SqlExpr correlation = SqlExpr::leaf("(" + rng.pick(inner) + " " + rng.pick(ops) + " " + rng.pick(outer) + ")");
  std::vector<std::string> both = inner;
  both.insert(both.end(), outer.begin(), outer.end());
  if (rng.chance(1, 2)) correlation = SqlExpr::node("($ AND $)", {std::move(correlation), plain.predicate(both, 1)});
  const std::string from = std::string(" FROM ") + kSource + " AS s WHERE $";
  SqlExpr sub;
  switch (rng.below(4)) {
    case 0: sub = SqlExpr::node("EXISTS (SELECT 1" + from + ")", {std::move(correlation)}); break;
    case 1:
      sub = SqlExpr::node("($ IN (SELECT " + rng.pick(inner) + from + "))",
                          {SqlExpr::leaf(rng.pick(outer)), std::move(correlation)});
      break;
    case 2:
      sub = SqlExpr::node("((SELECT count(*)" + from + ") < " + std::to_string(rng.between(0, 3)) + ")",
                          {std::move(correlation)});
      break;
    default:
      sub = SqlExpr::node("($ " + rng.pick(ops) + " (SELECT " + rng.pick(std::vector<std::string>{"max", "min"}) + "(" +
                              rng.pick(inner) + ")" + from + "))",
                          {SqlExpr::leaf(rng.pick(outer)), std::move(correlation)});
  }
  switch (rng.below(4)) {
    case 0: return SqlExpr::node("($ AND $)", {std::move(sub), plain.predicate(outer, 1)});
    case 1: return SqlExpr::node("($ OR $)", {std::move(sub), plain.predicate(outer, 1)});
    default: return sub;
  }
}

// The SET items of an UPDATE of `t` (none when no column may be assigned: the statement is a DELETE).
std::vector<std::string> random_assignments(Rng& rng, const SchemaSpec& schema, const TableSpec& t, ExprGen& values) {
  const std::vector<std::size_t> free = free_columns(schema, t);
  std::vector<std::string> out;
  if (free.empty()) return out;
  const int n = rng.between(1, 2);
  for (int i = 0; i < n; ++i) {
    out.push_back(t.columns[rng.pick(free)].name + " = " + values.value(columns_of(t, t.name), 2).sql());
  }
  return out;
}

std::string statement_sql(const QueryCase& c, const std::string& source) {
  const std::string& target = c.from.at(0).table;
  std::string sql;
  if (c.columns.empty()) {
    sql = "DELETE FROM " + target;
  } else {
    sql = "UPDATE " + target + " SET ";
    for (std::size_t i = 0; i < c.columns.size(); ++i) sql += (i ? ", " : "") + c.columns[i];
  }
  if (!c.where.empty()) sql += " WHERE " + replaced(c.where.sql(), kSource, source);
  if (!c.values.empty()) sql += " RETURNING " + c.values[0];
  return sql;
}

// Passes when the database passes the integrity check after `statement`.
Verdict integrity_verdict(FuzzDb& db, const QueryCase& c, const std::string& statement) {
  const Outcome ic = db.run("PRAGMA integrity_check");
  if (!ic.fault && ic.ok && ic.rows.size() == 1 && row_text(ic.rows[0]) == "'ok'") return Verdict::pass();
  return relation_failure(c, {statement, "PRAGMA integrity_check"}, "integrity check fails",
                          ic.ok ? rows_text(ic.rows) : "  " + ic.error + "\n");
}

// --- self-reading statements ---

QueryCase generate_self_reading(Rng& rng, const SchemaSpec& schema) {
  const TableSpec& t = rng.pick(schema.tables);
  ExprGen plain(rng, schema);
  plain.set_subqueries(false);
  QueryCase c;
  c.from.push_back(FromItem{t.name, "", "", SqlExpr()});
  c.where = self_reading_predicate(rng, t, plain);
  if (rng.chance(2, 3)) c.columns = random_assignments(rng, schema, t, plain);
  // RETURNING that reads the target too (its rows are not compared: they see the table as it changes).
  if (rng.chance(1, 4))
    c.values.push_back("(SELECT count(*) FROM " + t.name + " AS r WHERE r." + t.columns[0].name + " IS NOT NULL)");
  return c;
}

std::string dump_query(FuzzDb& db, const std::string& table) {
  return db.run("SELECT rowid FROM " + table + " LIMIT 0").ok ? "SELECT rowid, * FROM " + table
                                                              : "SELECT * FROM " + table;
}

Verdict check_self_reading(FuzzDb& /*unused*/, const QueryCase& c) {
  if (c.from.empty()) return Verdict::pass();
  const std::string& target = c.from[0].table;
  const std::string self = statement_sql(c, target);
  const std::string frozen = statement_sql(c, target + "_frozen");
  FuzzDb a;
  FuzzDb b;
  if (std::string f = a.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  if (std::string f = b.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  // The frozen copy: the same definition (types, collations, key) under another name, with the same rows.
  const Outcome definition = b.run("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = '" + target + "'");
  if (!definition.ok || definition.rows.size() != 1 || !definition.rows[0][0].is_text()) return Verdict::skip();
  const std::string create = replaced(std::string(definition.rows[0][0].text_bytes()), "CREATE TABLE " + target + "(",
                                      "CREATE TABLE " + target + "_frozen(");
  for (const std::string& s : {create, "INSERT INTO " + target + "_frozen SELECT * FROM " + target}) {
    const Outcome o = b.run(s);
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {s}));
    if (!o.ok) return Verdict::skip();
  }
  const Outcome ra = a.run(self);
  const Outcome rb = b.run(frozen);
  if (ra.fault || rb.fault)
    return Verdict::fail("engine fault: " + (ra.fault ? ra.error : rb.error) + "\n" + case_script(c, {self}));
  // An error one of them meets (an overflow in a row only one reaches first ...) leaves nothing to compare.
  if (!ra.ok || !rb.ok) return Verdict::skip();
  const Outcome ca = a.run("SELECT changes()");
  const Outcome cb = b.run("SELECT changes()");
  if (ca.ok && cb.ok && row_text(ca.rows.at(0)) != row_text(cb.rows.at(0))) {
    return relation_failure(c, {self, frozen}, "changes() is " + row_text(ca.rows[0]) + " reading the target, " +
                                                   row_text(cb.rows[0]) + " reading its frozen copy", "");
  }
  const std::string q = dump_query(a, target);
  const Outcome da = a.run(q);
  const Outcome db = b.run(q);
  if (da.fault || db.fault) return Verdict::fail("engine fault: " + (da.fault ? da.error : db.error) + "\n" + q);
  if (!da.ok || !db.ok) return Verdict::skip();
  if (std::string diff = multiset_difference(db.rows, da.rows); !diff.empty()) {
    return relation_failure(c, {self, frozen, q},
                            "the statement reading its own target leaves other rows than the one reading a frozen copy "
                            "(missing: rows the frozen copy's statement left)",
                            diff);
  }
  return integrity_verdict(a, c, self);
}

// --- triggers that write the target ---

enum class TriggerKind { AddCopies, DeleteCurrent, ChangeNext };

// The first trigger's definition, on `t` for the statement's event.
std::string body_trigger(Rng& rng, const SchemaSpec& schema, const TableSpec& t, bool update, TriggerKind kind) {
  const std::string event = update ? "UPDATE" : "DELETE";
  const std::string head = "CREATE TRIGGER wbody ";
  switch (kind) {
    case TriggerKind::AddCopies: {
      // Copies of the rows the statement changes, under row ids of their own: rows its WHERE may select.
      std::string cols = "rowid";
      std::string vals = "OLD.rowid + 1000000";
      for (std::size_t i = t.rowid_alias ? 1 : 0; i < t.columns.size(); ++i) {
        cols += ", " + t.columns[i].name;
        vals += std::string(", ") + (update ? "NEW." : "OLD.") + t.columns[i].name;
      }
      return head + "AFTER " + event + " ON " + t.name + " BEGIN INSERT OR IGNORE INTO " + t.name + "(" + cols +
             ") VALUES (" + vals + "); END";
    }
    case TriggerKind::DeleteCurrent:
      return head + "BEFORE " + event + " ON " + t.name + " WHEN " + kWhen + " BEGIN DELETE FROM " + t.name +
             " WHERE rowid = OLD.rowid; END";
    case TriggerKind::ChangeNext:
    default: {
      const std::string col = t.columns[rng.pick(free_columns(schema, t))].name;
      return head + "BEFORE " + event + " ON " + t.name + " BEGIN UPDATE OR IGNORE " + t.name + " SET " + col + " = " +
             random_literal(rng) + " WHERE rowid = OLD.rowid + 1; END";
    }
  }
}

QueryCase generate_trigger_writes(Rng& rng, const SchemaSpec& schema) {
  std::vector<const TableSpec*> rowid_tables;
  for (const TableSpec& t : schema.tables) {
    if (!t.without_rowid) rowid_tables.push_back(&t);
  }
  QueryCase c;
  if (rowid_tables.empty()) return c;
  const TableSpec& t = *rowid_tables[rng.below(static_cast<std::uint64_t>(rowid_tables.size()))];
  ExprGen plain(rng, schema);
  plain.set_subqueries(false);
  c.from.push_back(FromItem{t.name, "", "", SqlExpr()});
  c.where = rng.chance(1, 3) ? self_reading_predicate(rng, t, plain) : plain.predicate(columns_of(t, t.name), 2);
  if (rng.chance(1, 2)) c.columns = random_assignments(rng, schema, t, plain);
  const bool update = !c.columns.empty();
  // Changing the next row is left to DELETE (the log of an UPDATE would count that row's change too), and
  // to a column whose change moves no row and meets no UNIQUE key.
  const int kinds = update || free_columns(schema, t).empty() ? 2 : 3;
  const auto kind = static_cast<TriggerKind>(rng.below(kinds));
  if (kind == TriggerKind::DeleteCurrent) c.having = plain.predicate(columns_of(t, "OLD"), 1);
  c.writes.push_back(body_trigger(rng, schema, t, update, kind));
  c.writes.push_back("CREATE TABLE wlog(r)");
  c.writes.push_back(std::string("CREATE TRIGGER zlog AFTER ") + (update ? "UPDATE" : "DELETE") + " ON " + t.name +
                     " BEGIN INSERT INTO wlog VALUES (OLD.rowid); END");
  c.values.push_back("0");
  return c;
}

Verdict check_trigger_writes(FuzzDb& /*unused*/, const QueryCase& c) {
  if (c.from.empty() || c.writes.size() != 3) return Verdict::pass();
  FuzzDb db;
  if (std::string f = db.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  const std::string& target = c.from[0].table;
  const bool update = !c.columns.empty();
  const std::string when = c.having.empty() ? "1" : c.having.sql();
  std::vector<std::string> triggers = c.writes;
  triggers[0] = replaced(triggers[0], kWhen, "(" + when + ")");
  const bool deletes_current = triggers[0].find(" WHERE rowid = OLD.rowid;") != std::string::npos;
  // The rows the statement must change: those its WHERE selects now, less (for an UPDATE) those the
  // first trigger deletes before the statement reaches them. A DELETE's log has those too: the
  // trigger's own DELETE fires the log trigger.
  std::string expected = "SELECT rowid FROM " + target;
  std::vector<std::string> conditions;
  if (!c.where.empty()) conditions.push_back("(" + replaced(c.where.sql(), kSource, target) + ")");
  if (update && deletes_current)
    conditions.push_back("(CASE WHEN (" + replaced(when, "OLD.", target + ".") + ") THEN 0 ELSE 1 END)");
  for (std::size_t i = 0; i < conditions.size(); ++i) expected += (i ? " AND " : " WHERE ") + conditions[i];
  const std::string statement = statement_sql(c, target);
  for (const std::string& s : triggers) {
    const Outcome o = db.run(s);
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {s}));
    if (!o.ok) return Verdict::skip();
  }
  const Outcome before = db.run(expected);
  if (before.fault) return Verdict::fail("engine fault: " + before.error + "\n" + case_script(c, {expected}));
  if (!before.ok) return Verdict::skip();
  const Outcome run = db.run(statement);
  if (run.fault) return Verdict::fail("engine fault: " + run.error + "\n" + case_script(c, {expected, statement}));
  if (!run.ok) return Verdict::skip();
  const Outcome log = db.run("SELECT r FROM wlog");
  if (!log.ok) return Verdict::fail("the log cannot be read: " + log.error + "\n" + case_script(c, {statement}));
  if (std::string diff = multiset_difference(before.rows, log.rows); !diff.empty()) {
    return relation_failure(c, {expected, statement, "SELECT r FROM wlog"},
                            "the rows the statement changed (logged) are not the rows its WHERE selected when it "
                            "started, once each (missing: selected rows not logged)",
                            diff);
  }
  return integrity_verdict(db, c, statement);
}

}  // namespace

const Relation& self_reading_writes_relation() {
  static const Relation r{"self-reading writes", generate_self_reading, check_self_reading, true};
  return r;
}

const Relation& trigger_writes_relation() {
  static const Relation r{"trigger writes", generate_trigger_writes, check_trigger_writes, true};
  return r;
}

}  // namespace quorl::metamorphic
