/*
 * Runs a write and its plain counterpart and returns the first disagreement as text, the empty
 * string meaning that none was found. Both public entry points get databases into the setup state
 * and hand them to `compare`, which goes in a fixed order: faults, success, RETURNING rows,
 * changes(), the read-back queries, then integrity. One entry builds new databases from the setup
 * statements; the other borrows a database that holds them already and undoes the case through a
 * savepoint.
 */
#include "write_twins.hpp"

#include <optional>

#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

std::string script(const TwinWrite& w) {
  std::string out;
  for (const std::string& s : w.setup) out += "  " + s + ";\n";
  return out + "  " + w.write + ";\n  " + w.twin + ";\n";
}

std::string outcome_text(const Outcome& o) { return o.ok ? rows_text(o.rows) : "    error: " + o.error + "\n"; }

// "" when the database passes integrity_check.
std::string integrity(FuzzDb& db) {
  const Outcome ic = db.run("PRAGMA integrity_check");
  // row_text puts quotes around a text value, so the single row of a passing check reads 'ok' with
  // its quotes.
  if (ic.ok && ic.rows.size() == 1 && row_text(ic.rows[0]) == "'ok'") return "";
  return "integrity check fails\n" + outcome_text(ic);
}

// The write and its twin on databases that hold the setup (`first` and `other` may be one).
std::string compare(FuzzDb& first, FuzzDb& other, const TwinWrite& w) {
  auto failure = [&](const std::string& what) { return w.label + ": " + what + "\n" + script(w); };
  const Outcome form = first.run(w.write);
  // Must run before the twin: with one shared database, the twin's write would replace the count
  // that changes() reports.
  const Outcome form_changes = first.run("SELECT changes()");
  const Outcome twin = other.run(w.twin);
  const Outcome twin_changes = other.run("SELECT changes()");
  if (form.fault || twin.fault) return failure("engine fault: " + (form.fault ? form.error : twin.error));
  // The cases are writes that succeed: a failure of both would compare nothing.
  if (!form.ok || !twin.ok) {
    return failure("a form fails:\n  form\n" + outcome_text(form) + "  twin\n" + outcome_text(twin));
  }
  if (std::string diff = multiset_difference(twin.rows, form.rows); !diff.empty()) {
    return failure("RETURNING rows differ (missing: rows of the twin)\n" + diff);
  }
  // at(0) throws if the query gave no row, so the plain indexing in the failure text below is in
  // range.
  if (row_text(form_changes.rows.at(0)) != row_text(twin_changes.rows.at(0))) {
    return failure("changes() is " + row_text(form_changes.rows[0]) + ", the twin's " + row_text(twin_changes.rows[0]));
  }
  for (const auto& [of_form, of_twin] : w.compared) {
    const Outcome a = first.run(of_form);
    const Outcome b = other.run(of_twin);
    if (!a.ok || !b.ok) return failure("reading back fails: " + (a.ok ? b.error : a.error));
    if (std::string diff = multiset_difference(b.rows, a.rows); !diff.empty()) {
      return failure(of_form + " differs from " + of_twin + " (missing: rows of the twin)\n" + diff);
    }
  }
  std::string damage = integrity(first);
  // Comparing addresses spares a second check when both references name one database.
  if (damage.empty() && &other != &first) damage = integrity(other);
  return damage.empty() ? "" : failure(damage);
}

}  // namespace

std::string twin_difference(const TwinWrite& w) {
  FuzzDb first;
  std::optional<FuzzDb> second;
  if (w.apart) second.emplace();
  std::vector<FuzzDb*> dbs{&first};
  if (second) dbs.push_back(&*second);
  for (FuzzDb* db : dbs) {
    // The first database takes `setup` in every case; `twin_setup` can replace it in the second
    // one alone.
    const bool twin_own = db != &first && !w.twin_setup.empty();
    for (const std::string& s : twin_own ? w.twin_setup : w.setup) {
      Outcome o = db->run(s);
      if (!o.ok) return w.label + ": setup refused: " + s + ": " + o.error;
    }
  }
  return compare(first, second ? *second : first, w);
}

std::string twin_difference_rolled_back(FuzzDb& db, const TwinWrite& w) {
  db.run("SAVEPOINT twin");
  std::string out = compare(db, db, w);
  const Outcome back = db.run("ROLLBACK TO twin");
  // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to close it
  // before the next case.
  db.run("RELEASE twin");
  if (out.empty() && !back.ok) out = w.label + ": the case does not roll back: " + back.error;
  return out;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so `to` may contain `from`: "a" to "aa" turns
  // "aba" into "aabaa". `from` must not be empty, as an empty pattern matches at every position.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

}  // namespace quorl::metamorphic
