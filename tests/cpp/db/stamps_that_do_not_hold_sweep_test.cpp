// A stamp that does not hold is no stamp, whatever route reads it. Every current geographic 2D and 3D,
// geocentric and projected CRS of the dataset, written as WKT2 with its identifiers and changed in what its
// code computes by (another figure, its prime meridian half a degree east, its semi-major axis half a metre
// longer), is what the same text without identifiers is: its stamp does not hold, to_epsg gives the same,
// the two are `==`, the operation search gives them the same codes and area, and a transformer from and to
// WGS 84 places the middle of the code's area alike, both ways. DHDN's 4314 written on International 1924
// with its stamp had no code for to_epsg and was != 4314, yet was transformed with DHDN's records, 306 m
// from the same text without its ID at the middle of its area; 4600's and 5132's stated meridians were
// dropped altogether (52.7 and 46.7 km).
//
// A compound CRS whose horizontal part states another geodetic datum of the same figure than the code's is
// not the compound CRS's code either: every current compound CRS, its horizontal datum swapped for another
// one's, written as WKT2 and WKT1 with and without identifiers, is not its code (to_epsg, the stamp, `==`,
// the search's codes), and is transformed as the same text under a name no CRS has, which nothing can take
// for the code.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "area_middle.hpp"
#include "code_against_text.hpp"
#include "common/numbers.hpp"
#include "crs/ensemble_kin.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/geodetic_datums.hpp"
#include "crs/identification_match.hpp"
#include "crs/identify.hpp"
#include "crs/named_datums.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "dataset_heights.hpp"
#include "db_fixture.hpp"
#include "module_answers.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::by_code;
using testing::codes_of;
using testing::compare;
using testing::embedded;
using testing::equal;
using testing::facade;
using testing::Faults;
using testing::middle_of;
using testing::read_as_python;
using testing::to_epsg;

enum class Change { Figure, Meridian, SemiMajor };
const char* change_name(Change c) {
  return c == Change::Figure ? "another figure" : c == Change::Meridian ? "its meridian 0.5 E" : "a + 0.5 m";
}

double number_of(const std::string& text) { return common::parse_double(text).value_or(NAN); }

// The WKT2 text with its (one) figure or prime meridian changed; none where the text states neither as
// written here.
std::optional<std::string> changed(const std::string& text, Change change) {
  std::smatch m;
  if (change == Change::Meridian) {
    static const std::regex primem(R"re(PRIMEM\["[^"]*",([^,\]]+))re");
    if (!std::regex_search(text, m, primem)) return std::nullopt;
    const std::string moved = common::format_shortest(number_of(m[1].str()) + 0.5);
    return m.prefix().str() + "PRIMEM[\"Half a degree east\"," + moved + m.suffix().str();
  }
  static const std::regex ellipsoid(R"re(ELLIPSOID\["[^"]*",([^,\]]+),([^,\]]+))re");
  if (!std::regex_search(text, m, ellipsoid)) return std::nullopt;
  const double a = number_of(m[1].str());
  std::string figure;
  if (change == Change::SemiMajor) {
    figure = "ELLIPSOID[\"Half a metre larger\"," + common::format_shortest(a + 0.5) + "," + m[2].str();
  } else if (std::fabs(a - 6378388) < 1) {
    figure = "ELLIPSOID[\"Bessel 1841\",6377397.155,299.1528128";
  } else {
    figure = "ELLIPSOID[\"International 1924\",6378388,297";
  }
  return m.prefix().str() + figure + m.suffix().str();
}

std::string id_text(const std::optional<crs::Identifier>& id) { return id ? id->authority + ":" + id->code : "-"; }

// The codes and area the operation search takes a CRS by (with_database_codes): its own and its base's
// identifiers and its area of use.
std::string searched_as(const crs::Crs& crs) {
  const std::optional<crs::Crs> given = crs::with_database_codes(crs, embedded());
  const crs::Crs& c = given.has_value() ? *given : crs;
  const crs::ProjectedCrs* projected = c.as_projected();
  const std::optional<crs::Usage>* usage = c.usage();
  std::string out = id_text(c.identifier()) + " " + id_text(projected ? projected->base.identifier : std::nullopt);
  if (const crs::CompoundCrs* compound = c.as_compound()) {
    for (const crs::Crs& part : compound->components) out += " " + id_text(part.identifier());
  }
  return out + (usage != nullptr && usage->has_value() ? " " + (*usage)->area.value_or("?") : " no area");
}

// The point at (lon, lat) of WGS 84, from WGS 84 into `text` and back, and from `text` (that point as
// `twin` places it) to WGS 84 and back: `text` as `twin` places them. Whether they were compared: not where
// no transformer reaches the twin (a height no record of the dataset joins to WGS 84), nor the text then.
bool compare_both_ways(const std::string& what, const crs::Crs& wgs84, const crs::Crs& text, const crs::Crs& twin,
                       double lon, double lat, Faults& faults) {
  const std::optional<transformer::Facade> into_twin = facade(wgs84, twin);
  if (!into_twin.has_value()) {
    if (facade(wgs84, text).has_value()) faults.add("a transformer from WGS 84 to the text alone", what);
    return false;
  }
  compare("from WGS 84", what, *into_twin, facade(wgs84, text), wgs84, text, lon, lat, 0, faults);
  const testing::PointResult at = into_twin->transform_3d(lon, lat, 0);
  const std::optional<transformer::Facade> from_twin = facade(twin, wgs84);
  if (at.ok() && from_twin.has_value()) {
    compare("to WGS 84", what, *from_twin, facade(text, wgs84), text, wgs84, at->x, at->y, at->z, faults);
  }
  return true;
}

TEST(StampsThatDoNotHold, AChangedCodedTextIsItsTwinWithoutIdentifiers) {
  const std::vector<std::string> swept = testing::current_geodetic_and_projected_codes();
  const crs::Crs wgs84 = by_code("4326"), wgs84_3d = by_code("4979");
  Faults faults;
  std::map<std::string, std::size_t> texts;
  std::size_t transformed = 0;
  for (const std::string& c : swept) {
    auto found = crs_record_by_code(embedded(), "EPSG", c);
    if (!found.ok()) continue;  // refused by design (README)
    const crs::Crs& code = *found;
    const bool is_projected = code.kind() == crs::CrsKind::Projected;
    const bool three_d = !is_projected && (code.kind() == crs::CrsKind::Geocentric || code.axis_count() == 3);
    const std::optional<std::pair<double, double>> middle = middle_of(code);
    const auto wkt = crs::write_wkt(code, 0);
    if (!middle.has_value() || !wkt.ok()) continue;
    for (const Change change : {Change::Figure, Change::Meridian, Change::SemiMajor}) {
      const std::string what = c + " (" + change_name(change) + ")";
      const std::optional<std::string> text = changed(*wkt, change);
      if (!text.has_value()) {
        faults.add("not changed", what);
        continue;
      }
      const std::optional<crs::Crs> stamped = read_as_python(*text);
      const std::optional<crs::Crs> twin = read_as_python(testing::without_identifiers(*text));
      if (!stamped.has_value() || !twin.has_value()) {
        faults.add("not read", what);
        continue;
      }
      ++texts[is_projected ? "projected" : three_d ? "geographic 3D and geocentric" : "geographic 2D"];
      if (!stamped->identifier().has_value()) faults.add("read without its stamp", what);
      if (crs::stamp_holds(*stamped, embedded())) faults.add("the stamp holds", what);
      if (const std::optional<std::string> a = to_epsg(*stamped), b = to_epsg(*twin); a != b) {
        faults.add("to_epsg differs", what, a.value_or("none") + " | " + b.value_or("none"));
      }
      if (!equal(*stamped, *twin)) faults.add("!= its twin", what);
      if (equal(*stamped, code)) faults.add("== the code", what);
      if (const std::string a = searched_as(*stamped), b = searched_as(*twin); a != b) {
        faults.add("searched as other codes", what, a + " | " + b);
      }
      if (compare_both_ways(what, three_d ? wgs84_3d : wgs84, *stamped, *twin, middle->first, middle->second,
                            faults)) {
        ++transformed;
      }
    }
  }
  for (const auto& [kind, count] : texts) std::cout << count << " " << kind << " texts\n";
  std::cout << transformed << " of them transformed\n";
  EXPECT_GT(texts["geographic 2D"], 1500u);
  EXPECT_GT(texts["geographic 3D and geocentric"], 1000u);
  EXPECT_GT(texts["projected"], 15000u);
  faults.report();
}

// A geographic 2D CRS of the dataset, by its figure and prime meridian (to a micrometre).
struct OnFigure {
  std::string code;
  std::string datum;
  crs::GeodeticDatum stated;
};
using FigureGroups = std::map<std::tuple<long long, long long, long long>, std::vector<OnFigure>>;

std::tuple<long long, long long, long long> figure_of(const crs::GeodeticDatum& datum) {
  const crs::FigureKey f = crs::figure_key(datum);
  return {std::llround(f.a * 1e6), std::llround(f.es * 1e15), std::llround(f.prime_meridian * 1e9)};
}

FigureGroups geographic_by_figure() {
  FigureGroups out;
  for (const std::string& code : codes_of("SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 "
                                          "AND type = 'geographic 2D' ORDER BY code")) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    const std::optional<std::string> datum = embedded().datum_code(code);
    if (!found.ok() || !datum.has_value() || found->as_geodetic() == nullptr) continue;
    const crs::GeodeticDatum& stated = found->as_geodetic()->datum;
    out[figure_of(stated)].push_back({code, *datum, stated});
  }
  return out;
}

// A datum of the group that a text naming it states, and that is neither `own` nor its ensemble kin: the
// `turn`-th such one, going round the group, so that the compounds of one figure take various datums.
const OnFigure* other_datum(const std::vector<OnFigure>& group, const std::string& own, std::size_t turn) {
  std::vector<const OnFigure*> others;
  for (const OnFigure& g : group) {
    if (g.datum == own || crs::ensemble_kin(own, g.datum, embedded())) continue;
    const std::vector<std::string> stated = crs::datums_stated(g.stated, embedded());
    if (stated.size() == 1 && stated.front() == g.datum) others.push_back(&g);
  }
  return others.empty() ? nullptr : others[turn % others.size()];
}

// The WKT with the name of its root (the compound CRS's) changed to one no CRS of the dataset has.
std::string renamed(const std::string& text) {
  const std::size_t open = text.find('"');
  const std::size_t close = text.find('"', open + 1);
  return text.substr(0, open + 1) + "A compound CRS of no code" + text.substr(close);
}

using CompoundsOnOtherDatums = testing::DatasetHeightGrids;

TEST_F(CompoundsOnOtherDatums, ACompoundOnAnotherHorizontalDatumIsNotItsCode) {
  ASSERT_GT(write_grids(), 100u);
  const FigureGroups by_figure = geographic_by_figure();
  const crs::Crs wgs84 = by_code("4979");
  Faults faults;
  std::size_t compounds = 0, texts = 0, transformed = 0, without_other = 0;
  for (const std::string& code :
       codes_of("SELECT code FROM compound_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code")) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok() || found->as_compound() == nullptr) continue;
    const crs::Crs& compound = *found;
    const crs::Crs& horizontal = compound.as_compound()->components.front();
    const crs::GeodeticCrs* base = horizontal.geodetic_base();
    const std::optional<std::string> own = crs::epsg_code_of(horizontal.identifier());
    const std::optional<std::string> own_datum = own.has_value() ? embedded().datum_code(*own) : std::nullopt;
    const std::optional<std::pair<double, double>> middle = middle_of(compound);
    if (base == nullptr || !own_datum.has_value() || !middle.has_value()) continue;
    const auto group = by_figure.find(figure_of(base->datum));
    const OnFigure* other =
        group == by_figure.end() ? nullptr : other_datum(group->second, *own_datum, compounds + without_other);
    if (other == nullptr) {
      ++without_other;
      continue;
    }
    ++compounds;
    crs::Crs swapped = compound;
    crs::for_each_geodetic_datum(swapped, [&](crs::GeodeticDatum& d) { d = other->stated; });
    for (const int version : {0, 2}) {
      const auto wkt = crs::write_wkt(swapped, version);
      if (!wkt.ok()) {
        faults.add("not written", code);
        continue;
      }
      for (const bool ids : {true, false}) {
        const std::string what = code + " on " + other->datum + (version == 0 ? " WKT2" : " WKT1") +
                                 (ids ? " with identifiers" : " without identifiers");
        const std::string text = ids ? *wkt : testing::without_identifiers(*wkt);
        const std::optional<crs::Crs> read = read_as_python(text);
        if (!read.has_value()) {
          faults.add("not read", what);
          continue;
        }
        ++texts;
        if (crs::stamp_holds(*read, embedded())) faults.add("the stamp holds", what);
        const std::optional<std::string> given = to_epsg(*read);
        if (given == code) faults.add("to_epsg gives the code", what);
        if (given.has_value() && given != code && !equal(*read, by_code(*given))) {
          faults.add("!= the code to_epsg gives", what, *given);
        }
        if (equal(*read, compound)) faults.add("== the code", what);
        const std::string searched = searched_as(*read);
        if (searched.find("EPSG:" + code + " ") != std::string::npos ||
            searched.find("EPSG:" + *own) != std::string::npos) {
          faults.add("searched as the code", what, searched);
        }
        if (version != 0) continue;
        // Transformed as the same text under a name no CRS has.
        const std::optional<crs::Crs> twin = read_as_python(renamed(testing::without_identifiers(*wkt)));
        if (!twin.has_value()) {
          faults.add("the twin not read", what);
          continue;
        }
        if (compare_both_ways(what, wgs84, *read, *twin, middle->first, middle->second, faults)) ++transformed;
      }
    }
  }
  std::cout << compounds << " compound CRSs on another horizontal datum (" << without_other
            << " of a figure no other datum has), " << texts << " texts, " << transformed << " transformed\n";
  EXPECT_GT(compounds, 400u);
  EXPECT_EQ(texts, 4 * compounds);
  faults.report();
}

}  // namespace
}  // namespace meridra::db
