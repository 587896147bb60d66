// A vertical CRS built from its code, alone or as a compound CRS's height part, writes its vertical datum's
// own EPSG identifier in each WKT form (WKT1's AUTHORITY inside VERT_DATUM, WKT2's ID inside VDATUM or the
// vertical ENSEMBLE), and the text reads back with it: the same datum code, `==` the code's CRS and to_epsg the
// code. The datum of every current vertical and compound CRS comes from the dataset's own tables (a vertical
// CRS derived from another is on its base's datum).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "module_answers.hpp"
#include "wkt_node_text.hpp"

namespace meridra::db {
namespace {

using testing::dataset_rows;
using testing::embedded;

// Every current vertical and compound CRS with the code of the vertical datum its heights are on.
std::map<std::string, std::string> dataset_height_datums() {
  std::map<std::string, std::string> out;
  const std::string datum_of = "coalesce(v.datum_code, b.datum_code, bb.datum_code)";
  const std::string chain = " LEFT JOIN epsg_coordinatereferencesystem b ON b.coord_ref_sys_code = v.base_crs_code"
                            " LEFT JOIN epsg_coordinatereferencesystem bb ON bb.coord_ref_sys_code = b.base_crs_code";
  for (const SqlRow& row : dataset_rows("SELECT v.coord_ref_sys_code, " + datum_of +
                                        " FROM epsg_coordinatereferencesystem v" + chain +
                                        " WHERE v.coord_ref_sys_kind = 'vertical' AND v.deprecated = 0")) {
    out[column_text(row, 0).value_or("")] = column_text(row, 1).value_or("");
  }
  for (const SqlRow& row : dataset_rows("SELECT c.coord_ref_sys_code, " + datum_of +
                                        " FROM epsg_coordinatereferencesystem c JOIN epsg_coordinatereferencesystem v"
                                        " ON v.coord_ref_sys_code = c.cmpd_vertcrs_code" + chain +
                                        " WHERE c.coord_ref_sys_kind = 'compound' AND c.deprecated = 0")) {
    out[column_text(row, 0).value_or("")] = column_text(row, 1).value_or("");
  }
  return out;
}

// The code that the vertical datum element of a text states as its own identifier (its last child); the
// empty text for none.
std::string written_datum_code(const std::string& text, bool wkt1) {
  const std::size_t crs = text.find(wkt1 ? "VERT_CS[" : "VERTCRS[");
  if (crs == std::string::npos) return "";
  std::size_t datum = std::string::npos;
  for (const char* keyword : {"VERT_DATUM[", "VDATUM[", "ENSEMBLE["}) {
    datum = std::min(datum, text.find(keyword, crs));
  }
  if (datum == std::string::npos) return "";
  static const std::regex wkt1_id(R"re(AUTHORITY\["EPSG","(\d+)"\]\]$)re");
  static const std::regex wkt2_id(R"re(ID\["EPSG",(\d+)\]\]$)re");
  std::smatch m;
  const std::string element = testing::node_at(text, datum);
  return std::regex_search(element, m, wkt1 ? wkt1_id : wkt2_id) ? m[1].str() : "";
}

// The identifier the vertical datum of a CRS (a compound CRS's height part) carries: an ensemble's own, else
// the datum's.
std::string carried_datum_code(const crs::Crs& crs) {
  const crs::Crs* part = &crs;
  if (const crs::CompoundCrs* compound = crs.as_compound()) {
    if (compound->components.size() != 2) return "";
    part = &compound->components[1];
  }
  const crs::VerticalCrs* vertical = part->as_vertical();
  if (vertical == nullptr) return "";
  const crs::VerticalDatum& datum = vertical->datum;
  const std::optional<crs::Identifier>& id =
      datum.ensemble.has_value() && datum.ensemble->identifier.has_value() ? datum.ensemble->identifier
                                                                           : datum.identifier;
  return id.has_value() && id->authority == "EPSG" ? id->code : "";
}

TEST(VerticalDatumIds, EveryHeightCodeWritesAndReadsBackItsDatumsIdentifier) {
  std::map<std::string, std::vector<std::string>> faults;
  std::size_t swept = 0, ensembles = 0, not_built = 0;
  for (const auto& [code, datum] : dataset_height_datums()) {
    auto crs = crs_record_by_code(embedded(), "EPSG", code);
    // A compound CRS whose parts the module does not combine (two of the dataset's) is no fault here.
    if (!crs.ok()) {
      ++not_built;
      continue;
    }
    ++swept;
    if (carried_datum_code(*crs) != datum) faults["built without its datum's code"].push_back(code);
    for (const std::uint8_t version : {0, 1, 2}) {
      const std::string what = code + (version == 2 ? " WKT1" : version == 1 ? " WKT2:2015" : " WKT2");
      const engine::OpResult<std::string> text = crs::write_wkt(*crs, version);
      if (!text.ok()) {
        faults["not written"].push_back(what);
        continue;
      }
      const std::string written = written_datum_code(*text, version == 2);
      if (written != datum) faults["datum code written"].push_back(what + ": " + written + " for " + datum);
      if (version == 0 && text->find("ENSEMBLE[", text->find("VERTCRS[")) != std::string::npos) ++ensembles;
      const std::optional<crs::Crs> back = testing::read_as_python(*text);
      if (!back.has_value()) {
        faults["not read back"].push_back(what);
        continue;
      }
      if (carried_datum_code(*back) != datum) faults["read back without the datum code"].push_back(what);
      if (!testing::equal(*back, *crs) || !testing::equal(*crs, *back)) faults["not =="].push_back(what);
      const std::optional<std::string> found = testing::to_epsg(*back);
      if (found != code) faults["to_epsg"].push_back(what + ": " + found.value_or("none"));
    }
  }
  for (const auto& [kind, list] : faults) {
    std::string shown;
    for (std::size_t i = 0; i < list.size() && i < 12; ++i) shown += "\n  " + list[i];
    ADD_FAILURE() << kind << ": " << list.size() << shown;
  }
  EXPECT_GT(swept, 800u);
  EXPECT_LE(not_built, 2u);
  EXPECT_GT(ensembles, 0u);
}

}  // namespace
}  // namespace meridra::db
