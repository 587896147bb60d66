// Metamorphic tests of the SQL engine: random schemas, rows and queries, checked by relations that must
// hold whatever the data (see relation.hpp). The seeds are fixed, so a run is repeatable; a failure
// prints the shrunk case as SQL.
//
// Longer hunts: MERIDRA_SQL_FUZZ_SEEDS=<count> runs that many seeds per relation from
// MERIDRA_SQL_FUZZ_FIRST_SEED (default 1), MERIDRA_SQL_FUZZ_CASES=<n> cases per seed, and
// MERIDRA_SQL_FUZZ_MAX_FAILURES=<n> failures reported per relation before it stops (default 5). A hunt
// runs every seed, the ones left out below included; hunt_options.hpp steers a hunt away from known faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "case_runner.hpp"
#include "hunt_options.hpp"
#include "relation.hpp"

namespace quorl::metamorphic {
namespace {

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  return std::strtoull(v, nullptr, 10);
}

// `open`: seeds whose cases fail through a fault still open (the notes of the team name it), left out of
// the CI run until the fault is fixed; none at present.
void run_relation(const Relation& relation, std::uint64_t seeds, int cases,
                  const std::vector<std::uint64_t>& open = {}) {
  const bool hunting = std::getenv("MERIDRA_SQL_FUZZ_SEEDS") != nullptr;
  const std::uint64_t first = env_number("MERIDRA_SQL_FUZZ_FIRST_SEED", 1);
  seeds = env_number("MERIDRA_SQL_FUZZ_SEEDS", seeds);
  cases = static_cast<int>(env_number("MERIDRA_SQL_FUZZ_CASES", static_cast<std::uint64_t>(cases)));
  const std::uint64_t max_failures = env_number("MERIDRA_SQL_FUZZ_MAX_FAILURES", 5);
  std::uint64_t failures = 0;
  for (std::uint64_t seed = first; seed < first + seeds && failures < max_failures; ++seed) {
    if (!hunting && std::find(open.begin(), open.end(), seed) != open.end()) continue;
    for (const SeedFailure& f : run_seed(relation, seed, cases)) {
      if (!hunt_options().skip.empty() && f.detail.find(hunt_options().skip) != std::string::npos) continue;
      ++failures;
      ADD_FAILURE() << relation.name << " seed " << f.seed << " case " << f.case_index << ":\n" << f.detail;
    }
  }
}

TEST(SqlMetamorphic, WherePartitionsMakeTheWholeResult) { run_relation(tlp_where_relation(), 40, 25); }
TEST(SqlMetamorphic, DistinctPartitionsMakeTheWholeResult) { run_relation(tlp_distinct_relation(), 30, 20); }
TEST(SqlMetamorphic, AggregatesOfPartitionsCombine) { run_relation(tlp_aggregate_relation(), 30, 25); }
TEST(SqlMetamorphic, HavingPartitionsMakeTheWholeResult) {
  run_relation(tlp_having_relation(), 30, 20);
}
TEST(SqlMetamorphic, IndexesDoNotChangeRows) { run_relation(not_indexed_relation(), 40, 25); }
TEST(SqlMetamorphic, WhereAgreesWithCaseFlag) { run_relation(norec_relation(), 40, 25); }
TEST(SqlMetamorphic, TruthTestsAgreeWithWhere) { run_relation(truth_tests_relation(), 30, 20); }
TEST(SqlMetamorphic, OrderByAndLimitSlices) { run_relation(order_limit_relation(), 30, 20); }
TEST(SqlMetamorphic, DistinctIsGroupByEveryColumn) {
  run_relation(distinct_group_by_relation(), 30, 20);
}
TEST(SqlMetamorphic, WritesKeepIndexesAndTablesInStep) { run_relation(writes_relation(), 30, 5); }
TEST(SqlMetamorphic, RollbacksRestoreTheTables) { run_relation(transactions_relation(), 30, 4); }
TEST(SqlMetamorphic, FilesKeepTheirRowsAcrossCloseAndCrash) { run_relation(durability_relation(), 20, 3); }
TEST(SqlMetamorphic, SelfReadingWritesChangeTheRowsSelectedAtTheStart) {
  run_relation(self_reading_writes_relation(), 30, 8);
}
TEST(SqlMetamorphic, TriggersWritingTheTargetLeaveTheStatementItsRows) {
  run_relation(trigger_writes_relation(), 30, 8);
}
TEST(SqlMetamorphic, CompoundsOfTheQueryAgree) { run_relation(compound_relation(), 30, 15); }
TEST(SqlMetamorphic, SubqueriesAndCtesGiveTheQueryRows) { run_relation(nested_relation(), 30, 15); }
TEST(SqlMetamorphic, LiteralsAndColumnsGiveOneValue) { run_relation(literals_relation(), 30, 30); }
TEST(SqlMetamorphic, IdentitiesOfOperatorsAndFunctionsHold) { run_relation(identities_relation(), 30, 40); }
TEST(SqlMetamorphic, StatementsRunAgainAfterAReset) { run_relation(rerun_relation(), 30, 15); }
TEST(SqlMetamorphic, GroupsAddUpToTheWhole) { run_relation(group_sums_relation(), 30, 15); }
TEST(SqlMetamorphic, AggregatesWithoutGroupByGiveOneRowWithTheirConstants) {
  run_relation(aggregate_columns_relation(), 30, 15);
}
TEST(SqlMetamorphic, JoinsAfterAnalyzeFindTheRowsOfAScan) { run_relation(analyzed_joins_relation(), 30, 15); }
TEST(SqlMetamorphic, GroupsOfASelfJoinComeOnceInOrder) { run_relation(self_join_groups_relation(), 30, 15); }
TEST(SqlMetamorphic, ChangeCountsAreTheRowsWritten) { run_relation(change_counts_relation(), 30, 4); }
TEST(SqlMetamorphic, AttachedAndTemporaryDatabasesRollBackWithMain) {
  run_relation(attached_transactions_relation(), 20, 4);
}
TEST(SqlMetamorphic, InSubquerySeeksFindTheRowsOfTheTermTestedOnEachRow) {
  run_relation(in_subquery_reads_relation(), 40, 25);
}
TEST(SqlMetamorphic, InSubquerySeeksInWritesChangeTheRowsOfTheTermTestedOnEachRow) {
  run_relation(in_subquery_writes_relation(), 40, 10);
}

}  // namespace
}  // namespace quorl::metamorphic
