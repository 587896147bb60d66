/*
 * Reduces a failing case by trial: cut or simplify one piece, run the result on a fresh database,
 * and keep it only if it fails the same way. A seed's schema, rows and cases are drawn from one
 * random stream, and its cases are checked in turn on one shared database until one fails. That
 * case goes to the shrinker, whose passes repeat until a whole round changes nothing or the run
 * budget is spent. The setup pieces are edited as SQL text, so the text helpers must split and
 * rebuild statements without changing their other parts.
 */
#include "case_runner.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "fuzz_db.hpp"

namespace quorl::metamorphic {

namespace {

// Tells the two kinds of failure apart by text alone, so a fault's detail must contain these exact
// words; run_case puts them in its setup failures for that reason.
bool is_fault(const Verdict& v) { return v.detail.find("engine fault") != std::string::npos; }

// Splits a text at its top-level commas (outside quotes and parentheses).
std::vector<std::string> top_level_items(const std::string& text) {
  std::vector<std::string> out;
  // A doubled quote inside a literal needs no case of its own: in 'a''b, c' the second quote ends
  // the quoted state and the third starts it again at once, so the comma stays inside. An empty
  // text gives one empty item, not none.
  int depth = 0;
  bool quoted = false;
  std::string current;
  for (char ch : text) {
    if (quoted) {
      current += ch;
      if (ch == '\'') quoted = false;
      continue;
    }
    if (ch == '\'') quoted = true;
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    if (depth == 0 && ch == ',') {
      out.push_back(current);
      current.clear();
      continue;
    }
    current += ch;
  }
  out.push_back(current);
  return out;
}

// The row tuples of an INSERT ... VALUES statement; `head` gets the text up to and with VALUES.
std::vector<std::string> value_tuples(const std::string& sql, std::string& head) {
  const std::size_t at = sql.find(" VALUES");
  if (at == std::string::npos) return {};
  // The 7 is the length of " VALUES". The tuples keep their leading spaces, so head plus the
  // tuples joined by bare commas gives the statement back: "INSERT INTO t VALUES (1), (2)" splits
  // into the head, " (1)" and " (2)". Without VALUES, head is left untouched.
  head = sql.substr(0, at + 7);
  return top_level_items(sql.substr(at + 7));
}

// Smaller forms of one setup statement: a declared type or a DESC dropped, or one inserted value made
// NULL, 0 or 1. Collations stay: the case's checks know each column's collation from the schema.
std::vector<std::string> simpler_statements(const std::string& sql) {
  std::vector<std::string> out;
  // Each candidate loses one occurrence only: "(a DESC, b DESC)" gives "(a, b DESC)" and "(a DESC,
  // b)".
  auto erase_each = [&](const std::string& word) {
    for (std::size_t at = sql.find(word); at != std::string::npos; at = sql.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      out.push_back(sql.substr(0, at) + sql.substr(end));
    }
  };
  erase_each(" DESC");
  if (sql.rfind("CREATE TABLE", 0) == 0) {
    for (const char* type : {" INTEGER", " TEXT", " REAL", " BLOB", " NUMERIC", " INT", " VARCHAR(8)", " DOUBLE",
                             " BOOLEAN"}) {
      for (std::size_t at = sql.find(type); at != std::string::npos; at = sql.find(type, at + 1)) {
        const std::size_t end = at + std::strlen(type);
        // The type must end here, or " INT" would match the start of " INTEGER" and leave "EGER"
        // behind.
        if (end < sql.size() && (sql[end] == ',' || sql[end] == ')' || sql[end] == ' ')) {
          out.push_back(sql.substr(0, at) + sql.substr(end));
        }
      }
    }
  }
  std::string head;
  const std::vector<std::string> tuples = value_tuples(sql, head);
  for (std::size_t t = 0; t < tuples.size(); ++t) {
    const std::string& tuple = tuples[t];
    const std::size_t open = tuple.find('(');
    const std::size_t close = tuple.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::vector<std::string> items = top_level_items(tuple.substr(open + 1, close - open - 1));
    for (std::string& item : items) {
      // Items after the first begin with the space that followed their comma; untrimmed, " NULL"
      // would not compare equal to "NULL" below.
      item.erase(0, item.find_first_not_of(' '));
      item.erase(item.find_last_not_of(' ') + 1);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Literals already this plain stay (replacing them by each other would go round in circles).
      if (items[i] == "NULL" || items[i] == "0" || items[i] == "1") continue;
      for (const char* lit : {"NULL", "0", "1"}) {
        std::string row = "(";
        for (std::size_t k = 0; k < items.size(); ++k) row += (k ? ", " : "") + (k == i ? std::string(lit) : items[k]);
        row += ")";
        std::string rebuilt = head;
        for (std::size_t k = 0; k < tuples.size(); ++k) rebuilt += (k ? "," : "") + (k == t ? " " + row : tuples[k]);
        if (rebuilt != sql) out.push_back(rebuilt);
      }
    }
  }
  return out;
}

// Greedy search in which best_ has been seen to fail the required way at every moment: it starts
// as a failing case, and only attempt replaces it.
class Shrinker {
 public:
  Shrinker(const Relation& relation, QueryCase c, bool fault)
      : relation_(relation), best_(std::move(c)), fault_(fault) {}

  QueryCase run() {
    bool progress = true;
    while (progress && budget_ > 0) {
      progress = false;
      // Whole statements go first, since each one removed spares the finer passes below many runs.
      // Any success asks for another round, because a later simplification may make an earlier cut
      // possible.
      progress |= drop_items(&QueryCase::setup);
      progress |= drop_items(&QueryCase::writes);
      progress |= drop_rows();
      progress |= simplify_statements();
      progress |= simplify_expressions();
      progress |= drop_columns();
      progress |= simplify_values();
    }
    return best_;
  }

 private:
  bool fails(const QueryCase& c) {
    // Once the budget is spent every candidate counts as not failing, so the loops in progress run
    // out without another run and best_ stays as it was.
    if (budget_-- <= 0) return false;
    const Verdict v = run_case(relation_, c);
    // Both kinds must agree, otherwise shrinking a broken relation could drift into an unrelated
    // engine fault, or the reverse.
    return v.failed() && is_fault(v) == fault_;
  }

  bool attempt(QueryCase candidate) {
    if (!fails(candidate)) return false;
    best_ = std::move(candidate);
    return true;
  }

  bool drop_items(std::vector<std::string> QueryCase::*field) {
    bool any = false;
    // With 10 items the chunks are 5, 2 and 1, so large cuts are tried before single items. After
    // a success i stays, because the following items have moved into its place; min shortens the
    // last chunk when it would pass the end.
    for (std::size_t chunk = std::max<std::size_t>(1, (best_.*field).size() / 2); chunk >= 1; chunk /= 2) {
      for (std::size_t i = 0; i < (best_.*field).size();) {
        QueryCase c = best_;
        auto& items = c.*field;
        items.erase(items.begin() + static_cast<long>(i),
                    items.begin() + static_cast<long>(std::min(items.size(), i + chunk)));
        if (attempt(std::move(c))) {
          any = true;
        } else {
          i += chunk;
        }
      }
      if (chunk == 1) break;
    }
    return any;
  }

  bool drop_rows() {
    bool any = false;
    for (std::size_t s = 0; s < best_.setup.size(); ++s) {
      std::string head;
      std::vector<std::string> tuples = value_tuples(best_.setup[s], head);
      // One tuple must remain, as VALUES with no rows is not valid SQL; removing the whole INSERT
      // is left to drop_items.
      for (std::size_t i = 0; tuples.size() > 1 && i < tuples.size();) {
        std::vector<std::string> fewer = tuples;
        fewer.erase(fewer.begin() + static_cast<long>(i));
        std::string sql = head;
        for (std::size_t k = 0; k < fewer.size(); ++k) sql += (k ? "," : "") + fewer[k];
        QueryCase c = best_;
        c.setup[s] = sql;
        if (attempt(std::move(c))) {
          tuples = std::move(fewer);
          any = true;
        } else {
          ++i;
        }
      }
    }
    return any;
  }

  bool simplify_statements() {
    bool any = false;
    for (std::size_t s = 0; s < best_.setup.size(); ++s) {
      for (bool again = true; again;) {
        again = false;
        for (std::string& simpler : simpler_statements(best_.setup[s])) {
          QueryCase c = best_;
          c.setup[s] = std::move(simpler);
          if (attempt(std::move(c))) {
            any = again = true;
            // The remaining candidates were built from the statement just replaced, and taking one
            // would undo this success, so the list is made anew.
            break;
          }
        }
      }
    }
    return any;
  }

  // Tries the simpler forms of one expression of the case, found through `get`, first success wins.
  bool simplify(const std::function<SqlExpr&(QueryCase&)>& get) {
    bool any = false;
    for (bool again = true; again;) {
      again = false;
      // The accessor is applied to best_ here and to the copy below, so it must pick the same
      // expression in any case it is given.
      if (get(best_).empty()) return any;
      for (SqlExpr& simpler : simpler_forms(get(best_))) {
        QueryCase c = best_;
        get(c) = std::move(simpler);
        if (attempt(std::move(c))) {
          any = again = true;
          break;
        }
      }
    }
    return any;
  }

  bool simplify_expressions() {
    bool any = false;
    // A filter that is not the subject of the relation may go altogether (where it is the subject,
    // the query without it does not run).
    if (!best_.where.empty()) {
      QueryCase c = best_;
      c.where = SqlExpr();
      any |= attempt(std::move(c));
    }
    any |= simplify([](QueryCase& c) -> SqlExpr& { return c.having; });
    any |= simplify([](QueryCase& c) -> SqlExpr& { return c.where; });
    for (std::size_t i = 0; i < best_.from.size(); ++i) {
      any |= simplify([i](QueryCase& c) -> SqlExpr& { return c.from[i].on; });
    }
    any |= simplify([](QueryCase& c) -> SqlExpr& { return c.other_on; });
    for (std::size_t i = 0; i < best_.order_by.size(); ++i) {
      any |= simplify([i](QueryCase& c) -> SqlExpr& { return c.order_by[i].expr; });
    }
    return any;
  }

  bool simplify_values() {
    bool any = false;
    for (std::size_t i = 0; i < best_.values.size(); ++i) {
      for (const char* lit : {"NULL", "0", "1"}) {
        // A value that is already plain is left alone; otherwise NULL, 0 and 1 could replace each
        // other in every round and use up the budget.
        if (best_.values[i] == "NULL" || best_.values[i] == "0" || best_.values[i] == "1") break;
        QueryCase c = best_;
        c.values[i] = lit;
        if (attempt(std::move(c))) {
          any = true;
          break;
        }
      }
    }
    return any;
  }

  bool drop_columns() {
    bool any = false;
    // Grouped and aggregate queries have a select list of fixed meaning.
    if (!best_.group_by.empty() || !best_.aggregate.empty()) return false;
    // Columns and collations are parallel lists, erased at the same index below; with unequal
    // lengths the pairing is unknown, so nothing is dropped.
    if (best_.collations.size() != best_.columns.size()) return false;
    for (std::size_t i = 0; best_.columns.size() > 1 && i < best_.columns.size();) {
      QueryCase c = best_;
      c.columns.erase(c.columns.begin() + static_cast<long>(i));
      c.collations.erase(c.collations.begin() + static_cast<long>(i));
      if (attempt(std::move(c))) {
        any = true;
      } else {
        ++i;
      }
    }
    return any;
  }

  const Relation& relation_;
  QueryCase best_;
  bool fault_;
  // Runs of the case a shrink may make (MERIDRA_SQL_FUZZ_SHRINK_BUDGET).
  int budget_ = [] {
    const char* v = std::getenv("MERIDRA_SQL_FUZZ_SHRINK_BUDGET");
    // Unset or empty means 4000. Zero, or text that atoi reads as 0, returns the case unshrunk.
    return v && *v ? std::atoi(v) : 4000;
  }();
};

}  // namespace

Verdict run_case(const Relation& relation, const QueryCase& c) {
  FuzzDb db;
  // A relation with own_databases gets an empty database here and has to run the case's setup
  // itself.
  if (!relation.own_databases) {
    if (std::string f = db.run_all(c.setup); !f.empty()) return Verdict::fail("engine fault in setup: " + f);
  }
  return relation.check(db, c);
}

QueryCase shrink(const Relation& relation, QueryCase c) {
  const Verdict first = run_case(relation, c);
  // A case that passes on a fresh database comes back unchanged, as there is no failure for the
  // shrinker to preserve. This run is outside the budget.
  if (!first.failed()) return c;
  return Shrinker(relation, std::move(c), is_fault(first)).run();
}

std::vector<SeedFailure> run_seed(const Relation& relation, std::uint64_t seed, int cases) {
  // Multiplying by an odd constant and adding another is one to one in 64 bits, so different seeds
  // give different starting values. Schema, rows and cases then draw from this one generator in
  // order: adding or moving a draw changes what existing seeds produce.
  Rng rng(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull);
  const SchemaSpec schema = random_schema(rng);
  std::vector<std::string> setup = schema_statements(schema);
  for (std::string& s : random_inserts(rng, schema)) setup.push_back(std::move(s));
  FuzzDb db;
  if (std::string f = db.run_all(setup); !f.empty()) {
    // The setup alone fails: shrink it under a relation that checks nothing more.
    static const Relation setup_only{"setup", nullptr, [](FuzzDb&, const QueryCase&) { return Verdict::pass(); }};
    QueryCase c;
    c.setup = setup;
    const Verdict v = run_case(setup_only, shrink(setup_only, c));
    // Index -1 marks a failure of the setup, before any case ran. If the fresh run does not fail,
    // the first run's message is reported instead.
    return {SeedFailure{seed, -1, v.failed() ? v.detail : "engine fault in setup: " + f}};
  }
  for (int i = 0; i < cases; ++i) {
    QueryCase c = relation.generate(rng, schema);
    // The setup is attached for the fresh runs of shrink and run_case; the shared db already holds
    // it.
    c.setup = setup;
    Verdict v = relation.check(db, c);
    if (!v.failed()) continue;
    QueryCase small = shrink(relation, c);
    Verdict again = run_case(relation, small);
    // The shrunk case's detail is preferred, but a failure that needs the shared database's state
    // may not recur on a fresh one, and then the original detail is kept.
    return {SeedFailure{seed, i, again.failed() ? again.detail : v.detail}};
  }
  return {};
}

}  // namespace quorl::metamorphic
