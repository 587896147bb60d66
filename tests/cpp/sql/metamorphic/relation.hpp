// A metamorphic relation: how to make a case for it over a schema, and how to check a case on a
// database that holds the case's setup. A check passes, is skipped (a query failed with an error the
// SQL can legitimately cause, such as an integer overflow, so nothing can be compared), or fails with a
// text that shows the queries and their differing results.
#pragma once

#include <string>
#include <vector>

#include "fuzz_db.hpp"
#include "query_case.hpp"
#include "rng.hpp"
#include "schema_gen.hpp"

namespace quorl::metamorphic {

struct Verdict {
  enum class Kind { Pass, Skip, Fail };
  Kind kind = Kind::Pass;
  std::string detail;

  static Verdict pass() { return {}; }
  static Verdict skip() { return {Kind::Skip, ""}; }
  static Verdict fail(std::string detail) { return {Kind::Fail, std::move(detail)}; }
  bool failed() const { return kind == Kind::Fail; }
};

struct Relation {
  const char* name;
  QueryCase (*generate)(Rng& rng, const SchemaSpec& schema);
  // requires: db holds the case's setup (a relation that needs more builds its own databases)
  Verdict (*check)(FuzzDb& db, const QueryCase& c);
  // Whether the check builds its databases itself from the case's setup.
  bool own_databases = false;
};

// Runs the queries and hands back their outcomes; any fault fails, any other error skips.
struct QueryRun {
  std::vector<std::string> queries;
  std::vector<Outcome> outcomes;
  std::optional<Verdict> stop;  // set when a query failed
};
QueryRun run_queries(FuzzDb& db, const QueryCase& c, std::vector<std::string> queries);
// The failure text of a relation: what does not hold, the case's script and the difference.
Verdict relation_failure(const QueryCase& c, const std::vector<std::string>& queries, const std::string& what,
                         const std::string& difference);

// The relations, by name.
const Relation& tlp_where_relation();
const Relation& tlp_distinct_relation();
const Relation& tlp_aggregate_relation();
const Relation& tlp_having_relation();
const Relation& not_indexed_relation();
const Relation& norec_relation();
const Relation& truth_tests_relation();
const Relation& order_limit_relation();
const Relation& distinct_group_by_relation();
const Relation& writes_relation();
const Relation& transactions_relation();
const Relation& durability_relation();
const Relation& self_reading_writes_relation();
const Relation& trigger_writes_relation();
const Relation& compound_relation();
const Relation& nested_relation();
const Relation& group_sums_relation();
const Relation& literals_relation();
const Relation& identities_relation();
const Relation& rerun_relation();
const Relation& aggregate_columns_relation();
const Relation& analyzed_joins_relation();
const Relation& self_join_groups_relation();
const Relation& change_counts_relation();
const Relation& attached_transactions_relation();
const Relation& in_subquery_reads_relation();
const Relation& in_subquery_writes_relation();

}  // namespace quorl::metamorphic
