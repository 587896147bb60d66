// A projected CRS whose parameters are stated with other digits than the EPSG dataset writes them with is its
// code by one rule for to_epsg and `==`: each value rounds to the dataset's at the dataset's last digit and the
// two place every point of the code's area within a millimetre, or, where the last digit is rounded the other
// way (within a whole unit of it), within half a millimetre; a whole digit off is another CRS, but for a
// parameter the projection does not read. For a sample of the dataset's current projected CRSs (every fifth
// code, and the State Plane zones whose other spellings made the rule: Florida East and West, Alaska zone 1),
// each false origin, scale factor and angle of the conversion is moved in the CRS's WKT2 without identifiers
// or area by 0.4, 0.75 and 1 of its last digit, found here from the dataset's own value and unit: the decimals
// of the value as the dataset stores it (of the seconds of a sexagesimal angle, or of its degrees where they
// are fewer digits), a round value counting as written to the thousandth of its unit and at most a millimetre,
// to nine decimals of a scale factor, to 0.0001" of an angle. Where the points decide, they are taken from
// the transformers of the code and of the text from the code's geographic CRS on a grid over the code's area
// (a case within 15 % of the distance is left to the rule's own grid), and a parameter is unread where a move
// far beyond its digits moves no point. Each text's to_epsg and `==` agree on every case.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <numeric>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "code_against_text.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "module_answers.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

// Every 5th current projected CRS in code order, and these; MERIDRA_DIGITS_SWEEP_ALL=1 takes every one (some
// 20 s).
constexpr std::size_t kStride = 5;
const std::set<std::string> kNamed = {"26958", "2236", "26959", "2237", "26931"};

constexpr double kArcSecond = std::numbers::pi / 648000;

std::string number(double x) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  return ec == std::errc() ? std::string(buffer, end) : "nan";
}

// The decimals of a stored value as its shortest text writes them; none for a value written with an exponent.
std::optional<int> decimals_of(double value) {
  const std::string text = number(value);
  if (text.find_first_of("eE") != std::string::npos) return std::nullopt;
  const std::size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

struct DatasetParameter {
  std::string code;
  double step = 0;  // the last digit, in SI units
  double sign = 1;  // the way to move it so that its text keeps all its digits
  std::string type;  // angle, length or scale

  // A move far beyond any digit: a parameter whose projection moves no point by it is one it does not read.
  double far() const { return type == "angle" ? 1e-3 : type == "length" ? 1.0 : 1e-5; }
};

// The last digit of a value, in SI units, and the way to move the value by a whole one so that it is written
// with as many digits: a value moved onto a last 0 would be written with a digit fewer, and agree with the
// dataset's to that coarser digit.
struct LastDigit {
  double step = 0;
  double sign = 1;
};

// The way to move a value of that sign whose magnitude ends in `digit` away from a last 0.
double away_from_zero_digit(double value, std::int64_t digit) {
  const double magnitude_up = digit == 9 ? -1 : 1;
  return value < 0 ? -magnitude_up : magnitude_up;
}

// The last decimal of an angle of `total` units of 1/`per_second` second in degrees, where it is written with
// at most ten decimals there (the fraction's reduced denominator divides 10^d), and that decimal's digit.
struct DegreeDigit {
  double step = 0;
  std::int64_t digit = 0;
};
std::optional<DegreeDigit> degree_digit(std::int64_t total, std::int64_t per_second) {
  const std::int64_t whole = 3600 * per_second;
  const std::int64_t common = std::gcd(total, whole);
  const std::int64_t numerator = total / common, denominator = whole / common;
  std::int64_t power = 1;
  for (int d = 0; d <= 10; ++d, power *= 10) {
    if (power % denominator != 0) continue;
    // The angle is numerator * (10^d / denominator) units of the d-th decimal; the last digit of a product is
    // that of the last digits'.
    return DegreeDigit{std::pow(10.0, -d) * std::numbers::pi / 180, numerator % 10 * (power / denominator % 10) % 10};
  }
  return std::nullopt;
}

// The last digit of a sexagesimal angle the dataset writes as DDD.MMSSsss with `n` decimals, more than four
// (a part of a second): the seconds' last decimal, or the degrees' where the angle in degrees is written with
// fewer digits (53d18'56.91582" is 53.31580995 degrees), as the comparison counts the shorter spelling. Found
// with whole numbers: the angle is `total` units of the seconds' last decimal. A move by one unit of the
// seconds is made the way its result is not written with fewer digits in degrees either (162555.253578" is
// 45.154237105 degrees); none where both ways are.
std::optional<LastDigit> sexagesimal_last_digit(double value, const std::string& text, int n) {
  const std::size_t point = text.find('.');
  const std::string digits = text.substr(point + 1);
  const std::int64_t degrees = std::llabs(std::stoll(text.substr(0, point)));
  std::int64_t per_second = 1;
  for (int i = 4; i < n; ++i) per_second *= 10;
  const std::int64_t total =
      ((degrees * 60 + std::stoll(digits.substr(0, 2))) * 60 + std::stoll(digits.substr(2, 2))) * per_second +
      std::stoll(digits.substr(4));
  const double seconds_step = kArcSecond / static_cast<double>(per_second);
  if (const std::optional<DegreeDigit> in_degrees = degree_digit(total, per_second);
      in_degrees.has_value() && in_degrees->step > seconds_step) {
    return LastDigit{in_degrees->step, away_from_zero_digit(value, in_degrees->digit)};
  }
  for (const std::int64_t magnitude_up : {1, -1}) {
    const std::int64_t moved = total + magnitude_up;
    const std::optional<DegreeDigit> moved_degrees = degree_digit(moved, per_second);
    if (moved % 10 != 0 && (!moved_degrees.has_value() || moved_degrees->step <= seconds_step)) {
      const double up = static_cast<double>(magnitude_up);
      return LastDigit{seconds_step, value < 0 ? -up : up};
    }
  }
  return std::nullopt;
}

// The last digit the dataset publishes a parameter with, in SI units (radians, metres, unity); none for a
// parameter of another kind (a coefficient) or one written with an exponent. `uom` is the unit's code, `type`
// its kind and `size` its size in SI units.
std::optional<DatasetParameter> published(const std::string& code, double value, const std::string& uom,
                                          const std::string& type, double size) {
  const std::optional<int> n = decimals_of(value);
  if (!n.has_value()) return std::nullopt;
  const std::string text = number(value);
  LastDigit last{0, away_from_zero_digit(value, *n > 0 ? text.back() - '0' : 0)};
  double roundest = 0;
  if (type == "angle") {
    const double degree = std::numbers::pi / 180;
    // DDD.MMSSsss: the first two decimals count minutes, the next two seconds, the rest their decimals.
    if (uom != "9110") last.step = std::pow(10.0, -*n) * size;
    else if (*n == 0) last.step = degree;
    else if (*n <= 2) last.step = std::pow(10.0, 2 - *n) * degree / 60;
    else if (*n <= 4) last.step = std::pow(10.0, 4 - *n) * kArcSecond;
    else if (const std::optional<LastDigit> found = sexagesimal_last_digit(value, text, *n)) last = *found;
    else return std::nullopt;
    roundest = 1e-4 * kArcSecond;
  } else if (type == "length") {
    last.step = std::pow(10.0, -*n) * size;
    roundest = std::fmin(1e-3 * size, 1e-3);
  } else if (type == "scale") {
    last.step = std::pow(10.0, -*n);
    roundest = 1e-9;
  } else {
    return std::nullopt;
  }
  // A round value counts as written to the finest digit of its kind, which a move by one keeps.
  if (last.step > roundest) return DatasetParameter{code, roundest, 1.0, type};
  return DatasetParameter{code, last.step, last.sign, type};
}

// The parameters of a CRS's conversion that the dataset publishes as angles, lengths or scale factors, but
// the evaluation point of the modified Krovak (8617, 8618), which its projection fixes: a text stating
// another is compared as stating what the projection cannot compute.
std::vector<DatasetParameter> dataset_parameters(const std::string& conversion) {
  std::vector<DatasetParameter> out;
  for (const SqlRow& row : testing::dataset_rows(
           "SELECT v.parameter_code, v.parameter_value, v.uom_code, u.unit_of_meas_type, u.factor_b / u.factor_c "
           "FROM epsg_coordoperationparamvalue v JOIN epsg_unitofmeasure u ON u.uom_code = v.uom_code WHERE "
           "v.coord_op_code = " + conversion + " AND v.parameter_code NOT IN (8617, 8618) ORDER BY "
           "v.parameter_code")) {
    const std::optional<double> value = column_number(row, 1);
    if (!value.has_value()) continue;
    std::optional<DatasetParameter> parameter =
        published(testing::row_text(row, 0), *value, testing::row_text(row, 2), testing::row_text(row, 3),
                  column_number(row, 4).value_or(NAN));
    if (parameter.has_value()) out.push_back(std::move(*parameter));
  }
  return out;
}

// The WKT2 with the parameter of that EPSG code moved by `by` (SI units), in the unit the text writes it in;
// none where the text states no such parameter.
std::optional<std::string> moved(const std::string& wkt, const std::string& parameter, double by) {
  const std::size_t conversion = wkt.find("CONVERSION[");
  const std::size_t id = wkt.find("ID[\"EPSG\"," + parameter + "]", conversion);
  if (conversion == std::string::npos || id == std::string::npos) return std::nullopt;
  const std::size_t start = wkt.rfind("PARAMETER[\"", id);
  const std::size_t name_end = wkt.find("\",", start);
  if (start == std::string::npos || start < conversion || name_end > id) return std::nullopt;
  const std::size_t value_at = name_end + 2;
  const std::size_t value_end = wkt.find(',', value_at);
  const std::size_t unit = wkt.find("UNIT[\"", value_end);
  const std::size_t factor_at = wkt.find("\",", unit);
  if (value_end > id || unit > id || factor_at > id) return std::nullopt;
  double value = 0, factor = 0;
  const char* factor_end = wkt.data() + wkt.find(']', factor_at);
  if (std::from_chars(wkt.data() + value_at, wkt.data() + value_end, value).ec != std::errc() ||
      std::from_chars(wkt.data() + factor_at + 2, factor_end, factor).ec != std::errc() || !(factor > 0)) {
    return std::nullopt;
  }
  std::string out = wkt;
  out.replace(value_at, value_end - value_at, number(value + by / factor));
  return out;
}

// The text as a user holds it: without identifiers, and without the area of use (an ESRI .prj has none).
std::string as_held(const std::string& wkt) {
  std::string text = testing::without_identifiers(wkt);
  const std::size_t usage = text.find(",\n    USAGE[");
  if (usage == std::string::npos) return text;
  // The USAGE element ends at the bracket that closes its own, quoted texts aside.
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = text.find('[', usage); i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted) continue;
    if (text[i] == '[') ++depth;
    if (text[i] == ']' && --depth == 0) return text.erase(usage, i + 1 - usage);
  }
  return text;
}

// The farthest two transformers from the code's geographic CRS `base` place the points of a grid over the
// code's area, in metres; infinite where only one places a point. The points are given as the base counts
// them: from its prime meridian, in its angle unit (the grads of NTF (Paris)).
double farthest_apart(const transformer::Facade& of_code, const transformer::Facade& of_text, const crs::Crs& code,
                      const crs::Crs& base) {
  const crs::Usage& usage = **code.usage();
  const double width = usage.east >= usage.west ? usage.east - usage.west : usage.east + 360 - usage.west;
  const double unit = code.axis_at(0)->unit_factor;
  const double angle_unit = base.axis_at(0)->unit_factor;
  const double meridian = base.geodetic_base()->datum.prime_meridian.longitude;
  constexpr int kLines = 9;
  double out = 0;
  for (int i = 0; i < kLines; ++i) {
    for (int j = 0; j < kLines; ++j) {
      const double lon = ((usage.west + width * i / (kLines - 1)) * crs::kDegToRad - meridian) / angle_unit;
      const double lat = (usage.south + (usage.north - usage.south) * j / (kLines - 1)) * crs::kDegToRad / angle_unit;
      const testing::PointResult a = of_code.transform_3d(lon, lat, 0), b = of_text.transform_3d(lon, lat, 0);
      const bool placed_a = a.ok() && std::isfinite(a->x) && std::isfinite(a->y);
      const bool placed_b = b.ok() && std::isfinite(b->x) && std::isfinite(b->y);
      if (!placed_a && !placed_b) continue;
      if (placed_a != placed_b) return INFINITY;
      out = std::fmax(out, std::hypot(a->x - b->x, a->y - b->y) * unit);
    }
  }
  return out;
}

// How far a parameter is moved, in its last published digits, and the distance the points must keep to.
struct Move {
  const char* name;
  double digits;
  double within_metres;  // 0: a whole digit, never the code where the projection reads the parameter
};
constexpr Move kMoves[] = {{"rounded", 0.4, 1e-3}, {"rounded the other way", 0.75, 0.5e-3}, {"a whole digit", 1.0, 0}};

bool has_area(const crs::Crs& crs) {
  const std::optional<crs::Usage>* usage = crs.usage();
  return usage != nullptr && usage->has_value() && (*usage)->north > (*usage)->south;
}

TEST(PublishedDigitsSweep, EachParameterIsTheCodesWithinItsDigitsAndPointsAndNotBeyond) {
  // But the Belgian variant of the Lambert conic (method 9803, EPSG:31300): its PROJ form states its longitude
  // turned by 29.2985" over the cone's constant, a number of no last digit, so a text moved within the digits
  // of the latitudes or longitude it is made of is another CRS.
  const SqlRows codes = testing::dataset_rows(
      "SELECT c.coord_ref_sys_code, c.projection_conv_code FROM epsg_coordinatereferencesystem c JOIN "
      "epsg_coordoperation o ON o.coord_op_code = c.projection_conv_code WHERE c.coord_ref_sys_kind = 'projected' "
      "AND c.deprecated = 0 AND o.coord_op_method_code <> 9803 ORDER BY c.coord_ref_sys_code");
  ASSERT_GT(codes.size(), 5000u);
  const bool every = std::getenv("MERIDRA_DIGITS_SWEEP_ALL") != nullptr;
  testing::Faults faults;
  std::map<std::string, int> outcomes;
  int crss = 0;
  for (std::size_t index = 0; index < codes.size(); ++index) {
    const std::string code = testing::row_text(codes[index], 0);
    if (!every && index % kStride != 0 && kNamed.count(code) == 0) continue;
    const engine::OpResult<crs::Crs> own = crs_record_by_code(testing::embedded(), "EPSG", code);
    if (!own.ok() || !has_area(*own)) continue;
    const engine::OpResult<std::string> wkt = crs::write_wkt(*own, 0);
    const std::optional<crs::Crs> base = own->base_crs();
    if (!wkt.ok() || !base.has_value()) continue;
    // The text unmoved is the code, or the code is not one its text finds (a datum no name tells): left out.
    const engine::OpResult<crs::Crs> unmoved = crs::parse_wkt(as_held(*wkt));
    if (!unmoved.ok() || testing::to_epsg(*unmoved) != code) {
      ++outcomes["left out: its text is not the code"];
      continue;
    }
    const std::optional<transformer::Facade> of_code = testing::facade(*base, *own);
    if (!of_code.has_value()) continue;
    ++crss;
    for (const DatasetParameter& parameter : dataset_parameters(testing::row_text(codes[index], 1))) {
      for (const Move& move : kMoves) {
        const std::optional<std::string> text =
            moved(*wkt, parameter.code, parameter.sign * move.digits * parameter.step);
        if (!text.has_value()) {
          ++outcomes["left out: not in the text"];
          break;
        }
        const engine::OpResult<crs::Crs> read = crs::parse_wkt(as_held(*text));
        const std::string what = code + " " + parameter.code + " " + move.name;
        if (!read.ok()) {
          faults.add("moved text not read", what);
          continue;
        }
        const std::optional<std::string> found = testing::to_epsg(*read);
        const bool equal = testing::equal(*read, *own);
        // Another code of the same definition may come (the dataset states some twice).
        const bool found_code =
            found == code || (found.has_value() && equal && testing::equal(testing::by_code(*found), *own));
        if (found_code != equal) {
          faults.add("to_epsg and == disagree", what, "to_epsg " + found.value_or("none") + (equal ? ", ==" : ", !="));
          continue;
        }
        // A text that no transformer takes (a latitude of origin moved past the pole) places no point.
        const std::optional<transformer::Facade> of_text = testing::facade(*base, *read);
        const double apart = of_text.has_value() ? farthest_apart(*of_code, *of_text, *own, *base) : INFINITY;
        if (move.within_metres == 0) {
          // A parameter the projection does not read: the map is the code's whatever its value.
          const std::optional<std::string> far = moved(*wkt, parameter.code, parameter.far());
          const engine::OpResult<crs::Crs> far_read = crs::parse_wkt(as_held(*far));
          const std::optional<transformer::Facade> of_far =
              far_read.ok() ? testing::facade(*base, *far_read) : std::nullopt;
          const bool unread = of_far.has_value() && farthest_apart(*of_code, *of_far, *own, *base) < 1e-9;
          if (equal != unread) {
            faults.add(unread ? "unread parameter not the code" : "a whole digit off is the code", what);
          }
          ++outcomes[std::string(move.name) + (equal ? ": the code" : ": another CRS")];
          continue;
        }
        if (std::fabs(apart - move.within_metres) <= 0.15 * move.within_metres) {
          ++outcomes[std::string(move.name) + ": at the distance, left to the rule's grid"];
          continue;
        }
        const bool near = apart <= move.within_metres;
        if (equal != near) {
          faults.add(std::string(move.name) + (equal ? ", points apart, is the code" : ", points near, is not"), what,
                     number(apart * 1e3) + " mm");
        }
        ++outcomes[std::string(move.name) + (equal ? ": the code" : ": another CRS")];
      }
    }
  }
  std::cout << crss << " projected CRSs\n";
  for (const auto& [outcome, count] : outcomes) std::cout << "  " << outcome << ": " << count << "\n";
  faults.report();
  EXPECT_GT(crss, 1000);
  // The sweep meets each side of the rule.
  for (const char* outcome : {"rounded: the code", "rounded: another CRS", "rounded the other way: the code",
                              "rounded the other way: another CRS", "a whole digit: another CRS"}) {
    EXPECT_GT(outcomes[outcome], 0) << outcome;
  }
}

}  // namespace
}  // namespace meridra::db
