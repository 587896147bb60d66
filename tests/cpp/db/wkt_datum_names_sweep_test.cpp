// Every current geodetic CRS of the dataset, and the first projected CRS on each, is written in WKT2 and
// WKT1 under its datum's and prime meridian's own names, as the dataset gives them: a realization of WGS 84
// ("World Geodetic System 1984 (G1762)") was written as "World Geodetic System 1984" and read back without
// its ID as the ensemble, which other operations join to other datums (24 CRSs), and a meridian by its
// engine keyword ("paris") or by a number (Madrid, Paris RGS). Read back without identifiers each text is
// equal to its code (`==`) and found as a CRS on the code's datum, as its code where one CRS of the dataset
// has its definition.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "code_against_text.hpp"
#include "crs/datum_identity.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

struct DatasetNames {
  std::string datum;
  std::string meridian;
};

// The dataset's names of the datum (or ensemble) and prime meridian of each geodetic CRS.
std::map<std::string, DatasetNames> names_by_code() {
  std::map<std::string, DatasetNames> out;
  for (const SqlRow& row : testing::embedded_rows(
           "SELECT c.code, d.name, p.name FROM geodetic_crs c JOIN geodetic_datum d ON d.code = c.datum_code "
           "JOIN prime_meridian p ON p.code = d.prime_meridian_code WHERE c.auth_name = 'EPSG' AND "
           "c.deprecated = 0")) {
    out[testing::row_text(row, 0)] = {testing::row_text(row, 1), testing::row_text(row, 2)};
  }
  return out;
}

// The quoted name after the first of the keywords in the text; empty for none.
std::string name_after(const std::string& text, const std::string& keywords) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("(?:" + keywords + ")\\[\"([^\"]*)\""))) return "";
  return m[1].str();
}

struct Sweep {
  std::map<std::string, std::vector<std::string>> faults;
  std::size_t written = 0;

  void fault(const std::string& kind, const std::string& what) {
    std::vector<std::string>& list = faults[kind];
    if (list.size() < 10) list.push_back(what);
    else if (list.size() == 10) list.push_back("...");
  }

  // `base_code` is the geodetic CRS whose datum the CRS `code` is on.
  void check(const std::string& code, const std::string& base_code, const DatasetNames& names) {
    const crs::Crs coded = testing::by_code(code);
    for (const auto& [version, form] : {std::pair{std::uint8_t{0}, "WKT2"}, std::pair{std::uint8_t{2}, "WKT1"}}) {
      auto text = crs::write_wkt(coded, version);
      if (!text.ok()) continue;  // WKT1 has no element for some (a northing first)
      ++written;
      const std::string what = std::string(form) + " of " + code;
      // WKT1 names WGS 84 itself as GDAL does.
      const std::string datum = name_after(*text, version == 0 ? "DATUM|ENSEMBLE" : "DATUM");
      const bool wgs84 = version != 0 && names.datum == "World Geodetic System 1984 ensemble";
      if (datum != (wgs84 ? "WGS_1984" : names.datum)) fault("datum name", what + ": " + datum);
      const std::string meridian = name_after(*text, "PRIMEM");
      if (meridian != names.meridian) fault("prime meridian name", what + ": " + meridian);
      const std::optional<crs::Crs> read = testing::read_as_python(testing::without_identifiers(*text));
      if (!read.has_value()) {
        fault("not read", what);
        continue;
      }
      if (!crs::equal_on_same_datums(*read, coded, embedded())) fault("not equal to its code", what);
      const std::string found = testing::code_found(*read);
      if (found != code && (found.empty() || embedded().datum_code(found) != embedded().datum_code(base_code))) {
        fault("found on another datum", what + ": " + (found.empty() ? "none" : found));
      }
    }
  }
};

TEST(WktDatumNames, EveryDatumAndMeridianIsWrittenUnderItsDatasetName) {
  const std::map<std::string, DatasetNames> names = names_by_code();
  ASSERT_GT(names.size(), 1100u);
  Sweep sweep;
  std::size_t realizations = 0;
  for (const auto& [code, own] : names) {
    if (own.datum.starts_with("World Geodetic System 1984 (")) ++realizations;
    if (crs_record_by_code(embedded(), "EPSG", code).ok()) sweep.check(code, code, own);
  }
  std::set<std::string> bases;
  for (const SqlRow& row : testing::embedded_rows(
           "SELECT code, geodetic_crs_code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 "
           "ORDER BY code")) {
    const std::string base = testing::row_text(row, 1);
    const auto found = names.find(base);
    if (found == names.end() || !bases.insert(base).second) continue;
    const std::string code = testing::row_text(row, 0);
    if (crs_record_by_code(embedded(), "EPSG", code).ok()) sweep.check(code, base, found->second);
  }
  std::cout << sweep.written << " texts of " << names.size() << " geodetic CRSs (" << realizations
            << " on realizations of WGS 84) and " << bases.size() << " projected CRSs\n";
  EXPECT_GT(realizations, 20u);
  EXPECT_GT(sweep.written, 3000u);
  for (const auto& [kind, list] : sweep.faults) {
    std::string examples;
    for (const std::string& s : list) examples += s + "; ";
    ADD_FAILURE() << kind << ": " << examples;
  }
}

}  // namespace
}  // namespace meridra::db
