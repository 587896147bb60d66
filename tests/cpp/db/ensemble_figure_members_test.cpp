// The members of each geodetic datum ensemble on its figure, as the database keeps them for identification,
// against the same worked out from the ensemble's members and each datum's figure at every call (the
// lookup interface's own form, which a lookup without an image of its own uses), and against the dataset's
// records read here.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "crs/database_lookup.hpp"
#include "db/identification_index.hpp"
#include "db_fixture.hpp"

namespace meridra::db::testing {
namespace {

TEST(EnsembleFigureMembers, KeptAnswersAreThoseWorkedOutAtEachCall) {
  CrsDatabase& db = embedded();
  std::set<std::string> ensembles;
  for (const SqlRow& r : embedded_rows("SELECT DISTINCT ensemble_code FROM geodetic_datum_ensemble_member"
                                       " WHERE ensemble_auth_name = 'EPSG'")) {
    ensembles.insert(row_text(r, 0));
  }
  // WGS 84 and ETRS89 at least, each with realizations on its figure.
  ASSERT_TRUE(ensembles.contains("6326"));
  ASSERT_TRUE(ensembles.contains("6258"));
  std::size_t with_members = 0;
  // Asked twice: the second answer is the kept one. A datum that is no ensemble, and a code of nothing.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& code : std::set<std::string>(ensembles)) {
      const std::set<std::string> plain = *db.crs::DatabaseLookup::ensemble_members_of_figure(code);
      EXPECT_EQ(*db.ensemble_members_of_figure(code), plain) << code;
      if (pass == 0 && !plain.empty()) ++with_members;
    }
    EXPECT_TRUE(db.ensemble_members_of_figure("6277")->empty());
    EXPECT_TRUE(db.ensemble_members_of_figure("not a code")->empty());
  }
  EXPECT_GE(with_members, 2u);
  // ETRS89 (on GRS 1980, EPSG:7019, and Greenwich): its members of that ellipsoid and meridian.
  std::set<std::string> on_grs80;
  const std::string members_on_grs80 =
      "SELECT m.member_code FROM geodetic_datum_ensemble_member m JOIN geodetic_datum d ON d.code = m.member_code"
      " WHERE m.ensemble_code = 6258 AND d.ellipsoid_code = 7019 AND d.prime_meridian_code = 8901";
  for (const SqlRow& r : embedded_rows(members_on_grs80)) {
    on_grs80.insert(row_text(r, 0));
  }
  EXPECT_GE(on_grs80.size(), 5u);
  EXPECT_EQ(*db.ensemble_members_of_figure("6258"), on_grs80);
}

// One index filled from several threads at once, each asking for the ensembles in another order: each
// answer is the one worked out at each call.
TEST(EnsembleFigureMembers, AnIndexSharedBetweenThreadsGivesThePlainAnswers) {
  std::vector<std::string> ensembles;
  for (const SqlRow& r : embedded_rows("SELECT DISTINCT ensemble_code FROM geodetic_datum_ensemble_member")) {
    ensembles.push_back(row_text(r, 0));
  }
  ASSERT_FALSE(ensembles.empty());
  std::map<std::string, std::set<std::string>> plain;
  for (const std::string& code : ensembles) {
    plain[code] = *embedded().crs::DatabaseLookup::ensemble_members_of_figure(code);
  }
  IdentificationIndex index;
  const std::vector<int> wrong = misses_in_threads(4, [&](std::size_t t, CrsDatabase& db) {
    int missed = 0;
    for (std::size_t i = 0; i < ensembles.size(); ++i) {
      const std::string& code = ensembles[(i + 5 * t) % ensembles.size()];
      if (*index.ensemble_members_of_figure(db, code) != plain[code]) ++missed;
    }
    return missed;
  });
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace meridra::db::testing
