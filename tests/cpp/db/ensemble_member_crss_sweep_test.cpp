// Programs wrote the projected CRSs of a datum ensemble's national realizations on the ensemble itself for
// years (ETRS89 / Austria Lambert, EPSG:3416, on ETRS89, AUTHORITY["EPSG","6258"]), before the dataset moved
// them onto the realizations, which the ensemble lists as members. Such a text keeps its code: its stamp on
// the ensemble counts for the CRS on the member, and its ESRI .prj, which states no code, is that CRS where
// no other fits. Every current projected CRS of the dataset on a member of an ensemble of the member's
// figure, written on that ensemble as programs wrote it, is its code for identification and `==`, and
// places points as its code does.
//
// Also every current geographic 2D CRS, its WKT1 without its code and with a datum name no dataset datum
// has but the datum's EPSG identifier: the identifier names the datum, so the text is `==` its code.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "code_against_text.hpp"
#include "crs/datum_identity.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "esri_prj.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::by_code;
using testing::code_found;
using testing::embedded;
using testing::Faults;
using testing::read_as_python;

// Where the element that starts at `at` ("KEYWORD[") ends: past its closing bracket.
std::size_t element_end(const std::string& text, std::size_t at) {
  std::size_t end = text.find('[', at) + 1;
  for (int depth = 1; end < text.size() && depth > 0; ++end) depth += text[end] == '[' ? 1 : text[end] == ']' ? -1 : 0;
  return end;
}

// The first element of the keyword in the text (with a separator before it: not the end of a longer one).
std::optional<std::pair<std::size_t, std::size_t>> element(const std::string& text, const std::string& keyword) {
  for (std::size_t at = text.find(keyword + "["); at != std::string::npos; at = text.find(keyword + "[", at + 1)) {
    if (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == ',') {
      return std::pair{at, element_end(text, at)};
    }
  }
  return std::nullopt;
}

// The WKT1 text with its datum's name `name` and, where `code` is given, its identifier AUTHORITY["EPSG",code]
// (in place of the identifier it has, or added), else none.
std::string with_datum(std::string text, const std::string& name, const std::optional<std::string>& code) {
  const auto datum = element(text, "DATUM");
  if (!datum.has_value()) return text;
  std::string node = text.substr(datum->first, datum->second - datum->first);
  const std::size_t name_end = node.find("\",");
  node = "DATUM[\"" + name + node.substr(name_end);
  // The datum's own identifier is its last child, after the SPHEROID and TOWGS84 that hold none.
  const std::size_t spheroid_end = element_end(node, node.find("SPHEROID["));
  if (const std::size_t own = node.find("AUTHORITY[", spheroid_end); own != std::string::npos) {
    node.erase(node.rfind(',', own), element_end(node, own) - node.rfind(',', own));
  }
  if (code.has_value()) node.insert(node.size() - 1, ",AUTHORITY[\"EPSG\",\"" + *code + "\"]");
  return text.replace(datum->first, datum->second - datum->first, node);
}

// The text with its GEOGCS element replaced by `geogcs`.
std::string with_geogcs(std::string text, const std::string& geogcs) {
  const auto base = element(text, "GEOGCS");
  if (!base.has_value()) return text;
  return text.replace(base->first, base->second - base->first, geogcs);
}

// The text without its last AUTHORITY (a WKT1 CRS's own).
std::string without_own_authority(std::string text) {
  const std::size_t at = text.rfind("AUTHORITY[");
  if (at == std::string::npos) return text;
  const std::size_t start = text.rfind(',', at);
  return text.erase(start, element_end(text, at) - start);
}

// The middle of the CRS's area of use, where its operations hold.
std::pair<double, double> middle_of(const crs::Crs& crs) {
  const std::optional<crs::Usage>* usage = crs.usage();
  if (usage == nullptr || !usage->has_value()) return {0, 0};
  const crs::GeoBox box = crs::box_of(**usage);
  const double east = box.east < box.west ? box.east + 360 : box.east;
  double lon = (box.west + east) / 2;
  lon -= 360 * std::round(lon / 360);
  return {lon, (box.south + box.north) / 2};
}

struct Checked {
  Faults faults;
  std::map<std::string, std::size_t> forms;

  // The text is one of the codes `wants` for identification (none for a guess), is `==` the code's CRS
  // where `equal`, and places points as the code does from WGS 84 at the middle of its area.
  void check(const std::string& form, const std::string& code, const crs::Crs& coded, const std::string& text,
             const std::set<std::string>& wants, bool equal) {
    ++forms[form];
    const std::optional<crs::Crs> read = read_as_python(text);
    if (!read.has_value()) return faults.add(form + ": not read", code);
    const std::string found = code_found(*read);
    if (!wants.contains(found)) faults.add(form + ": identified as another code", code, found.empty() ? "none" : found);
    if (crs::equal_on_same_datums(*read, coded, embedded()) != equal) {
      faults.add(form + (equal ? ": != its code" : ": == its code where it is another"), code);
    }
    const crs::Crs wgs84 = by_code("4326");
    const std::optional<transformer::Facade> truth = testing::facade(wgs84, coded);
    if (!truth.has_value()) return;
    const auto [lon, lat] = middle_of(coded);
    testing::compare(form, code, *truth, testing::facade(wgs84, *read), wgs84, coded, lon, lat, 0.0, faults);
  }
};

// A current projected CRS of the dataset on an ensemble or a member of it.
struct OnEnsemble {
  std::string code, datum;
  crs::Crs crs;
};

TEST(EnsembleMemberCrss, ProjectedCrssWrittenOnTheirEnsembleKeepTheirCodes) {
  // The ensemble of each projected CRS's datum, with the ensemble's own geographic 2D CRS of lowest code,
  // where the ensemble and the member have one ellipsoid and prime meridian.
  const std::string sql =
      "SELECT p.code, e.code, e.name, (SELECT MIN(CAST(c.code AS INTEGER)) FROM geodetic_crs c WHERE "
      "c.datum_code = e.code AND c.type = 'geographic 2D' AND c.deprecated = 0), d.code "
      "FROM projected_crs p JOIN geodetic_crs g ON g.code = p.geodetic_crs_code JOIN geodetic_datum d ON "
      "d.code = g.datum_code JOIN geodetic_datum_ensemble_member m ON m.member_code = d.code "
      "JOIN geodetic_datum e ON e.code = m.ensemble_code "
      "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND e.ellipsoid_code = d.ellipsoid_code AND "
      "e.prime_meridian_code = d.prime_meridian_code ORDER BY CAST(p.code AS INTEGER)";
  const SqlRows rows = testing::embedded_rows(sql);
  // Every current projected CRS on those ensembles and their members: the CRSs a text of the same
  // definition on the ensemble may be.
  std::vector<OnEnsemble> all;
  for (const SqlRow& r : testing::embedded_rows(
           "SELECT p.code, g.datum_code FROM projected_crs p JOIN geodetic_crs g ON g.code = p.geodetic_crs_code "
           "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND (g.datum_code IN (SELECT ensemble_code FROM "
           "geodetic_datum_ensemble_member) OR g.datum_code IN (SELECT member_code FROM "
           "geodetic_datum_ensemble_member))")) {
    auto built = crs_record_by_code(embedded(), "EPSG", testing::row_text(r, 0));
    if (built.ok()) all.push_back(OnEnsemble{testing::row_text(r, 0), testing::row_text(r, 1), *built});
  }
  Checked checked;
  std::size_t crss = 0, alone = 0, ensembles_own = 0, several = 0;
  for (const SqlRow& row : rows) {
    const std::string code = testing::row_text(row, 0), ensemble = testing::row_text(row, 1);
    const std::string ensemble_geographic = testing::row_text(row, 3), member = testing::row_text(row, 4);
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    ASSERT_TRUE(found.ok()) << code;
    const crs::Crs& coded = *found;
    auto wkt1 = crs::write_wkt(coded, 2);
    if (!wkt1.ok() || ensemble_geographic.empty()) continue;
    ++crss;
    // GDAL's WKT1 of the CRS on the ensemble: the base is the ensemble's geographic CRS, stamped, with the
    // ensemble's identifier on its datum.
    auto geogcs = crs::write_wkt(by_code(ensemble_geographic), 2);
    ASSERT_TRUE(geogcs.ok()) << ensemble_geographic;
    const std::string datum_name = testing::row_text(row, 2);
    const std::string on_ensemble = with_geogcs(*wkt1, with_datum(*geogcs, datum_name, ensemble));
    checked.check("WKT1 on the ensemble", code, coded, on_ensemble, {code}, true);
    // A .prj that names the ensemble's datum without identifiers and stamps the CRS alone.
    const std::string own = ",AUTHORITY[\"EPSG\",\"" + code + "\"]]";
    std::string named_only = testing::without_identifiers(on_ensemble);
    named_only.replace(named_only.size() - 1, 1, own);
    checked.check("WKT1 naming the ensemble, CRS stamped", code, coded, named_only, {code}, true);
    // ESRI's .prj of it, which states no code: the CRS where the dataset's CRSs of its definition on the
    // ensemble and its members are all on its member; the ensemble's own CRS where there is one; else a
    // guess among the members, which is no code.
    const std::optional<crs::Crs> read = read_as_python(on_ensemble);
    const std::optional<std::string> prj = read.has_value() ? testing::esri_prj(*read) : std::nullopt;
    if (!prj.has_value()) continue;
    std::set<std::string> peer_datums, on_own_datum;
    std::string on_ensemble_itself;
    for (const OnEnsemble& other : all) {
      if (!crs::same_definitions(other.crs, coded)) continue;
      peer_datums.insert(other.datum);
      // The dataset states some CRSs twice on one datum (Italy's zones 6875 and 7794): either is the text.
      if (other.datum == member) on_own_datum.insert(other.code);
      if (other.datum == ensemble && (on_ensemble_itself.empty() || other.code < on_ensemble_itself)) {
        on_ensemble_itself = other.code;
      }
    }
    if (peer_datums == std::set<std::string>{member}) {
      ++alone;
      checked.check("ESRI .prj on the ensemble", code, coded, *prj, on_own_datum, true);
    } else if (!on_ensemble_itself.empty()) {
      ++ensembles_own;
      // Identification finds one of the ensemble's CRSs of the definition; any of them is a CRS on the
      // ensemble.
      const std::optional<crs::Crs> esri = read_as_python(*prj);
      const std::string found_code = esri.has_value() ? code_found(*esri) : "";
      const std::optional<std::string> found_datum = embedded().datum_code(found_code);
      if (found_datum != ensemble) checked.faults.add("ESRI .prj: not the ensemble's own CRS", code, found_code);
      if (esri.has_value() && crs::equal_on_same_datums(*esri, coded, embedded())) {
        checked.faults.add("ESRI .prj: == a member's CRS where the ensemble has its own", code);
      }
    } else {
      ++several;
      checked.check("ESRI .prj on the ensemble, several members fit", code, coded, *prj, {""}, false);
    }
  }
  std::cout << crss << " projected CRSs on ensemble members; " << alone << " alone of their definition, "
            << ensembles_own << " of the definition of an ensemble's own CRS, " << several
            << " of one several members share; ";
  for (const auto& [form, n] : checked.forms) std::cout << n << " in " << form << "; ";
  std::cout << "\n";
  EXPECT_GT(crss, 150u);
  EXPECT_GT(alone, 20u);
  EXPECT_GT(several, 5u);
  checked.faults.report();
}

TEST(EnsembleMemberCrss, GeographicCrssWithTheirDatumsIdentifierAreTheirCodes) {
  Checked checked;
  for (const std::string& code : testing::codes_of(
           "SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 AND type = 'geographic 2D' "
           "ORDER BY CAST(code AS INTEGER)")) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;
    const crs::Crs& coded = *found;
    const std::optional<std::string> datum = embedded().datum_code(code);
    auto wkt1 = crs::write_wkt(coded, 2);
    if (!wkt1.ok() || !datum.has_value()) continue;
    const std::string text = with_datum(without_own_authority(*wkt1), "My datum", datum);
    const std::optional<crs::Crs> read = read_as_python(text);
    ++checked.forms["geographic 2D"];
    if (!read.has_value()) {
      checked.faults.add("not read", code);
    } else if (!crs::equal_on_same_datums(*read, coded, embedded())) {
      checked.faults.add("!= its code", code);
    }
  }
  std::cout << checked.forms["geographic 2D"] << " geographic 2D CRSs\n";
  EXPECT_GT(checked.forms["geographic 2D"], 600u);
  checked.faults.report();
}

}  // namespace
}  // namespace meridra::db
