// Every current vertical and compound CRS of the dataset, written as WKT1, WKT2:2015 and WKT2 and read back
// with its stamp swapped for the code of a vertical CRS of another datum, unit or direction (a compound
// CRS's: its own, for the code of a compound CRS whose height is another; its height part's in WKT1, for such
// a vertical CRS's code), is never the foreign code: the stamp does not count, to_epsg gives what the text
// states (or nothing), and `==` agrees with it. A compound CRS whose height part alone is restamped is
// still its code, and the operation search takes the same codes and operations for it as for the code. The
// classes (datum, unit, direction) come from the dataset's own tables; each CRS is restamped with its
// datum's other units and directions and with vertical CRSs of other datums taken across the whole list,
// so that every vertical code is the foreign stamp somewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "crs/datum_identity.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/identifier.hpp"
#include "crs/identify.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "module_answers.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;
using testing::equal;
using testing::to_epsg;

struct Vertical {
  std::string code;
  std::string kind;  // datum, axis direction and unit size, as the dataset states them
  std::string datum;
};

struct Compound {
  std::string code;
  std::string vertical;  // its height part's code
};

std::vector<Vertical> dataset_verticals() {
  std::vector<Vertical> out;
  // A vertical CRS derived from another (NAVD88 depth, 6357, from NAVD88 height) is on its base's datum, at
  // most two steps away.
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, coalesce(c.datum_code, b.datum_code, bb.datum_code), c.coord_sys_code FROM "
           "epsg_coordinatereferencesystem c LEFT JOIN epsg_coordinatereferencesystem b ON b.coord_ref_sys_code = "
           "c.base_crs_code LEFT JOIN epsg_coordinatereferencesystem bb ON bb.coord_ref_sys_code = b.base_crs_code "
           "WHERE c.coord_ref_sys_kind = 'vertical' AND c.deprecated = 0 ORDER BY "
           "c.coord_ref_sys_code")) {
    const std::string datum = column_text(row, 1).value_or("");
    EXPECT_FALSE(datum.empty()) << column_text(row, 0).value_or("");
    const std::vector<testing::DatasetAxis> axes = testing::dataset_axes(column_text(row, 2).value_or("0"));
    std::string kind = datum;
    for (const testing::DatasetAxis& a : axes) {
      char size[32];
      std::snprintf(size, sizeof size, "%.12g", a.size);
      kind += "/" + a.orientation + "/" + size;
    }
    out.push_back({column_text(row, 0).value_or(""), kind, datum});
  }
  return out;
}

std::vector<Compound> dataset_compounds() {
  std::vector<Compound> out;
  for (const SqlRow& row : dataset_rows("SELECT coord_ref_sys_code, cmpd_vertcrs_code FROM "
                                        "epsg_coordinatereferencesystem WHERE coord_ref_sys_kind = 'compound' AND "
                                        "deprecated = 0 ORDER BY coord_ref_sys_code")) {
    out.push_back({column_text(row, 0).value_or(""), column_text(row, 1).value_or("")});
  }
  return out;
}

std::optional<crs::Crs> coded(const std::string& code) { return embedded().crs_by_code(code); }

// The text with the stamp of `code` swapped for `foreign`: the last one (the CRS's own), or the first (a
// part's, written before the CRS's own).
std::optional<std::string> restamped(const std::string& text, const std::string& code, const std::string& foreign,
                                     bool last) {
  const std::string wkt1 = "AUTHORITY[\"EPSG\",\"" + code + "\"]", wkt2 = "ID[\"EPSG\"," + code + "]";
  std::size_t at = std::string::npos;
  std::size_t size = 0;
  for (const std::string& stamp : {wkt1, wkt2}) {
    const std::size_t found = last ? text.rfind(stamp) : text.find(stamp);
    if (found != std::string::npos) {
      at = found;
      size = stamp.size();
      break;
    }
  }
  if (at == std::string::npos) return std::nullopt;
  const std::string stamp = size == wkt1.size() && text.compare(at, 4, "AUTH") == 0
                                ? "AUTHORITY[\"EPSG\",\"" + foreign + "\"]"
                                : "ID[\"EPSG\"," + foreign + "]";
  return text.substr(0, at) + stamp + text.substr(at + size);
}

struct Faults {
  std::map<std::string, std::vector<std::string>> by_kind;
  void add(const std::string& kind, const std::string& what) { by_kind[kind].push_back(what); }
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& [k, v] : by_kind) n += v.size();
    return n;
  }
  void report() const {
    for (const auto& [kind, list] : by_kind) {
      std::string shown;
      for (std::size_t i = 0; i < list.size() && i < 12; ++i) shown += "\n  " + list[i];
      ADD_FAILURE() << kind << ": " << list.size() << shown;
    }
  }
};

// The text restamped (restamped) and read back; none, as a fault, where either fails.
std::optional<crs::Crs> read_restamped(const std::string& text, const std::string& code, const std::string& foreign,
                                       bool last, const std::string& what, Faults& faults) {
  const std::optional<std::string> swapped = restamped(text, code, foreign, last);
  if (swapped.has_value()) {
    if (auto back = crs::parse_wkt(*swapped); back.ok()) return std::move(back).value();
  }
  faults.add("not read back", what);
  return std::nullopt;
}

constexpr std::uint8_t kForms[] = {2, 1, 0};  // WKT1, WKT2:2015, WKT2:2019
const char* form_name(std::uint8_t v) { return v == 2 ? "WKT1" : v == 1 ? "WKT2:2015" : "WKT2"; }

// The foreign stamps for a CRS of class `kind` at `index` of the list: every code on its datum in another unit
// or direction, and `count` codes of other datums spread over the list.
std::vector<std::string> foreign_codes(const std::vector<Vertical>& all, std::size_t index, std::size_t count) {
  std::vector<std::string> out;
  const Vertical& own = all[index];
  for (const Vertical& v : all) {
    if (v.datum == own.datum && v.kind != own.kind) out.push_back(v.code);
  }
  const std::size_t step = all.size() / (count + 1) + 1;
  for (std::size_t k = 1, taken = 0; taken < count && k < all.size(); ++k) {
    const Vertical& v = all[(index + k * step + k / (count + 1)) % all.size()];
    if (v.datum == own.datum) continue;
    out.push_back(v.code);
    ++taken;
  }
  return out;
}

// The codes the operation search gives the CRS and its parts.
std::vector<std::string> search_codes(const crs::Crs& crs) {
  const std::optional<crs::Crs> given = crs::with_database_codes(crs, embedded());
  const crs::Crs& c = given.has_value() ? *given : crs;
  std::vector<std::string> out{crs::epsg_code_of(c.identifier()).value_or("-")};
  if (const crs::CompoundCrs* compound = c.as_compound()) {
    for (const crs::Crs& part : compound->components) out.push_back(crs::epsg_code_of(part.identifier()).value_or("-"));
  }
  return out;
}

// What a transformer from the CRS to WGS 84 3D offers: its candidates' names, or the refusal's text.
std::string toward_wgs84(const crs::Crs& crs) {
  static const crs::Crs wgs84 = *coded("4979");
  auto built = transformer::build_facade(crs, wgs84, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) return "refused: " + built.error().fmt();
  std::string names;
  for (const transformer::FacadeCandidate& c : built->candidates()) names += c.name + "; ";
  return names;
}

// A text restamped with a foreign code: never that code, and `==` as to_epsg has it.
void check_foreign(const crs::Crs& back, const std::string& foreign, const std::string& what, Faults& faults) {
  const std::optional<std::string> found = to_epsg(back);
  if (found == foreign) faults.add("to_epsg is the foreign stamp", what);
  const std::optional<crs::Crs> other = coded(foreign);
  if (other.has_value() && equal(back, *other)) faults.add("== the foreign stamp's CRS", what);
  if (found.has_value()) {
    const std::optional<crs::Crs> by_code = coded(*found);
    if (!by_code.has_value() || !equal(back, *by_code)) faults.add("!= the code to_epsg gives", what + " -> " + *found);
  }
}

TEST(HeightStampsSweep, AVerticalCrsRestampedIsNeverTheForeignCode) {
  const std::vector<Vertical> all = dataset_verticals();
  Faults faults;
  std::size_t texts = 0, own = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::optional<crs::Crs> crs = coded(all[i].code);
    if (!crs.has_value()) {
      faults.add("not built", all[i].code);
      continue;
    }
    for (const std::uint8_t form : kForms) {
      const auto text = crs::write_wkt(*crs, form);
      if (!text.ok()) {
        faults.add("not written", all[i].code);
        continue;
      }
      for (const std::string& foreign : foreign_codes(all, i, 3)) {
        const std::string what = all[i].code + " stamped " + foreign + " (" + form_name(form) + ")";
        const std::optional<crs::Crs> back = read_restamped(*text, all[i].code, foreign, true, what, faults);
        if (!back.has_value()) continue;
        ++texts;
        check_foreign(*back, foreign, what, faults);
        if (to_epsg(*back) == all[i].code) ++own;
        if (search_codes(*back).front() == foreign) faults.add("the search takes the foreign code", what);
      }
    }
  }
  std::printf("vertical CRSs %zu, restamped texts %zu, %zu of them found as their own code\n", all.size(), texts,
              own);
  faults.report();
  EXPECT_GT(all.size(), 300u);
  EXPECT_GT(own, texts * 9 / 10);
}

// A vertical datum's own identifier (WKT1's AUTHORITY in VERT_DATUM) names it whatever its name says: each
// vertical CRS's WKT1 with its datum renamed "My datum" and stamped with its own datum's code is its code,
// and `==` it; stamped with another datum's code, the CRS's stamp does not count and the CRS is not its code.
TEST(HeightStampsSweep, AVerticalDatumsIdentifierNamesTheDatum) {
  const std::vector<Vertical> all = dataset_verticals();
  Faults faults;
  std::size_t texts = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::optional<crs::Crs> crs = coded(all[i].code);
    const auto text = crs.has_value() ? crs::write_wkt(*crs, 2) : engine::OpResult<std::string>(std::string());
    // The datum element with the datum's own identifier, which a CRS of a code writes.
    const std::regex datum("VERT_DATUM\\[\"[^\"]*\",2005(,\\s*AUTHORITY\\[\"EPSG\",\"\\d+\"\\])?\\]");
    if (!text.ok() || !std::regex_search(*text, datum)) {
      faults.add("not written", all[i].code);
      continue;
    }
    const Vertical& other = all[(i + all.size() / 2) % all.size()];
    for (const Vertical* named : {&all[i], &other}) {
      if (named != &all[i] && named->datum == all[i].datum) continue;
      const std::string swapped = std::regex_replace(
          *text, datum, "VERT_DATUM[\"My datum\",2005,AUTHORITY[\"EPSG\",\"" + named->datum + "\"]]");
      const auto back = crs::parse_wkt(swapped);
      const std::string what = all[i].code + " on the datum of " + named->code + " (" + named->datum + ")";
      if (!back.ok()) {
        faults.add("not read back", what);
        continue;
      }
      ++texts;
      const bool holds = crs::stamp_holds(*back, embedded());
      if (holds != (named == &all[i])) {
        faults.add(holds ? "a stamp on another datum counts" : "its stamp does not count", what);
      }
      if (equal(*back, *crs) != (named == &all[i])) faults.add("== disagrees with the datum's identifier", what);
    }
  }
  std::printf("vertical CRSs %zu, texts with a datum identifier %zu\n", all.size(), texts);
  faults.report();
  EXPECT_GT(texts, all.size());
}

TEST(HeightStampsSweep, ACompoundCrsRestampedIsNeverTheForeignCode) {
  const std::vector<Vertical> verticals = dataset_verticals();
  std::map<std::string, std::size_t> vertical_at;
  for (std::size_t i = 0; i < verticals.size(); ++i) vertical_at[verticals[i].code] = i;
  const std::vector<Compound> all = dataset_compounds();
  // The compound CRSs of each class of height, for the stamps of compound CRSs whose height is another.
  std::map<std::string, std::string> compound_of_kind;
  for (const Compound& c : all) {
    if (auto at = vertical_at.find(c.vertical); at != vertical_at.end()) {
      compound_of_kind.emplace(verticals[at->second].kind, c.code);
    }
  }
  Faults faults;
  std::size_t tops = 0, parts = 0, searched = 0, unbuilt = 0;
  for (const Compound& c : all) {
    // The dataset's compound CRSs of an engineering CRS (a wellbore's) are not built at all.
    const std::optional<crs::Crs> crs = coded(c.code);
    const auto at = vertical_at.find(c.vertical);
    if (!crs.has_value()) {
      ++unbuilt;
      continue;
    }
    if (at == vertical_at.end()) {
      faults.add("a height part of no current vertical CRS", c.code);
      continue;
    }
    const std::vector<std::string> own_codes = search_codes(*crs);
    const std::vector<std::string> foreign_heights = foreign_codes(verticals, at->second, 2);
    for (const std::uint8_t form : kForms) {
      const auto text = crs::write_wkt(*crs, form);
      if (!text.ok()) {
        faults.add("not written", c.code);
        continue;
      }
      // Stamped at its head with the code of a compound CRS whose height is another.
      for (const std::string& height : foreign_heights) {
        const auto kind = compound_of_kind.find(verticals[vertical_at[height]].kind);
        if (kind == compound_of_kind.end() || kind->second == c.code) continue;
        const std::string& foreign = kind->second;
        const std::string what = c.code + " stamped " + foreign + " (" + form_name(form) + ")";
        const std::optional<crs::Crs> back = read_restamped(*text, c.code, foreign, true, what, faults);
        if (!back.has_value()) continue;
        ++tops;
        check_foreign(*back, foreign, what, faults);
        if (search_codes(*back).front() == foreign) faults.add("the search takes the foreign code", what);
      }
      if (form != 2) continue;
      // WKT1 stamps the height part too: stamped with a foreign vertical code it is still the compound CRS.
      for (const std::string& foreign : foreign_heights) {
        const std::string what = c.code + " with its height stamped " + foreign + " (WKT1)";
        const std::optional<crs::Crs> back = read_restamped(*text, c.vertical, foreign, false, what, faults);
        if (!back.has_value()) continue;
        ++parts;
        const std::optional<std::string> found = to_epsg(*back);
        if (found != c.code) {
          faults.add("a height part's stamp changes the code", what + " -> " + found.value_or("none"));
        }
        if (!equal(*back, *crs)) faults.add("!= its code", what);
        if (search_codes(*back) != own_codes) faults.add("the search takes other codes than the code's", what);
        // One text of each compound CRS is built into a transformer: it offers what the code offers.
        if (foreign != foreign_heights.front()) continue;
        ++searched;
        const std::string got = toward_wgs84(*back), want = toward_wgs84(*crs);
        if (got != want) faults.add("transformed otherwise than its code", what + ": " + got + " | " + want);
      }
    }
  }
  std::printf("compound CRSs %zu (%zu not built), restamped at the head %zu, in the height part %zu, transformed %zu\n",
              all.size(), unbuilt, tops, parts, searched);
  faults.report();
  EXPECT_GT(all.size(), 500u);
  EXPECT_LT(unbuilt, 10u);
  EXPECT_GT(tops, all.size());
  EXPECT_GT(parts, all.size());
}

}  // namespace
}  // namespace meridra::db
