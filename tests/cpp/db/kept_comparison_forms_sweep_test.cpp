// `==` reads what it compares of each CRS from the form the CRS keeps (Crs::compared_form: a projected CRS's
// map readings, a UTM zone's as its transverse Mercator's, and the dataset datums of its geodetic parts),
// made at the CRS's first comparison and read at every later one. A kept form answers as the form made for
// each comparison does: for every current projected and geographic CRS of the dataset against its texts in
// five forms and against the codes beside it, for compound, vertical and bound CRSs, and for CRSs shared
// between threads that compare them at once.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <latch>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "code_against_text.hpp"
#include "crs/compared_form.hpp"
#include "crs/datum_identity.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"
#include "esri_prj.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::by_code;
using testing::codes_of;
using testing::embedded;
using testing::read_as_python;

// The number the sweep gives the embedded image's contents, which never change.
constexpr std::uint64_t kContents = 1;

// The module's `==` on the forms the CRSs keep, and the same on forms made for the comparison alone.
bool kept_equal(const crs::Crs& a, const crs::Crs& b, crs::DatabaseLookup& lookup) {
  return crs::same_definitions(a, b) && crs::on_same_datums(a, b, lookup, kContents);
}
bool made_equal(const crs::Crs& a, const crs::Crs& b, crs::DatabaseLookup& lookup) {
  return crs::equivalent_as_made(a, b, crs::Crs::KeywordNullShifts::Aside) && crs::on_same_datums(a, b, lookup);
}

// The CRS of a text as read, a bound CRS kept as one; none where it is not read.
std::optional<crs::Crs> read_raw(const std::string& text) {
  auto read = crs::read_crs_text(text, [](std::uint32_t code) { return embedded().epsg_crs(code); });
  if (!read.ok()) return std::nullopt;
  return std::move(read).value();
}

// A UTM zone's PROJ string with the zone written out as the transverse Mercator it stands for: central
// meridian 6 zone - 183 degrees, scale 0.9996, false easting 500 km, false northing 10000 km in the south.
// None for another string.
std::optional<std::string> as_transverse_mercator(const std::string& proj) {
  std::istringstream words(proj);
  std::string rest;
  std::optional<int> zone;
  bool utm = false, south = false;
  for (std::string word; words >> word;) {
    if (word == "+proj=utm") {
      utm = true;
    } else if (word.starts_with("+zone=")) {
      zone = std::stoi(word.substr(6));
    } else if (word == "+south") {
      south = true;
    } else {
      rest += " " + word;
    }
  }
  if (!utm || !zone.has_value()) return std::nullopt;
  return "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(6 * *zone - 183) + " +k=0.9996 +x_0=500000 +y_0=" +
         (south ? "10000000" : "0") + rest;
}

// The CRS of a code and its texts read back: WKT2, WKT2 without identifiers, WKT1, ESRI's .prj, PROJ, and a
// UTM zone's PROJ string as its transverse Mercator.
std::vector<crs::Crs> code_and_texts(const crs::Crs& code) {
  std::vector<crs::Crs> out{code};
  std::vector<std::string> texts;
  if (auto wkt2 = crs::write_wkt(code, 0); wkt2.ok()) {
    texts.push_back(*wkt2);
    texts.push_back(testing::without_identifiers(*wkt2));
  }
  if (auto wkt1 = crs::write_wkt(code, 2); wkt1.ok()) texts.push_back(*wkt1);
  if (auto esri = testing::esri_prj(code)) texts.push_back(*esri);
  if (auto proj = crs::to_proj_string(code); proj.ok()) {
    texts.push_back(*proj);
    if (auto tmerc = as_transverse_mercator(*proj)) texts.push_back(*tmerc);
  }
  for (const std::string& text : texts) {
    if (std::optional<crs::Crs> read = read_as_python(text)) out.push_back(std::move(*read));
  }
  return out;
}

// Compares CRSs both ways on kept and on made forms and counts what it found.
struct Sweep {
  std::size_t compared = 0, equal = 0;
  std::vector<std::string> faults;

  void compare(const crs::Crs& a, const crs::Crs& b, const std::string& what) {
    for (const auto& [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      const bool made = made_equal(*x, *y, embedded());
      const bool kept = kept_equal(*x, *y, embedded());
      const bool made_exact = crs::equivalent_as_made(*x, *y, crs::Crs::KeywordNullShifts::Compared);
      const bool kept_exact = crs::Crs::is_equivalent(*x, *y);
      ++compared;
      if (kept) ++equal;
      if (made != kept || made_exact != kept_exact) {
        faults.push_back(what + ": kept " + std::to_string(kept) + std::to_string(kept_exact) + ", made " +
                         std::to_string(made) + std::to_string(made_exact));
      }
    }
  }

  // Every two of the group, and each of the group with each of the other group.
  void compare_groups(const std::vector<crs::Crs>& group, const std::vector<crs::Crs>* other, const std::string& what) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      for (std::size_t j = i + 1; j < group.size(); ++j) {
        compare(group[i], group[j], what + " form " + std::to_string(i) + " against " + std::to_string(j));
      }
      if (other == nullptr) continue;
      for (std::size_t j = 0; j < other->size(); ++j) {
        compare(group[i], (*other)[j], what + " form " + std::to_string(i) + " against the previous code's " +
                                           std::to_string(j));
      }
    }
  }

  void report() const {
    for (std::size_t i = 0; i < faults.size() && i < 40; ++i) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << compared << " comparisons differ";
  }
};

// Each code against its texts and against the code before it, whose forms are kept by then.
void sweep_codes(const std::vector<std::string>& codes, Sweep& sweep) {
  std::optional<std::vector<crs::Crs>> previous;
  for (const std::string& code : codes) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;
    std::vector<crs::Crs> group = code_and_texts(*found);
    sweep.compare_groups(group, previous.has_value() ? &*previous : nullptr, "EPSG:" + code);
    previous = std::move(group);
  }
}

TEST(KeptComparisonForms, ProjectedAndGeographicCodesAgainstTheirTextsAnswerAsMadeForms) {
  Sweep sweep;
  sweep_codes(codes_of("SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code"),
              sweep);
  const std::size_t projected = sweep.compared;
  EXPECT_GT(projected, 50000u);
  sweep_codes(codes_of("SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 AND "
                       "type = 'geographic 2D' ORDER BY code"),
              sweep);
  EXPECT_GT(sweep.compared - projected, 5000u);
  // Many texts are their code: a sweep of unequal CRSs would not show the kept forms at work.
  EXPECT_GT(sweep.equal, sweep.compared / 5);
  sweep.report();
}

TEST(KeptComparisonForms, CompoundAndVerticalCodesAnswerAsMadeForms) {
  Sweep sweep;
  sweep_codes(codes_of("SELECT code FROM compound_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code"),
              sweep);
  sweep_codes(codes_of("SELECT code FROM vertical_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code"),
              sweep);
  EXPECT_GT(sweep.compared, 2000u);
  EXPECT_GT(sweep.equal, 500u);
  sweep.report();
}

TEST(KeptComparisonForms, BoundCrssAnswerAsMadeForms) {
  std::vector<crs::Crs> bound;
  for (const char* base : {"+proj=longlat +ellps=intl", "+proj=utm +zone=31 +ellps=intl",
                           "+proj=utm +zone=32 +ellps=intl", "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=intl",
                           "+proj=longlat +ellps=bessel", "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 "
                                                          "+x_0=700000 +y_0=6600000 +ellps=GRS80"}) {
    for (const char* shift : {"+towgs84=-87,-98,-121", "+towgs84=-87,-98,-121.5", "+towgs84=0,0,0",
                              "+towgs84=582,105,414,1.04,0.35,-3.08,8.3"}) {
      const std::optional<crs::Crs> read = read_raw(std::string(base) + " " + shift + " +no_defs");
      if (!read.has_value()) continue;
      bound.push_back(*read);
      if (auto wkt2 = crs::write_wkt(*read, 0); wkt2.ok()) {
        if (std::optional<crs::Crs> back = read_raw(*wkt2)) bound.push_back(std::move(*back));
      }
    }
  }
  // Sources of the dataset bound to targets of one figure on other datums (ETRS89, NAD83, both on GRS 1980):
  // the targets' datums tell them apart where the rest is alike.
  for (const char* source : {"4230", "23031", "4314", "31467"}) {
    for (const char* target : {"4326", "4258", "4269"}) {
      for (const crs::Towgs84& shift : {crs::Towgs84::three(-87, -98, -121), crs::Towgs84::three(-87, -98, -121.5)}) {
        const crs::Crs made(crs::BoundCrs{"bound", std::nullopt, shift, by_code(source), by_code(target)});
        bound.push_back(made);
        if (auto wkt2 = crs::write_wkt(made, 0); wkt2.ok()) {
          if (std::optional<crs::Crs> back = read_raw(*wkt2)) bound.push_back(std::move(*back));
        }
      }
    }
  }
  std::size_t bound_kind = 0;
  for (const crs::Crs& c : bound) bound_kind += c.kind() == crs::CrsKind::Bound;
  ASSERT_GT(bound_kind, 20u);
  Sweep sweep;
  sweep.compare_groups(bound, nullptr, "bound");
  EXPECT_GT(sweep.equal, 10u);
  sweep.report();
}

// CRSs that no thread compared yet, shared by threads that each compare every two of them, half in one
// order and half in the other, through a handle of their own: each answer is the one made forms give.
TEST(KeptComparisonForms, SharedCrssComparedByThreadsAtOnceAnswerAsMadeForms) {
  std::vector<crs::Crs> shared;
  for (const char* code : {"32633", "32733", "25833", "3035", "27700", "2154", "31467", "2056", "3857", "4326", "4258",
                           "4314", "5514", "5972", "7405", "3416", "31287"}) {
    for (crs::Crs& c : code_and_texts(by_code(code))) shared.push_back(std::move(c));
  }
  const std::size_t n = shared.size();
  ASSERT_GT(n, 70u);
  std::vector<char> truth(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) truth[i * n + j] = made_equal(shared[i], shared[j], embedded());
  }
  // Made forms keep nothing: the threads find every CRS without a kept form.
  constexpr std::size_t kThreads = 8;
  std::latch start(kThreads);
  std::array<std::size_t, kThreads> wrong{};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto lookup = CrsDatabase::open();
      if (!lookup.ok()) {
        wrong[t] = n * n;
        start.count_down();
        return;
      }
      start.arrive_and_wait();
      for (std::size_t k = 0; k < n * n; ++k) {
        const std::size_t at = t % 2 == 0 ? k : n * n - 1 - k;
        const std::size_t i = at / n, j = at % n;
        if (kept_equal(shared[i], shared[j], **lookup) != static_cast<bool>(truth[at])) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0u) << "thread " << t;
  std::size_t equal = 0;
  for (char e : truth) equal += e;
  EXPECT_GT(equal, 2 * n);
}

}  // namespace
}  // namespace meridra::db
