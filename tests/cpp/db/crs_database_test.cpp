// The process-wide door to the CRS database: "not available" until an opener is installed, then every
// call opens the database afresh, or, for a database that never changes, borrows a handle the process
// keeps.
#include "db/crs_database.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "crs/proj_string_reader.hpp"

namespace meridra::db {
namespace {

// A database that holds one CRS, EPSG 4326.
class OneCrs : public crs::EmptyDatabaseLookup {
 public:
  std::optional<crs::Crs> crs_by_code(const std::string& code) override {
    if (code != "4326") return std::nullopt;
    return crs::parse_proj_string("+proj=longlat +datum=WGS84 +type=crs").value();
  }
};

TEST(CrsDatabase, NotAvailableWithoutAnOpener) {
  set_database_opener({});
  auto open = open_crs_database();
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().kind(), engine::OpErrorKind::Other);
  ASSERT_FALSE(crs_from_epsg(4326).ok());
  EXPECT_EQ(crs_from_epsg(4326).error().kind(), engine::OpErrorKind::Other);
  ASSERT_FALSE(area_of_use("EPSG", "4326").ok());
  EXPECT_EQ(area_of_use("EPSG", "4326").error().kind(), engine::OpErrorKind::Other);
}

TEST(CrsDatabase, EachCallOpensTheInstalledDatabase) {
  int opened = 0;
  set_database_opener([&]() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
    ++opened;
    return std::unique_ptr<crs::DatabaseLookup>(std::make_unique<OneCrs>());
  });
  auto wgs84 = crs_from_epsg(4326);
  auto missing = crs_from_epsg(4258);
  set_database_opener({});
  ASSERT_TRUE(wgs84.ok());
  EXPECT_EQ(wgs84->kind(), crs::CrsKind::Geographic);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), engine::OpErrorKind::FileNotFoundOrInvalid);
  EXPECT_EQ(opened, 2);
}

// A database whose handles say when two threads use one at once, counting the handles opened.
class Watched : public OneCrs {
 public:
  Watched(std::atomic<int>& in_use_at_once, int installation)
      : in_use_at_once_(in_use_at_once), installation_(installation) {}
  std::optional<crs::Crs> crs_by_code(const std::string& code) override {
    if (busy_.exchange(true)) ++in_use_at_once_;
    std::this_thread::yield();
    busy_.store(false);
    return OneCrs::crs_by_code(code);
  }
  int installation() const { return installation_; }

 private:
  std::atomic<int>& in_use_at_once_;
  std::atomic<bool> busy_{false};
  int installation_;
};

struct WatchedOpener {
  std::atomic<int> opened{0};
  std::atomic<int> in_use_at_once{0};
  void install(int installation, DatabaseContents contents) {
    set_database_opener(
        [this, installation]() -> engine::OpResult<std::unique_ptr<crs::DatabaseLookup>> {
          ++opened;
          return std::unique_ptr<crs::DatabaseLookup>(std::make_unique<Watched>(in_use_at_once, installation));
        },
        contents);
  }
};

int installation_of(const LentDatabase& lent) { return dynamic_cast<const Watched&>(*lent).installation(); }

// A database that never changes lends the handles it keeps, one caller at a time: one open serves call after
// call, a second caller at the same moment gets a handle of its own, and once another database is installed
// no handle of the one before serves a call.
TEST(CrsDatabase, AConstantDatabaseLendsKeptHandlesToOneCallerAtATime) {
  WatchedOpener watched;
  watched.install(1, DatabaseContents::Constant);
  for (int i = 0; i < 5; ++i) {
    auto lent = lend_crs_database();
    ASSERT_TRUE(lent.ok());
    EXPECT_TRUE((**lent).crs_by_code("4326").has_value());
  }
  EXPECT_EQ(watched.opened, 1);
  {
    auto first = lend_crs_database();
    auto second = lend_crs_database();
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first->get(), second->get());
    EXPECT_EQ(watched.opened, 2);
  }
  auto held = lend_crs_database();
  ASSERT_TRUE(held.ok());
  watched.install(2, DatabaseContents::Constant);
  EXPECT_EQ(installation_of(*held), 1);  // a call under way keeps what it holds
  {
    auto lent = lend_crs_database();
    ASSERT_TRUE(lent.ok());
    EXPECT_EQ(installation_of(*lent), 2);
  }
  { LentDatabase back = std::move(held).value(); }  // given back after the change: not kept
  for (int i = 0; i < 3; ++i) {
    auto lent = lend_crs_database();
    ASSERT_TRUE(lent.ok());
    EXPECT_EQ(installation_of(*lent), 2);
  }
  EXPECT_EQ(watched.opened, 3);
  set_database_opener({});
  EXPECT_FALSE(lend_crs_database().ok());
}

// A database that may change is opened for every call, lent or not.
TEST(CrsDatabase, ADatabaseThatMayChangeIsOpenedForEveryLoan) {
  WatchedOpener watched;
  watched.install(1, DatabaseContents::MayChange);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lend_crs_database().ok());
  EXPECT_EQ(watched.opened, 3);
  set_database_opener({});
}

// to_epsg's road (the check of a stamped code, the identification by definition) borrows the kept handles
// as `==` and the transformers do: one open serves call after call.
TEST(CrsDatabase, StampsAndIdentificationBorrowTheKeptHandles) {
  WatchedOpener watched;
  watched.install(1, DatabaseContents::Constant);
  const crs::Crs stamped = crs::parse_proj_string("+proj=longlat +datum=WGS84 +type=crs")
                               .value()
                               .with_identifier(crs::Identifier{"EPSG", "4326"});
  const crs::Crs unstamped = crs::parse_proj_string("+proj=longlat +ellps=intl +type=crs").value();
  for (int i = 0; i < 5; ++i) {
    const engine::OpResult<bool> holds = stamp_holds(stamped);
    ASSERT_TRUE(holds.ok());
    EXPECT_TRUE(*holds);
    const engine::OpResult<std::vector<crs::IdentifyCandidate>> found = identify_crs(unstamped);
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(found->empty());
  }
  EXPECT_EQ(watched.opened, 1);
  set_database_opener({});
  EXPECT_FALSE(stamp_holds(stamped).ok());
  EXPECT_FALSE(identify_crs(unstamped).ok());
}

TEST(CrsDatabase, ThreadsNeverShareALentHandle) {
  WatchedOpener watched;
  watched.install(1, DatabaseContents::Constant);
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        auto lent = lend_crs_database();
        if (!lent.ok() || !(**lent).crs_by_code("4326").has_value()) ++failed;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  set_database_opener({});
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(watched.in_use_at_once, 0);
  // No more handles than threads at once: every one given back is kept.
  EXPECT_LE(watched.opened, 8);
}

}  // namespace
}  // namespace meridra::db
