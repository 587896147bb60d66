// The forms identification makes once of a CRS answer what comparing the CRSs themselves answers, with
// the readings of the known CRS's form made at once or at its first comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/identification_match.hpp"
#include "crs/projected_equivalence.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/units.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "engine/core/param_value.hpp"

namespace meridra::crs {
namespace {

// A CRS string, or a WKT where the text is none.
Crs text(const std::string& t) {
  return t.starts_with('+') ? parse_proj_string(t + " +type=crs").value() : parse_wkt(t).value();
}

const std::string kPseudoMercator =
    R"w(PROJCRS["WGS 84 / Pseudo-Mercator",BASEGEOGCRS["WGS 84",DATUM["World Geodetic System 1984",)w"
    R"w(ELLIPSOID["WGS 84",6378137,298.257223563]]],CONVERSION["Popular Visualisation Pseudo-Mercator",)w"
    R"w(METHOD["Popular Visualisation Pseudo Mercator"],PARAMETER["Longitude of natural origin",0,)w"
    R"w(ANGLEUNIT["degree",0.0174532925199433]],PARAMETER["False easting",0,LENGTHUNIT["metre",1]]],)w"
    R"w(CS[Cartesian,2],AXIS["easting (X)",east],AXIS["northing (Y)",north],LENGTHUNIT["metre",1]])w";

struct Pair {
  std::string known, candidate;
  bool same;
};

const Pair kPairs[] = {
    // A UTM zone is the transverse Mercator it stands for; the next zone is another CRS.
    {"+proj=utm +zone=32 +ellps=GRS80", "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=utm +zone=32 +ellps=GRS80", "+proj=utm +zone=33 +ellps=GRS80", false},
    {"+proj=utm +zone=32 +south +ellps=GRS80", "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80",
     true},
    // The standard parallels of a conic in either order.
    {"+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80",
     "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=44 +lat_2=49 +x_0=700000 +y_0=6600000 +ellps=GRS80", true},
    {"+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80",
     "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=45 +x_0=700000 +y_0=6600000 +ellps=GRS80", false},
    // The false origin within the dataset's rounding, and beyond it.
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000.0004 +ellps=GRS80",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000.002 +ellps=GRS80",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", false},
    // The unit, the figure and the method count.
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80 +units=us-ft",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", false},
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=bessel",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", false},
    {"+proj=tmerc +lon_0=9 +x_0=500000 +ellps=GRS80", "+proj=stere +lon_0=9 +x_0=500000 +ellps=GRS80", false},
    // A parameter the projection does not read is compared on the parameters it reads, of a UTM zone too.
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +lonc=20 +ellps=GRS80",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=utm +zone=32 +lonc=20 +ellps=GRS80", "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", true},
    {"+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80", "+proj=utm +zone=32 +lonc=20 +ellps=GRS80", true},
    // A UTM zone's unit and datum shift are its own.
    {"+proj=utm +zone=32 +ellps=GRS80 +units=us-ft",
     "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80 +units=us-ft", true},
    {"+proj=utm +zone=32 +ellps=GRS80 +units=us-ft", "+proj=utm +zone=32 +ellps=GRS80", false},
    {"+proj=utm +zone=32 +ellps=GRS80 +towgs84=1,2,3", "+proj=utm +zone=32 +ellps=GRS80 +towgs84=1,2,4", false},
    // The Pseudo-Mercator's map is computed on the sphere of its semi-major axis.
    {kPseudoMercator, "+proj=merc +a=6378137 +b=6378137", true},
    {"+proj=merc +a=6378137 +b=6378137", kPseudoMercator, true},
    {kPseudoMercator, "+proj=merc +ellps=WGS84", false},
    // Other kinds are compared as they are.
    {"+proj=longlat +ellps=GRS80", "+proj=longlat +ellps=GRS80", true},
    {"+proj=longlat +ellps=GRS80", "+proj=utm +zone=32 +ellps=GRS80", false},
    {"+proj=utm +zone=32 +ellps=GRS80", "+proj=longlat +ellps=GRS80", false},
};

TEST(IdentificationForm, AnswersAsTheCrssThemselves) {
  for (const Pair& p : kPairs) {
    const Crs known = text(p.known);
    const IdentificationCandidate candidate(text(p.candidate));
    ASSERT_EQ(same_for_identification(known, candidate.crs), p.same) << p.known << " | " << p.candidate;
    for (bool readings : {false, true}) {
      IdentificationForm form(known, readings);
      EXPECT_EQ(same_for_identification(form, candidate.form), p.same) << p.known << " | " << p.candidate;
      // Asked again, with the readings the first comparison made.
      EXPECT_EQ(same_for_identification(form, candidate.form), p.same) << p.known << " | " << p.candidate;
    }
  }
}

TEST(IdentificationForm, KeyIsTheProjectedKey) {
  for (const Pair& p : kPairs) {
    const Crs known = text(p.known);
    const IdentificationForm form(known, false);
    if (const ProjectedCrs* projected = known.as_projected()) {
      EXPECT_EQ(form.key(), projected_key(*projected)) << p.known;
    } else {
      EXPECT_FALSE(form.key().has_value()) << p.known;
    }
  }
}

// A zone's central meridian is written as format_shortest writes it, whole or not, large or small.
TEST(IdentificationForm, ZoneMeridianWrittenAsTheShortestForm) {
  for (const std::string zone : {"1", "30", "30.5", "32", "60", "-7", "61.25", "1e20", "2e14"}) {
    ProjectedCrs utm;
    utm.conversion.method = "utm";
    utm.conversion.proj_params = {{"zone", zone}};
    const ProjectedCrs tm = as_transverse_mercator(utm);
    ASSERT_EQ(tm.conversion.method, "tmerc") << zone;
    const ProjParam* lon_0 = first_proj_param(tm.conversion.proj_params, "lon_0");
    ASSERT_NE(lon_0, nullptr) << zone;
    EXPECT_EQ(lon_0->value, common::format_shortest(6.0 * common::parse_double(zone).value() - 183.0)) << zone;
  }
}

// CRSs of one map stated alike but for a unit, a unit entry of the PROJ view, a parameter only the EPSG view
// holds or a value that is no number: a form compared before its readings are made (which then reads the
// candidate's where they are its own) answers as the CRSs themselves, every one against every other.
ProjectedCrs& projected(Crs& crs) { return std::get<ProjectedCrs>(crs.payload()); }

std::vector<Crs> alike_but_for_details() {
  const std::string lcc =
      "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 +ellps=GRS80";
  std::vector<Crs> out;
  for (const std::string& t : std::vector<std::string>{
           "+proj=utm +zone=32 +ellps=GRS80", "+proj=utm +zone=32 +ellps=GRS80 +units=m",
           "+proj=utm +zone=32 +ellps=GRS80 +units=us-ft", "+proj=utm +zone=32 +ellps=GRS80 +to_meter=0.3048",
           "+proj=utm +zone=32 +ellps=GRS80 +units=ft", "+proj=utm +zone=32 +units=m +ellps=GRS80 +units=ft",
           "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80",
           "+proj=tmerc +lon_0=9 +k_0=0.9996 +x_0=500000 +ellps=GRS80 +units=m",
           "+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000.0004 +ellps=GRS80", lcc, lcc + " +units=m",
           lcc + " +units=km", lcc + " +to_meter=1000"}) {
    out.push_back(text(t));
  }
  // The EPSG view's parameters and the PROJ view's values changed in place.
  for (const std::string& t : {std::string("+proj=utm +zone=32 +ellps=GRS80"), lcc}) {
    Crs with_other = text(t);
    projected(with_other).conversion.parameters.push_back(
        ConversionParameter::make("Unlisted parameter", 2, unit_metre()));
    out.push_back(with_other);
    Crs scaled = with_other;
    projected(scaled).conversion.parameters.back().value = 2000;
    projected(scaled).conversion.parameters.back().unit.factor = 0.001;
    out.push_back(scaled);
    Crs renamed = with_other;
    projected(renamed).conversion.parameters.back().name = "Other unlisted parameter";
    out.push_back(renamed);
    Crs not_a_number = with_other;
    projected(not_a_number).conversion.parameters.back().value = std::nan("");
    out.push_back(not_a_number);
  }
  for (const char* value : {"nan", "inf", "x"}) {
    Crs odd = text(lcc);
    for (ProjParam& p : projected(odd).conversion.proj_params) {
      if (p.key == "x_0") p.value = value;
    }
    out.push_back(odd);
  }
  return out;
}

// A form of all[i] made without its readings, compared with all[j]'s candidate twice (the second time with
// the readings the first made), answers as the CRSs themselves; their answer.
bool form_answers_as_crss(const std::vector<Crs>& all, std::size_t i, std::size_t j) {
  const IdentificationCandidate candidate{Crs(all[j])};
  const bool expected = same_for_identification(all[i], candidate.crs);
  IdentificationForm form(all[i], false);
  EXPECT_EQ(same_for_identification(form, candidate.form), expected) << i << " against " << j;
  EXPECT_EQ(same_for_identification(form, candidate.form), expected) << i << " against " << j << ", again";
  return expected;
}

TEST(IdentificationForm, AlikeButForDetailsAnswersAsTheCrssThemselves) {
  const std::vector<Crs> all = alike_but_for_details();
  std::size_t same = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      same += form_answers_as_crss(all, i, j) ? 1 : 0;
    }
  }
  // Some of them are the same CRS, and not every one.
  EXPECT_GT(same, all.size());
  EXPECT_LT(same, all.size() * all.size());
}


// UTM zones as a text states them (by zone or by meridian, north or south, with entries after the zone, a
// zone of no whole meridian, beyond the zones, or of no number): a text's form keys and compares each
// without writing its transverse Mercator's view as the written view and the CRSs themselves do.
std::vector<Crs> utm_zones() {
  const std::vector<std::vector<ProjParam>> views = {
      {{"zone", "1"}},
      {{"zone", "32"}},
      {{"zone", "32"}, {"south", std::nullopt}},
      {{"south", std::nullopt}, {"zone", "32"}},
      {{"zone", "33"}},
      {{"zone", "60"}, {"south", std::nullopt}},
      {{"zone", "-7"}},
      {{"zone", "2e14"}},
      {{"zone", "1e20"}},
      {{"zone", "30.5"}},
      {{"zone", "32.0"}},
      {{"zone", "x"}},
      {{"lon_0", "9"}},
      {{"lon_0", "10"}},
      {{"zone", "32"}, {"lon_0", "20"}},
      {{"zone", "32"}, {"units", "us-ft"}},
      {{"zone", "32"}, {"to_meter", "1"}},
      {{"zone", "32"}, {"lonc", "20"}},
      {{"zone", "32"}, {"x_0", "500000"}},
      {{"zone", "32"}, {"x_0", "inf"}},
      {{"zone", "32"}, {"k_0", "0.9996"}, {"units", "m"}},
      {{"units", "m"}, {"zone", "32"}, {"k_0", "0.9996"}},
  };
  std::vector<Crs> out;
  for (const std::vector<ProjParam>& view : views) {
    Crs crs = text("+proj=utm +zone=32 +ellps=GRS80");
    projected(crs).conversion.proj_params = view;
    out.push_back(std::move(crs));
  }
  out.push_back(text("+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +ellps=GRS80"));
  out.push_back(text("+proj=tmerc +lon_0=9 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80"));
  return out;
}

// The view of a conversion as the comparison of views reads it: a UTM zone's written out.
std::vector<ProjParam> compared_view(const Conversion& conversion) {
  return transverse_mercator_view(conversion).value_or(conversion.proj_params);
}

TEST(IdentificationForm, UtmZonesKeyedAndComparedAsWrittenViews) {
  const std::vector<Crs> all = utm_zones();
  std::size_t same = 0, alike = 0, origins = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ProjectedCrs& a = *all[i].as_projected();
    EXPECT_EQ(IdentificationForm(all[i], false).key(), projected_key(a)) << i;
    // The origin is the written view's, read as the operation reads it.
    if (const std::optional<UtmViewOrigin> origin = utm_view_origin(a.conversion)) {
      const std::vector<ProjParam> view = compared_view(a.conversion);
      const auto value = [&](const char* key) { return first_proj_param(view, key)->value.value(); };
      EXPECT_EQ(origin->false_easting, engine::param_value_f64(value("x_0"))) << i;
      EXPECT_EQ(origin->false_northing, engine::param_value_f64(value("y_0"))) << i;
      EXPECT_EQ(origin->central_meridian, engine::param_value_angle(value("lon_0"))) << i;
      ++origins;
    }
    for (std::size_t j = 0; j < all.size(); ++j) {
      const ProjectedCrs& b = *all[j].as_projected();
      const std::optional<bool> views = utm_views_alike(a.conversion, b.conversion);
      const bool zones = transverse_mercator_view(a.conversion) && transverse_mercator_view(b.conversion);
      ASSERT_EQ(views.has_value(), zones) << i << " against " << j;
      if (zones) {
        EXPECT_EQ(*views, same_but_unit_entries(compared_view(a.conversion), compared_view(b.conversion)))
            << i << " against " << j;
        alike += *views ? 1 : 0;
      }
      same += form_answers_as_crss(all, i, j) ? 1 : 0;
    }
  }
  // Zones of whole meridians and others; views alike beyond each against itself, and CRSs the same beyond
  // those.
  EXPECT_GT(origins, all.size() / 2);
  EXPECT_LT(origins, all.size() - 2);
  EXPECT_GT(alike, all.size());
  EXPECT_GT(same, alike);
  EXPECT_LT(same, all.size() * all.size());
}

// A UTM zone as the dataset keeps it: its PROJ view, and the EPSG parameters its zone stands for.
Crs dataset_zone(std::vector<ConversionParameter> extra = {}) {
  Crs crs = text("+proj=utm +zone=32 +ellps=GRS80");
  std::vector<ConversionParameter>& parameters = projected(crs).conversion.parameters;
  parameters = {ConversionParameter::make("Latitude of natural origin", 0, unit_degree()),
                ConversionParameter::make("Longitude of natural origin", 9, unit_degree()),
                ConversionParameter::make("Scale factor at natural origin", 0.9996, unit_unity()),
                ConversionParameter::make("False easting", 500000, unit_metre()),
                ConversionParameter::make("False northing", 0, unit_metre())};
  parameters.insert(parameters.end(), extra.begin(), extra.end());
  return crs;
}

// The readings of a text's map are not made where the views are alike and the EPSG parameters the readings
// read by name (those without a PROJ key) are too: a UTM zone read from a PROJ text states none of those of
// its zone, which the dataset's zone states, and is that zone as read. Where the answer is given, it is the
// one the readings made give.
TEST(IdentificationForm, ReadingsAgreeAsReadWithoutTheParametersTheViewStates) {
  const Crs plain = text("+proj=utm +zone=32 +ellps=GRS80");
  const Crs feet = text("+proj=utm +zone=32 +ellps=GRS80 +units=us-ft");
  const Crs named = dataset_zone();
  const Crs unlisted = dataset_zone({ConversionParameter::make("Unlisted parameter", 2, unit_metre())});
  const Crs unlisted_other = dataset_zone({ConversionParameter::make("Unlisted parameter", 3, unit_metre())});
  struct Case {
    const Crs* a;
    const Crs* b;
    std::optional<bool> answer;
  };
  const Case cases[] = {
      {&plain, &named, true},
      {&named, &plain, true},
      {&named, &named, true},
      {&feet, &named, false},
      {&plain, &unlisted, std::nullopt},
      {&unlisted, &plain, std::nullopt},
      {&unlisted, &unlisted, true},
      {&unlisted, &unlisted_other, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ProjectedCrs& a = *cases[i].a->as_projected();
    const ProjectedCrs& b = *cases[i].b->as_projected();
    const std::vector<ProjParam> view_a = compared_view(a.conversion);
    const ConversionReadings rb = conversion_readings(b, "tmerc", compared_view(b.conversion));
    const std::optional<bool> views = utm_views_alike(a.conversion, b.conversion);
    ASSERT_TRUE(views.has_value()) << i;
    const std::optional<bool> answer =
        readings_agree_as_read(*views, a, b, rb, readings_agree_with_themselves(rb));
    EXPECT_EQ(answer, cases[i].answer) << i;
    if (answer.has_value()) {
      const std::optional<ValueAgreement> made = readings_agree(conversion_readings(a, "tmerc", view_a), rb);
      EXPECT_EQ(*answer, made == ValueAgreement::Same) << i;
    }
  }
}
}  // namespace
}  // namespace meridra::crs
