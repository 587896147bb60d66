// What a CRS read from WKT answers stays what it answered when the answers were kept: for every current
// geodetic, projected, vertical and compound CRS of the dataset, its texts (WKT2:2019, WKT2:2015, WKT1, ESRI's
// .prj where ESRI writes the CRS, and the WKT2 and WKT1 without identifiers) and damaged forms of them (a
// parameter, method, ellipsoid or datum misnamed, a length unit changed, the text cut short; and the text
// after a byte-order mark) are read, and each read CRS's WKT in the three versions, its PROJ string, its code
// (to_epsg) and `==` against the code's own CRS, or the error the reading gives, are folded into one digest
// per code. The digests were made before the reader was reworked for speed, which must not change a byte of
// any answer: a code whose digest differs reads otherwise. MERIDRA_WKT_ANSWERS_WRITE=path writes the digests
// anew (after a change of answers that is meant); MERIDRA_WKT_ANSWERS_DUMP=path writes every answer, to
// compare two builds line by line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "code_against_text.hpp"
#include "db/crs_by_code.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db_fixture.hpp"
#include "esri_prj.hpp"
#include "module_answers.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::codes_of;
using testing::without_identifiers;

constexpr const char* kDigests = MERIDRA_TEST_DATA_DIR "/wkt_reading_answers.txt";

// FNV-1a, 64 bits: a digest that any change of a byte changes.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex(std::uint64_t v) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(v));
  return out;
}

// An error as the module raises it: its kind, its text and its detail.
std::string error_text(const engine::OpError& e) {
  return "error " + std::to_string(e.code()) + ": " + e.fmt() + (e.detail() ? " (" + *e.detail() + ")" : "");
}

std::string answer(const engine::OpResult<std::string>& r) { return r.ok() ? *r : error_text(r.error()); }

// The text with the first `from` replaced by `to`; none where it holds no `from`.
std::optional<std::string> replaced(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return std::nullopt;
  std::string out = text;
  out.replace(at, from.size(), to);
  return out;
}

// Damaged forms of a text, each named, that the reader refuses or reads otherwise, and the text after a
// byte-order mark.
std::vector<std::pair<std::string, std::string>> damaged(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::pair<const char*, const char*> edits[] = {
      {"PARAMETER[\"", "PARAMETER[\"Misnamed "}, {"METHOD[\"", "METHOD[\"Misnamed "},
      {"PROJECTION[\"", "PROJECTION[\"Misnamed_"}, {"ELLIPSOID[", "ELIPSOID["},
      {"SPHEROID[", "SPHERE["}, {"DATUM[", "DATUMS["},
      {"ENSEMBLE[", "ENSEMBLES["}, {"LENGTHUNIT[\"metre\",1]", "LENGTHUNIT[\"foot\",0.3048]"},
      {"UNIT[\"metre\",1", "UNIT[\"US survey foot\",0.304800609601219"}, {"BASEGEOGCRS[", "BASEGEOCRS["},
      {"CONVERSION[", "CONVERSIONS["}, {"AXIS[\"", "AXIS[\"x\",west],AXIS[\""},
      {"PRIMEM[\"Greenwich\",0", "PRIMEM[\"Paris\",2.5"},
  };
  for (const auto& [from, to] : edits) {
    if (auto edited = replaced(text, from, to)) out.emplace_back(std::string(from) + " -> " + to, std::move(*edited));
  }
  out.emplace_back("cut", text.substr(0, text.size() / 2));
  // Not damaged: a text saved with a byte-order mark reads as the text itself.
  out.emplace_back("byte-order mark", "\xEF\xBB\xBF" + text);
  return out;
}

// What the module answers for the text read: the error the reading gives, or the read CRS's WKT in each
// version (a damaged text's in WKT2:2019 only), its PROJ string, with `full` its code and whether it is the
// code's CRS.
std::string answers_of(const std::string& text, const crs::Crs& own, bool full) {
  const engine::OpResult<crs::Crs> read = crs::parse_wkt(text);
  if (!read.ok()) return error_text(read.error()) + "\n";
  std::string out;
  for (std::uint8_t version : {0, 1, 2}) {
    if (full || version == 0) out += answer(crs::write_wkt(*read, version)) + "\n";
  }
  out += answer(crs::to_proj_string(*read)) + "\n";
  if (full) {
    out += "epsg " + testing::to_epsg(*read).value_or("none") + "\n";
    out += testing::equal(own, *read) ? "equal\n" : "not equal\n";
  }
  return out;
}

// Every answer for the texts of one code and their damaged forms.
std::string answers_of_code(const std::string& code) {
  // A code the database does not build (a compound CRS of a component it refuses) has its error for answer.
  const engine::OpResult<crs::Crs> built = crs_record_by_code(testing::embedded(), "EPSG", code);
  if (!built.ok()) return "== " + code + " " + error_text(built.error()) + "\n";
  const crs::Crs& own = *built;
  std::vector<std::pair<std::string, std::string>> texts;
  for (std::uint8_t version : {0, 1, 2}) {
    const engine::OpResult<std::string> text = crs::write_wkt(own, version);
    if (!text.ok()) {
      texts.emplace_back("version " + std::to_string(version), "");
      continue;
    }
    texts.emplace_back("version " + std::to_string(version), *text);
    if (version != 1) texts.emplace_back("without identifiers " + std::to_string(version), without_identifiers(*text));
  }
  if (std::optional<std::string> esri = testing::esri_prj(own)) texts.emplace_back("esri", *esri);
  std::string out;
  for (const auto& [form, text] : texts) {
    out += "== " + code + " " + form + "\n";
    if (text.empty()) continue;
    out += answers_of(text, own, true);
    for (const auto& [damage, edited] : damaged(text)) {
      out += "-- " + damage + "\n" + answers_of(edited, own, false);
    }
  }
  return out;
}

std::vector<std::string> current_codes() {
  std::vector<std::string> out;
  for (const char* table : {"geodetic_crs", "projected_crs", "vertical_crs", "compound_crs"}) {
    for (std::string& code : codes_of(std::string("SELECT code FROM ") + table +
                                      " WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code")) {
      out.push_back(std::move(code));
    }
  }
  return out;
}

std::map<std::string, std::string> kept_digests() {
  std::map<std::string, std::string> out;
  std::ifstream in(kDigests);
  std::string code;
  std::string digest;
  while (in >> code >> digest) out[code] = digest;
  return out;
}

TEST(WktReadingAnswersSweep, EveryCodesTextsAnswerAsTheyDidWhenKept) {
  const std::vector<std::string> codes = current_codes();
  ASSERT_GT(codes.size(), 7000u);
  const char* write = std::getenv("MERIDRA_WKT_ANSWERS_WRITE");
  const char* dump = std::getenv("MERIDRA_WKT_ANSWERS_DUMP");
  const std::map<std::string, std::string> kept = kept_digests();
  if (write == nullptr) {
    ASSERT_EQ(kept.size(), codes.size()) << kDigests;
  }
  std::ofstream written;
  if (write != nullptr) written.open(write);
  std::ofstream dumped;
  if (dump != nullptr) dumped.open(dump);
  std::vector<std::string> differing;
  for (const std::string& code : codes) {
    const std::string answers = answers_of_code(code);
    const std::string digest = hex(fnv1a(answers));
    if (write != nullptr) written << code << " " << digest << "\n";
    if (dump != nullptr) dumped << answers;
    const auto found = kept.find(code);
    if (write == nullptr && (found == kept.end() || found->second != digest)) differing.push_back(code);
  }
  std::ostringstream list;
  for (std::size_t i = 0; i < differing.size() && i < 20; ++i) list << differing[i] << " ";
  EXPECT_TRUE(differing.empty()) << differing.size() << " codes answer otherwise: " << list.str();
}

}  // namespace
}  // namespace meridra::db
