// The lists of operations between CRSs ask the image only for the codes that records join: swept over every
// pair of CRSs an operation record of the embedded dataset joins, with each side widened to every geodetic
// CRS of its datum (the lists the search asks for), in both directions, each list must hold exactly the
// records that a plain query over the whole two lists, written out here, finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/allowed_authorities.hpp"
#include "db/crs_lookups.hpp"
#include "db/operation_ends.hpp"
#include "db/operation_lists.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using Codes = std::vector<std::string>;

const char* const kTables[] = {"helmert_transformation_table", "grid_transformation", "other_transformation",
                               "concatenated_operation"};

Codes sorted(Codes codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

template <class Record>
Codes codes_of(const engine::OpResult<std::vector<Record>>& records) {
  Codes out;
  if (!records.ok()) return {"<failed>"};
  for (const Record& r : *records) out.push_back(r.code);
  return sorted(out);
}

std::string joined(const Codes& codes) {
  std::string out;
  for (const std::string& c : codes) out += (out.empty() ? "" : ", ") + c;
  return out;
}

// The codes of the current records of `table` from any of `sources` to any of `targets`, by one plain query.
Codes plain_list(const std::string& table, const Codes& sources, const Codes& targets, const std::string& more = "") {
  const std::string sql = "SELECT code FROM " + table + " WHERE source_crs_auth_name='EPSG' AND source_crs_code IN (" +
                          joined(sources) + ") AND target_crs_auth_name='EPSG' AND target_crs_code IN (" +
                          joined(targets) + ") AND deprecated=0" + more + authority_filter_clause(embedded());
  auto rows = embedded().query(sql);
  EXPECT_TRUE(rows.ok()) << sql;
  return rows.ok() ? sorted(first_column_texts(*rows)) : Codes{};
}

// The geodetic CRSs of the datum of `code`; the code alone for any other CRS.
Codes datum_crss(const std::string& code) {
  auto datum = query_datum_code_of_crs(embedded(), code);
  if (!datum.ok() || !datum->has_value()) return {code};
  auto crss = query_geodetic_crs_codes_of_datum(embedded(), **datum);
  if (!crss.ok() || crss->empty()) return {code};
  if (std::find(crss->begin(), crss->end(), code) == crss->end()) crss->push_back(code);
  return *crss;
}

TEST(OperationEnds, ListsBetweenDatumsHoldWhatAPlainQueryFinds) {
  std::set<std::pair<std::string, std::string>> pairs;
  for (const char* table : kTables) {
    auto rows = embedded().query(std::string("SELECT source_crs_code, target_crs_code FROM ") + table +
                                 " WHERE source_crs_auth_name='EPSG' AND target_crs_auth_name='EPSG' AND deprecated=0");
    ASSERT_TRUE(rows.ok());
    for (const SqlRow& row : *rows) pairs.insert({*column_text(row, 0), *column_text(row, 1)});
  }
  ASSERT_GT(pairs.size(), 1000u);
  std::map<std::string, Codes> twins;
  auto twins_of = [&](const std::string& code) -> const Codes& {
    auto found = twins.find(code);
    return found != twins.end() ? found->second : twins.emplace(code, datum_crss(code)).first->second;
  };
  std::size_t lists = 0, filled = 0;
  for (const auto& [s, t] : pairs) {
    for (bool back : {false, true}) {
      const Codes& sources = twins_of(back ? t : s);
      const Codes& targets = twins_of(back ? s : t);
      const std::string where = joined(sources) + " -> " + joined(targets);
      const Codes expected[] = {plain_list(kTables[0], sources, targets), plain_list(kTables[1], sources, targets),
                                plain_list(kTables[2], sources, targets), plain_list(kTables[3], sources, targets)};
      EXPECT_EQ(codes_of(query_helmert_between(embedded(), sources, targets)), expected[0]) << where;
      EXPECT_EQ(codes_of(query_grid_transformations_between(embedded(), sources, targets)), expected[1]) << where;
      EXPECT_EQ(codes_of(query_other_transformations_between(embedded(), sources, targets)), expected[2]) << where;
      EXPECT_EQ(codes_of(query_concatenated_between(embedded(), sources, targets)), expected[3]) << where;
      auto helmert_codes = query_helmert_codes_between(embedded(), sources, targets);
      EXPECT_EQ(helmert_codes.ok() ? sorted(*helmert_codes) : Codes{"<failed>"}, expected[0]) << where;
      for (const Codes& e : expected) filled += !e.empty();
      lists += 4;
    }
  }
  // Both kinds of answer are met: lists the index lets through and lists it answers as empty.
  EXPECT_GT(filled, pairs.size());
  EXPECT_GT(lists - filled, pairs.size());
}

TEST(OperationEnds, LongitudeRotationsLeaveTheCrssAPlainQueryFinds) {
  auto rows = embedded().query(
      "SELECT DISTINCT source_crs_code FROM other_transformation WHERE source_crs_auth_name='EPSG' "
      "AND deprecated=0");
  ASSERT_TRUE(rows.ok());
  std::size_t rotating = 0;
  for (const std::string& code : first_column_texts(*rows)) {
    const Codes sources = datum_crss(code);
    // The other transformations from these CRSs, of them those of method 9601.
    auto all = embedded().query("SELECT code, method_code FROM other_transformation WHERE source_crs_auth_name="
                                "'EPSG' AND source_crs_code IN (" + joined(sources) + ") AND deprecated=0" +
                                authority_filter_clause(embedded()));
    ASSERT_TRUE(all.ok());
    Codes expected, found;
    for (const SqlRow& row : *all) {
      if (column_text(row, 1) == "9601") expected.push_back(*column_text(row, 0));
    }
    for (const OperationStepRecord& r : query_longitude_rotations_from(embedded(), sources)) found.push_back(r.code);
    EXPECT_EQ(sorted(found), sorted(expected)) << joined(sources);
    rotating += !found.empty();
  }
  EXPECT_GT(rotating, 5u);
}

// A code the index cannot compare as stored (not all digits) leaves the list to be asked for whole.
TEST(OperationEnds, ACodeThatIsNoNumberIsAskedFor) {
  const auto ends = OperationEnds::of(embedded());
  EXPECT_EQ(ends->join(embedded(), OperationEnds::Table::Helmert, {"4277"}, {"4326"}), std::optional<bool>(true));
  EXPECT_EQ(ends->join(embedded(), OperationEnds::Table::Helmert, {"4326"}, {"4277"}), std::optional<bool>(false));
  EXPECT_EQ(ends->join(embedded(), OperationEnds::Table::Helmert, {"4277x"}, {"4326"}), std::nullopt);
  const auto whole = ends->joined(embedded(), OperationEnds::Table::Helmert, {"A1", "4277"}, {"4326"});
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->sources, (Codes{"A1", "4277"}));
}

}  // namespace
}  // namespace meridra::db
