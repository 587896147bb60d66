// A stamped EPSG code is the CRS's only where the datum the text states is the code's: every current
// geographic 2D CRS of the dataset, its code stamped (AUTHORITY) onto the WKT1 and the ESRI .prj of another
// CRS of the same figure and prime meridian on another datum that the text names, is not taken as that code
// (to_epsg's identification, the stamp's trust, `==` against the code); its own WKT1 and .prj with the code
// stamped are. AUTHORITY["EPSG","4269"] on DATUM["NAD83_High_Accuracy_Reference_Network"] gave 4269, its
// area and repr, while its points were NAD83(HARN)'s, a metre away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "crs/datum_identity.hpp"
#include "crs/identification_match.hpp"
#include "crs/identify.hpp"
#include "crs/named_datums.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"
#include "esri_prj.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

struct Geographic {
  std::string code;
  std::string datum;
  crs::Crs crs;
};

// The text with AUTHORITY["EPSG",code] as the last child of its root.
std::string stamped(const std::string& text, const std::string& code) {
  return text.substr(0, text.size() - 1) + ",AUTHORITY[\"EPSG\",\"" + code + "\"]]";
}

std::string without_root_authority(std::string text) {
  const std::size_t at = text.rfind(",\n    AUTHORITY[");
  if (at != std::string::npos) text.erase(at, text.size() - 1 - at);
  return text;
}

// The WKT1 of the CRS without its own code, and its ESRI .prj where ESRI writes it.
std::vector<std::pair<std::string, std::string>> texts_of(const crs::Crs& crs) {
  std::vector<std::pair<std::string, std::string>> out;
  if (const engine::OpResult<std::string> wkt1 = crs::write_wkt(crs, 2); wkt1.ok()) {
    out.emplace_back("WKT1", without_root_authority(*wkt1));
  }
  if (const std::optional<std::string> prj = testing::esri_prj(crs)) out.emplace_back("ESRI", *prj);
  return out;
}

TEST(StampedDatums, ACodeStampedOnAnotherDatumIsNotTheCode) {
  std::vector<Geographic> all;
  for (const SqlRow& row : testing::embedded_rows("SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND "
                                                  "type = 'geographic 2D' AND deprecated = 0 ORDER BY code")) {
    const std::string code = testing::row_text(row, 0);
    std::optional<crs::Crs> crs = testing::read_as_python("EPSG:" + code);
    const std::optional<std::string> datum = embedded().datum_code(code);
    if (crs.has_value() && datum.has_value() && crs->kind() == crs::CrsKind::Geographic) {
      all.push_back({code, *datum, std::move(*crs)});
    }
  }
  // The CRSs of each figure and prime meridian (to a micrometre), in code order.
  std::map<std::tuple<long long, long long, long long>, std::vector<const Geographic*>> by_figure;
  for (const Geographic& g : all) {
    const crs::FigureKey f = crs::figure_key(g.crs.as_geodetic()->datum);
    by_figure[{std::llround(f.a * 1e6), std::llround(f.es * 1e15), std::llround(f.prime_meridian * 1e9)}].push_back(
        &g);
  }
  std::vector<std::string> faults;
  std::size_t own = 0, others = 0;
  for (const auto& [figure, group] : by_figure) {
    for (const Geographic* code : group) {
      // Its own texts, stamped with its code, are it.
      for (const auto& [form, text] : texts_of(code->crs)) {
        const std::optional<crs::Crs> back = testing::read_as_python(stamped(text, code->code));
        ++own;
        if (!back.has_value() || testing::code_found(*back) != code->code) {
          faults.push_back(code->code + "'s own " + form + " with its code gives " +
                           (back.has_value() ? testing::code_found(*back) : "no CRS"));
        }
      }
      // The texts of CRSs on other datums that the texts name, stamped with the code: up to two of them.
      int taken = 0;
      for (const Geographic* other : group) {
        if (taken == 2) break;
        if (other->datum == code->datum) continue;
        const std::vector<std::string> stated = crs::datums_stated(other->crs.as_geodetic()->datum, embedded());
        if (stated.empty() || std::find(stated.begin(), stated.end(), code->datum) != stated.end()) continue;
        ++taken;
        for (const auto& [form, text] : texts_of(other->crs)) {
          const std::optional<crs::Crs> back = testing::read_as_python(stamped(text, code->code));
          if (!back.has_value()) continue;
          ++others;
          const std::string found = testing::code_found(*back);
          const std::string what = other->code + "'s " + form + " stamped " + code->code;
          if (found == code->code) faults.push_back(what + " gives the code");
          if (crs::stamp_holds(*back, embedded())) faults.push_back(what + ": the stamp is trusted");
          if (crs::equal_on_same_datums(*back, code->crs, embedded())) faults.push_back(what + " is == the code");
        }
      }
    }
  }
  std::cout << all.size() << " geographic CRSs, " << own << " own texts, " << others << " texts of others\n";
  EXPECT_GT(all.size(), 500u);
  EXPECT_GT(others, 500u);
  for (std::size_t i = 0; i < faults.size() && i < 30; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
}

}  // namespace
}  // namespace meridra::db
