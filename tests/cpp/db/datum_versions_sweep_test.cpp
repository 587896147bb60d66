// Datum names with a point between digits ("Parametry Zemli 1990.02", PZ-90.02's; "CR-SIRGAS epoch
// 2014.59"), as programs write them: GDAL's WKT1 writes every character other than a letter or digit as "_"
// ("Parametry_Zemli_1990_02"), ESRI leaves points out ("Parametry_Zemli_199002"). Each such spelling of
// every name and alias of the dataset's datums keys to its own datum and to no other, and the index answers
// it with that datum: the key had dropped the point and split at "_", so "1990.02" was "199002" and
// "1990_02" "9002", and PZ-90.02's and PZ-90.11's WKT1 named no datum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crs/datum_name_key.hpp"
#include "db_fixture.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::embedded_rows;
using testing::row_text;

// The name as GDAL's WKT1 writes a datum's: each run of characters other than ASCII letters and digits is
// one "_", none at either end.
std::string underscored(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

bool point_between_digits(const std::string& name) {
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] == '.' && std::isdigit(static_cast<unsigned char>(name[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(name[i + 1]))) {
      return true;
    }
  }
  return false;
}

TEST(DatumVersions, UnderscoredNamesKeyToTheirOwnDatum) {
  std::map<std::string, std::vector<std::string>> names;  // by datum code
  for (const SqlRow& r : embedded_rows("SELECT code, name FROM geodetic_datum UNION ALL SELECT code, alias FROM "
                                       "geodetic_datum_alias")) {
    names[row_text(r, 0)].push_back(row_text(r, 1));
  }
  // The datums of each key, of every name and alias as the dataset writes it.
  std::map<std::string, std::set<std::string>> by_key;
  for (const auto& [code, list] : names) {
    for (const std::string& name : list) by_key[crs::datum_name_key(name)].insert(code);
  }
  std::set<std::string> indexed;
  for (const crs::DatumCandidate& c : embedded().datums_named("parametryzemli9002")) indexed.insert(c.datum_code);
  std::size_t swept = 0, answered = 0;
  for (const auto& [code, list] : names) {
    for (const std::string& name : list) {
      if (!point_between_digits(name)) continue;
      ++swept;
      const std::string written = underscored(name);
      const std::string key = crs::datum_name_key(written);
      EXPECT_EQ(key, crs::datum_name_key(name)) << name << " written " << written;
      EXPECT_EQ(by_key[key], std::set<std::string>{code}) << written << " names other datums too";
      // The index answers the key with the datum where the datum has a current geographic CRS, and the
      // name as ESRI writes it, the point left out ("Parametry_Zemli_199002"), too.
      const std::vector<crs::DatumCandidate> found = embedded().datums_named(key);
      if (found.empty()) continue;
      ++answered;
      ASSERT_EQ(found.size(), 1u) << written;
      EXPECT_EQ(found.front().datum_code, code) << written;
      std::string joined = name;
      for (std::size_t at = joined.find('.'); at != std::string::npos; at = joined.find('.', at + 1)) {
        if (at > 0 && at + 1 < joined.size() && std::isdigit(static_cast<unsigned char>(joined[at - 1])) &&
            std::isdigit(static_cast<unsigned char>(joined[at + 1]))) {
          joined.erase(at, 1);
        }
      }
      const std::vector<crs::DatumCandidate> esri = embedded().datums_named(crs::datum_name_key(underscored(joined)));
      ASSERT_EQ(esri.size(), 1u) << underscored(joined);
      EXPECT_EQ(esri.front().datum_code, code) << underscored(joined);
    }
  }
  EXPECT_GE(swept, 12u);
  EXPECT_GE(answered, 4u);
  EXPECT_EQ(indexed, std::set<std::string>{"1157"});
}

}  // namespace
}  // namespace meridra::db
