// Every current CRS of the dataset written as WKT2 (with the 2015 keywords too, and without identifiers), as
// WKT1 and as ESRI's .prj states it, and damaged forms of each text (cut short, a byte dropped, a quote or a
// bracket put in, a number quoted or made a word, keywords in lower case, the blanks of another writer, a
// second CRS after the first): the tree read straight from the text is the tree its tokens make, or the
// text is left to the tokens. Every whole text is read at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../crs/wkt/wkt_tree_readings.hpp"
#include "common/ascii_case.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "esri_prj.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

std::vector<std::string> current_codes() {
  std::vector<std::string> out;
  for (const char* table : {"geodetic_crs", "projected_crs", "vertical_crs", "compound_crs"}) {
    const std::string sql =
        std::string("SELECT code FROM ") + table + " WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code";
    auto rows = testing::embedded().query(sql);
    EXPECT_TRUE(rows.ok()) << sql;
    if (!rows.ok()) continue;
    for (const SqlRow& row : *rows) out.push_back(column_text(row, 0).value_or(""));
  }
  return out;
}

std::vector<std::string> texts_of(const crs::Crs& crs) {
  std::vector<std::string> out;
  for (std::uint8_t version : {0, 1, 2}) {
    if (auto text = crs::write_wkt(crs, version); text.ok()) out.push_back(*text);
  }
  if (!out.empty()) out.push_back(testing::without_identifiers(out.front()));
  if (auto esri = testing::esri_prj(crs)) out.push_back(*esri);
  return out;
}

std::vector<std::string> damaged(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t k : {1u, 2u, 3u, 5u, 7u, 11u, 12u}) {
    const std::size_t at = text.size() * k / 13;
    out.push_back(text.substr(0, at));
    out.push_back(text.substr(0, at) + text.substr(at + 1));
    for (const char* put : {"\"", "]", "[", ",", "\xC3\xA9", "1e999", "\f"}) {
      out.push_back(text.substr(0, at) + put + text.substr(at));
    }
  }
  // A number quoted, or a bare word in its place: a value the number rules refuse.
  std::size_t numbers = 0;
  for (std::size_t at = text.find(','); at != std::string::npos && numbers < 6; at = text.find(',', at + 1)) {
    const std::size_t from = at + 1;
    if (from >= text.size() || !((text[from] >= '0' && text[from] <= '9') || text[from] == '-')) continue;
    const std::size_t to = text.find_first_not_of("0123456789.eE+-", from);
    if (to == std::string::npos) break;
    const std::string number = text.substr(from, to - from);
    out.push_back(text.substr(0, from) + "\"" + number + "\"" + text.substr(to));
    out.push_back(text.substr(0, from) + "x" + number + text.substr(to));
    ++numbers;
  }
  std::string lower = text;
  for (char& c : lower) c = common::ascii_lower(c);
  out.push_back(lower);
  std::string flat;
  for (char c : text) {
    if (c == '\n') continue;
    flat += c == ',' ? std::string(",\t\r\n") : std::string(1, c);
  }
  out.push_back(flat);
  out.push_back(text + ",VERTCS[\"v\",VDATUM[\"d\"],UNIT[\"m\",1]]");
  out.push_back(text + "]");
  return out;
}

TEST(WktTreesAtOnceSweep, EveryCodesTextsAndTheirDamagedForms) {
  std::size_t codes = 0;
  std::size_t texts = 0;
  std::vector<std::string> failures;
  for (const std::string& code : current_codes()) {
    auto crs = crs_by_epsg_code(testing::embedded(), static_cast<std::uint32_t>(std::stoul(code)));
    if (!crs.ok()) continue;
    ++codes;
    for (const std::string& text : texts_of(*crs)) {
      std::vector<std::string> all = damaged(text);
      all.push_back(text);
      for (const std::string& variant : all) {
        ++texts;
        if (std::string differs = crs::testing::at_once_disagreement(variant); !differs.empty()) {
          if (failures.size() < 10) failures.push_back("EPSG:" + code + ": " + differs + "\n" + variant);
        }
      }
    }
  }
  EXPECT_GT(codes, 6000u);
  EXPECT_GT(texts, 500000u);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace meridra::db
