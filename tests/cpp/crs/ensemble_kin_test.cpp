// An ensemble and its members are kin only on one figure: a stamp on the ensemble counts for a CRS on a member
// of the ensemble's ellipsoid, never for one on a member of another figure, nor for a member's sibling.
#include "crs/ensemble_kin.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crs/identification_match.hpp"
#include "crs/named_datums.hpp"

namespace meridra::crs {
namespace {

GeodeticDatum datum_on(double a, double rf) {
  GeodeticDatum d;
  d.ellipsoid = engine::Ellipsoid::from_a_rf(a, rf).value();
  d.prime_meridian = PrimeMeridian::greenwich();
  d.name = "A datum";
  return d;
}

// An ensemble "10" of the GRS 1980 figure listing "11" (GRS 1980) and "12" (International 1924).
class Ensembles : public EmptyDatabaseLookup {
 public:
  std::vector<std::string> ensemble_members(const std::string& code) override {
    if (code == "10") return {"11", "12"};
    return {};
  }
  std::optional<FigureKey> geodetic_datum_figure(const std::string& code) override {
    auto found = figures.find(code);
    if (found == figures.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, FigureKey> figures = {{"10", figure_key(datum_on(6378137, 298.257222101))},
                                              {"11", figure_key(datum_on(6378137, 298.257222101))},
                                              {"12", figure_key(datum_on(6378388, 297))}};
};

TEST(EnsembleKin, OnlyAnEnsembleAndItsMembersOfItsFigure) {
  Ensembles lookup;
  EXPECT_TRUE(ensemble_kin("10", "11", lookup));
  EXPECT_TRUE(ensemble_kin("11", "10", lookup));
  EXPECT_FALSE(ensemble_kin("10", "12", lookup));
  EXPECT_FALSE(ensemble_kin("12", "10", lookup));
  EXPECT_FALSE(ensemble_kin("10", "10", lookup));
  EXPECT_FALSE(ensemble_kin("11", "12", lookup));
  EXPECT_FALSE(ensemble_kin("11", "99", lookup));
  EXPECT_EQ(members_of_figure("10", lookup), (std::set<std::string>{"11"}));
  EXPECT_EQ(members_of_figure("11", lookup), (std::set<std::string>{}));
}

TEST(EnsembleKin, AStampCountsForKinOfTheDatumItsIdentifierNames) {
  Ensembles lookup;
  GeodeticDatum on_ensemble = datum_on(6378137, 298.257222101);
  on_ensemble.identifier = Identifier{"EPSG", "10"};
  EXPECT_TRUE(stamped_datum_agrees(on_ensemble, std::string("11"), lookup));
  EXPECT_FALSE(stamped_datum_agrees(on_ensemble, std::string("12"), lookup));
  EXPECT_FALSE(stamped_datum_agrees(on_ensemble, std::string("13"), lookup));
  // A member's identifier stamped with a code on the ensemble.
  GeodeticDatum on_member = datum_on(6378137, 298.257222101);
  on_member.identifier = Identifier{"EPSG", "11"};
  EXPECT_TRUE(stamped_datum_agrees(on_member, std::string("10"), lookup));
  // An identifier of a datum of another figure than the text's names none: the text's name decides.
  GeodeticDatum elsewhere = datum_on(6378137, 298.257222101);
  elsewhere.identifier = Identifier{"EPSG", "12"};
  EXPECT_EQ(identified_datum_code(elsewhere, lookup), std::nullopt);
  EXPECT_EQ(identified_datum_code(on_member, lookup), std::optional<std::string>("11"));
}

}  // namespace
}  // namespace meridra::crs
