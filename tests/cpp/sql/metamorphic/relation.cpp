/*
 * Runs a relation's queries in order up to the first that fails, and turns an engine fault into a
 * failure that carries the case's script.
 */
#include "relation.hpp"

namespace quorl::metamorphic {

QueryRun run_queries(FuzzDb& db, const QueryCase& c, std::vector<std::string> queries) {
  QueryRun run;
  run.queries = std::move(queries);
  for (const std::string& q : run.queries) {
    Outcome o = db.run(q);
    if (o.fault) {
      run.stop = Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {q}));
      return run;
    }
    if (!o.ok) {
      run.stop = Verdict::skip();
      return run;
    }
    // Outcomes match the queries by index only when nothing stopped the run, so a caller must look
    // at stop first.
    run.outcomes.push_back(std::move(o));
  }
  return run;
}

Verdict relation_failure(const QueryCase& c, const std::vector<std::string>& queries, const std::string& what,
                         const std::string& difference) {
  return Verdict::fail(what + "\n" + case_script(c, queries) + difference);
}

}  // namespace quorl::metamorphic
