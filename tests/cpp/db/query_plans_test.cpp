// Every statement the library runs against the embedded CRS database reads its rows through an index:
// the statements are gathered from real work (CRSs by code of every kind, areas of use, identification,
// transformers between pairs that reach every kind of operation record, and the look-ups that explain a
// refused code), and the engine's EXPLAIN QUERY PLAN of each may hold no full scan. The only scans allowed
// are the whole lists that the module reads once per process.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crs/identify.hpp"
#include "crs/proj_string_reader.hpp"
#include "db/crs_by_code.hpp"
#include "db/crs_database.hpp"
#include "db/identification_index.hpp"
#include "db/operation_ends.hpp"
#include "db_fixture.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/parser/parser/statement_reader.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

constexpr const char* kListed[] = {
    "SELECT superseded_table_name, superseded_code, replacement_table_name, replacement_code, "
    "replacement_elsewhere FROM supersession WHERE superseded_auth_name='EPSG' AND replacement_auth_name='EPSG'",
    "SELECT superseded_table_name, superseded_code, superseded_generation FROM supersession WHERE "
    "superseded_auth_name='EPSG' AND replacement_auth_name='EPSG'",
    "SELECT auth_name, code, name, longitude, uom_code FROM prime_meridian",
    "SELECT source_auth_name, target_auth_name, allowed_authorities FROM authority_to_authority_preference",
    "SELECT auth_name, code, name, kind FROM unsupported_crs",
    "SELECT key, value FROM metadata",
};

// Statements whose answer is a whole list of the image, read once per process (CrsDatabase::query_list,
// and the lists the identification index and the index of the operations' ends are built from).
const std::set<std::string>& whole_lists() {
  static const std::set<std::string> lists = [] {
    std::set<std::string> out(std::begin(kListed), std::end(kListed));
    for (const std::string& sql : IdentificationIndex::statements()) out.insert(sql);
    if (auto handle = CrsDatabase::open(); handle.ok()) {
      for (const std::string& sql : OperationEnds::statements(**handle)) out.insert(sql);
    }
    return out;
  }();
  return lists;
}

using testing::recording_handle;

// The work whose statements are checked, run through the process-wide door as the module runs it.
std::set<std::string> statements_of_real_work() {
  std::set<std::string> seen;
  // Each call opens a handle of its own, as the module's opener does, and every statement is noted.
  set_database_opener([&]() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
    return std::unique_ptr<crs::DatabaseLookup>(recording_handle(seen));
  });

  // Geographic 2D and 3D, geocentric, projected in metres and feet, on a Paris meridian, Web Mercator,
  // vertical, compound; a deprecated code, an unsupported method, a datum code and an unknown code.
  for (std::uint32_t code : {4326u, 4979u, 4978u, 4277u, 27700u, 32631u, 2154u, 2227u, 27572u, 3857u, 5701u, 7405u,
                             3785u, 22300u, 6326u, 99999u, 5800u, 8901u, 1262u, 4499u}) {
    (void)crs_from_epsg(code);
    (void)area_of_use("EPSG", std::to_string(code));
  }
  // Helmert, grid, concatenated and other transformations, the hub through WGS 84, a vertical target and a
  // compound source.
  const std::pair<std::uint32_t, std::uint32_t> pairs[] = {
      {4267, 4326}, {4326, 4267}, {4230, 4326}, {27700, 4326}, {4326, 32631}, {4326, 5773},
      {4979, 5773}, {7405, 4979}, {4807, 4326}, {2154, 4326},  {4818, 4326},  {4258, 4326},
  };
  for (const auto& [s, t] : pairs) {
    auto source = crs_from_epsg(s), target = crs_from_epsg(t);
    if (!source.ok() || !target.ok()) continue;
    auto database = open_crs_database();
    (void)transformer::build_facade(*source, *target, nullptr, {}, database.ok() ? database->get() : nullptr);
  }
  if (auto database = open_crs_database(); database.ok()) {
    for (const char* text : {"+proj=utm +zone=31 +datum=WGS84 +type=crs",
                             "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 "
                             "+ellps=GRS80 +units=m +type=crs",
                             "+proj=geocent +datum=WGS84 +units=m +type=crs"}) {
      if (auto crs = crs::parse_proj_string(text); crs.ok()) (void)crs::identify_crs(*crs, **database);
    }
  }
  set_database_opener({});
  return seen;
}

std::string plan_of(quorl::Connection& connection, const std::string& sql) {
  quorl::parser::SqlStatementReader reader(sql);
  auto next = reader.next();
  auto* command = std::get_if<std::optional<quorl::parser::ParsedCommand>>(&next);
  if (command == nullptr || !command->has_value()) return "(does not parse)";
  auto plan = connection.explain_query_plan_text(std::move((*command)->statement));
  return plan.ok() ? *plan : "(no plan: " + plan.error().to_string() + ")";
}

TEST(QueryPlans, EveryStatementOfTheLibraryReadsThroughAnIndex) {
  const std::set<std::string> statements = statements_of_real_work();
  ASSERT_GT(statements.size(), 40u);
  auto database = quorl::Database::open_over_image(embedded_crs_database());
  ASSERT_TRUE(database.ok());
  auto connection = (*database)->connect();
  ASSERT_TRUE(connection.ok());
  for (const std::string& sql : statements) {
    const std::string plan = plan_of(**connection, sql);
    EXPECT_EQ(plan.find("(no"), std::string::npos) << sql << "\n" << plan;
    EXPECT_EQ(plan.find("(does"), std::string::npos) << sql;
    if (whole_lists().count(sql)) continue;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << sql << "\n" << plan;
  }
}

}  // namespace
}  // namespace meridra::db
