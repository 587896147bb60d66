// The datum a text computes on is decided once (computed_datum), and the operation search takes the records
// of that datum: every current geographic 2D and 3D, geocentric and projected CRS of the dataset, read without
// identifiers (its WKT2 without any ID, the same with its datum renamed to a name no datum has, or unnamed,
// or with its own name changed too, and its PROJ string), is searched (database_code_of, alone and on the
// codes with_database_codes gives it) through a code on the datum computed_datum finds for it, or through
// none where computed_datum finds none or the datum carries a shift of its own; and where that datum is the
// code's, the text is transformed from and to WGS 84 as the code is, both ways. The search found a text's
// datum by a lookup of its own (the datum's name on its figure, else the CRS identification found), while
// `==` took a text on a renamed datum for a datum of no code: the British National Grid on a datum named
// otherwise took OSGB36's records and was != EPSG:27700 and != its own text stamped with 27700.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "area_middle.hpp"
#include "code_against_text.hpp"
#include "crs/datum_identity.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/datum.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::facade;
using testing::Faults;

// The WKT with the name of its (one) geodetic datum or datum ensemble changed; none where it has none.
std::optional<std::string> with_datum_named(const std::string& text, const std::string& name) {
  static const std::regex datum(R"re(([^A-Z])(DATUM|ENSEMBLE)\["[^"]*")re");
  std::smatch m;
  if (!std::regex_search(text, m, datum)) return std::nullopt;
  return m.prefix().str() + m[1].str() + m[2].str() + "[\"" + name + "\"" + m.suffix().str();
}

// The datum of a code the search takes a CRS by, as computed_datum names datums: a deprecated CRS is one of
// its own.
std::optional<std::string> datum_of_code(const std::optional<std::string>& code) {
  if (!code.has_value()) return std::nullopt;
  if (!embedded().crs_is_current(*code)) return "CRS " + *code;
  return embedded().datum_code(*code);
}

std::string text_of(const std::optional<std::string>& datum) { return datum.value_or("none"); }

// The forms of a CRS read without identifiers, by name.
std::vector<std::pair<std::string, std::string>> forms_of(const crs::Crs& code, Faults& faults,
                                                          const std::string& what) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto wkt = crs::write_wkt(code, 0);
  if (!wkt.ok()) {
    faults.add("not written", what);
    return out;
  }
  const std::string bare = testing::without_identifiers(*wkt);
  out.emplace_back("WKT2", bare);
  for (const auto& [form, name] : {std::pair{"datum renamed", "A datum of no code"}, {"datum unnamed", "unknown"}}) {
    if (std::optional<std::string> text = with_datum_named(bare, name)) {
      out.emplace_back(form, std::move(*text));
    } else {
      faults.add("no datum to rename", what);
    }
  }
  // Under a CRS name no CRS has too, identification knows it by its definition alone.
  if (std::optional<std::string> text = with_datum_named(bare, "A datum of no code")) {
    const std::size_t open = text->find('"'), close = text->find('"', open + 1);
    out.emplace_back("CRS and datum renamed", text->substr(0, open + 1) + "A CRS of no code" + text->substr(close));
  }
  if (const auto proj = crs::to_proj_string(code); proj.ok()) out.emplace_back("PROJ", *proj);
  return out;
}

TEST(OneDatumDecision, TheSearchTakesTheDatumATextComputesOn) {
  const std::vector<std::string> swept = testing::current_geodetic_and_projected_codes();
  const crs::Crs wgs84 = testing::by_code("4326"), wgs84_3d = testing::by_code("4979");
  Faults faults;
  std::map<std::string, std::size_t> texts, on_codes_datum, transformed;
  for (const std::string& c : swept) {
    auto found = crs_record_by_code(embedded(), "EPSG", c);
    if (!found.ok()) continue;  // refused by design (README)
    const crs::Crs& code = *found;
    const bool three_d = code.kind() == crs::CrsKind::Geocentric || code.axis_count() == 3;
    const crs::Crs& hub = three_d ? wgs84_3d : wgs84;
    const std::optional<std::string> codes_datum = crs::computed_datum(code, embedded());
    const std::optional<std::pair<double, double>> middle = testing::middle_of(code);
    // The code's transformers, built where a text is to be compared with them.
    std::optional<std::optional<transformer::Facade>> into_code, from_code;
    for (const auto& [form, text] : forms_of(code, faults, c)) {
      const std::string what = c + " (" + form + ")";
      const std::optional<crs::Crs> read = testing::read_as_python(text);
      if (!read.has_value()) {
        faults.add("not read", what);
        continue;
      }
      ++texts[form];
      // A datum that carries a shift to WGS 84 (a keyword's null shift: "+datum=NAD83") is transformed by it.
      const crs::GeodeticCrs* base = read->geodetic_base();
      const bool shifted = base != nullptr && base->datum.towgs84.has_value() && !crs::datum_is_wgs84(base->datum);
      const std::optional<std::string> datum = shifted ? std::nullopt : crs::computed_datum(*read, embedded());
      const std::optional<std::string> alone = datum_of_code(crs::database_code_of(*read, embedded()));
      if (alone != datum) {
        faults.add("database_code_of on another datum", what, text_of(alone) + " | " + text_of(datum));
      }
      const std::optional<crs::Crs> coded = crs::with_database_codes(*read, embedded());
      const std::optional<std::string> searched =
          datum_of_code(crs::database_code_of(coded.has_value() ? *coded : *read, embedded()));
      if (searched != datum) {
        faults.add("searched on another datum", what, text_of(searched) + " | " + text_of(datum));
      }
      if (!datum.has_value() || datum != codes_datum || !middle.has_value()) continue;
      ++on_codes_datum[form];
      if (!into_code.has_value()) into_code = facade(hub, code);
      if (!into_code->has_value()) continue;
      ++transformed[form];
      const auto [lon, lat] = *middle;
      testing::compare("from WGS 84", what, **into_code, facade(hub, *read), hub, *read, lon, lat, 0, faults);
      const testing::PointResult at = (*into_code)->transform_3d(lon, lat, 0);
      if (!from_code.has_value()) from_code = facade(code, hub);
      if (at.ok() && from_code->has_value()) {
        testing::compare("to WGS 84", what, **from_code, facade(*read, hub), *read, hub, at->x, at->y, at->z, faults);
      }
    }
  }
  for (const auto& [form, count] : texts) {
    std::cout << form << ": " << count << " texts, " << on_codes_datum[form] << " on the code's datum, "
              << transformed[form] << " transformed\n";
  }
  EXPECT_GT(texts["WKT2"], 6000u);
  EXPECT_GT(texts["datum renamed"], 6000u);
  EXPECT_GT(texts["datum unnamed"], 6000u);
  EXPECT_GT(texts["CRS and datum renamed"], 6000u);
  EXPECT_GT(texts["PROJ"], 6000u);
  // Renamed, the datum is still the code's where its figure and prime meridian are those of one datum alone.
  EXPECT_GT(on_codes_datum["datum renamed"], 300u);
  faults.report();
}

}  // namespace
}  // namespace meridra::db
