/*
 * Keeps the built-in definitions as constant arrays, mostly as text, and finds rows by a linear
 * scan on the name. The pointers and spans handed out refer to those static arrays, so they stay
 * valid for the whole run. A meridian's angle text is parsed at each request, while the datum
 * shifts are parsed together once and then picked by the row's position. That is why a datum row
 * has to travel by reference or pointer: a copy has no position in the table.
 */
#include "engine/core/builtin_tables.hpp"

#include <iterator>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "engine/core/dms.hpp"

namespace meridra::engine {

namespace {

// The trailing letter gives the hemisphere. For paris the text stands for 2 + 20/60 + 14.025/3600,
// about 2.337229 degrees east.
constexpr PrimeMeridianDef kPrimeMeridians[] = {
    {"greenwich", "0dE"},
    {"lisbon", "9d07'54.862\"W"},
    {"paris", "2d20'14.025\"E"},
    {"bogota", "74d04'51.3\"W"},
    {"madrid", "3d41'16.58\"W"},
    {"rome", "12d27'8.4\"E"},
    {"bern", "7d26'22.5\"E"},
    {"jakarta", "106d48'27.79\"E"},
    {"ferro", "17d40'W"},
    {"brussels", "4d22'4.71\"E"},
    {"stockholm", "18d3'29.8\"E"},
    {"athens", "23d42'58.815\"E"},
    {"oslo", "10d43'22.5\"E"},
    {"copenhagen", "12d34'40.35\"E"},
};

// A definition has to start with one of the two prefixes shift_of_row knows, and a towgs84 list
// has to hold three or seven numbers; anything else makes the row's shift an error.
constexpr DatumDef kDatums[] = {
    {"WGS84", "towgs84=0,0,0", "WGS84", ""},
    {"GGRS87", "towgs84=-199.87,74.79,246.62", "GRS80", "Greek_Geodetic_Reference_System_1987"},
    {"NAD83", "towgs84=0,0,0", "GRS80", "North_American_Datum_1983"},
    {"NAD27", "nadgrids=@conus,@alaska,@ntv2_0.gsb,@ntv1_can.dat", "clrk66", "North_American_Datum_1927"},
    {"potsdam", "nadgrids=@BETA2007.gsb", "bessel", "Potsdam Rauenberg 1950 DHDN"},
    {"carthage", "towgs84=-263.0,6.0,431.0", "clrk80ign", "Carthage 1934 Tunisia"},
    {"hermannskogel", "towgs84=577.326,90.129,463.919,5.137,1.474,5.297,2.4232", "bessel", "Hermannskogel"},
    {"ire65", "towgs84=482.530,-130.596,564.557,-1.042,-0.214,-0.631,8.15", "mod_airy", "Ireland 1965"},
    {"nzgd49", "towgs84=59.47,-5.04,187.44,0.47,-0.1,1.024,-4.5993", "intl", "New Zealand Geodetic Datum 1949"},
    {"OSGB36", "towgs84=446.448,-125.157,542.060,0.1502,0.2470,0.8421,-20.4894", "airy", "Airy 1830"},
};

// The text and the number of a row are written separately and nothing here checks one against the
// other, so change both together. The text may be a quotient: 1/39.37 is about 0.0254000508, the
// factor of us-in.
constexpr LinearUnitDef kLinearUnits[] = {
    {"km", "1000", "Kilometer", 1000.0},
    {"m", "1", "Meter", 1.0},
    {"dm", "1/10", "Decimeter", 0.1},
    {"cm", "1/100", "Centimeter", 0.01},
    {"mm", "1/1000", "Millimeter", 0.001},
    {"kmi", "1852", "International Nautical Mile", 1852.0},
    {"in", "0.0254", "International Inch", 0.0254},
    {"ft", "0.3048", "International Foot", 0.3048},
    {"yd", "0.9144", "International Yard", 0.9144},
    {"mi", "1609.344", "International Statute Mile", 1609.344},
    {"fath", "1.8288", "International Fathom", 1.8288},
    {"ch", "20.1168", "International Chain", 20.1168},
    {"link", "0.201168", "International Link", 0.201168},
    {"us-in", "1/39.37", "U.S. Surveyor's Inch", 0.0254000508001016},
    {"us-ft", "0.304800609601219", "U.S. Surveyor's Foot", 0.3048006096012192},
    {"us-yd", "0.914401828803658", "U.S. Surveyor's Yard", 0.9144018288036576},
    {"us-ch", "20.11684023368047", "U.S. Surveyor's Chain", 20.116840233680467},
    {"us-mi", "1609.347218694437", "U.S. Surveyor's Statute Mile", 1609.3472186944373},
    {"ind-yd", "0.91439523", "Indian Yard", 0.91439523},
    {"ind-ft", "0.30479841", "Indian Foot", 0.30479841},
    {"ind-ch", "20.11669506", "Indian Chain", 20.11669506},
};

// The two forms of deg differ in their last digit but round to the same double.
constexpr AngularUnitDef kAngularUnits[] = {
    {"rad", "1.0", "Radian", 1.0},
    {"deg", "0.017453292519943296", "Degree", 0.017453292519943295},
    {"grad", "0.015707963267948967", "Grad", 0.015707963267948967},
};

// Taking the array by reference lets N be deduced and makes the result point into the table
// itself, which datum_towgs84 needs to work out a row's index.
template <class Row, std::size_t N>
const Row* find_row(const Row (&table)[N], std::string_view name) noexcept {
  for (const Row& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

std::span<const PrimeMeridianDef> prime_meridian_table() noexcept { return kPrimeMeridians; }
std::span<const DatumDef> datum_table() noexcept { return kDatums; }
std::span<const LinearUnitDef> linear_unit_table() noexcept { return kLinearUnits; }
std::span<const AngularUnitDef> angular_unit_table() noexcept { return kAngularUnits; }

const PrimeMeridianDef* prime_meridian_by_name(std::string_view name) noexcept {
  return find_row(kPrimeMeridians, name);
}

OpResult<double> prime_meridian_offset(std::string_view name) {
  const PrimeMeridianDef* pm = prime_meridian_by_name(name);
  // An unlisted name fails here; a listed one gives whatever dms_to_rad makes of its text, errors
  // included.
  if (pm == nullptr) return illegal_value();
  return dms_to_rad(pm->longitude);
}

const DatumDef* datum_by_name(std::string_view name) noexcept { return find_row(kDatums, name); }
const LinearUnitDef* linear_unit_by_name(std::string_view name) noexcept { return find_row(kLinearUnits, name); }
const AngularUnitDef* angular_unit_by_name(std::string_view name) noexcept {
  return find_row(kAngularUnits, name);
}

namespace {

// The shift a row's definition states.
OpResult<DatumShift> shift_of_row(const DatumDef& row) {
  // The prefix chooses the kind of shift, then the count of numbers chooses between the three- and
  // seven-value forms.
  std::string_view def = row.definition;
  constexpr std::string_view kTowgs84 = "towgs84=";
  constexpr std::string_view kNadgrids = "nadgrids=";
  if (def.size() >= kTowgs84.size() && def.substr(0, kTowgs84.size()) == kTowgs84) {
    std::string_view rest = def.substr(kTowgs84.size());
    // One slot more than the longest valid list: eight numbers fit and are refused by their count
    // below, a ninth is refused before it could be written past the end.
    double values[8];
    std::size_t count = 0;
    while (true) {
      std::size_t comma = rest.find(',');
      // Without a comma the count is npos and the piece is all that remains; after a trailing
      // comma one more, empty piece is parsed.
      std::string_view piece = common::trim_unicode_whitespace(rest.substr(0, comma));
      std::optional<double> v = common::parse_double(piece);
      if (!v) return illegal_value();
      if (count == 8) return illegal_value();
      values[count++] = *v;
      // This must come before the cut below, as npos + 1 wraps to 0 and the same piece would be
      // read again.
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
    if (count == 7)
      return DatumShift{Shift7{values[0], values[1], values[2], values[3], values[4], values[5], values[6]}};
    if (count == 3) {
      // Three zeros become ZeroShift for these two names only; in another row they would stay a
      // Shift3 of zeros. GGRS87 gives Shift3{-199.87, 74.79, 246.62}.
      if ((row.name == "WGS84" || row.name == "NAD83") && values[0] == 0 && values[1] == 0 && values[2] == 0) {
        return DatumShift{ZeroShift{}};
      }
      return DatumShift{Shift3{values[0], values[1], values[2]}};
    }
    return illegal_value();
  }
  // At least one character has to follow the prefix. The grid names are not read here; the result
  // only says that the row has no numeric shift.
  if (def.size() > kNadgrids.size() && def.substr(0, kNadgrids.size()) == kNadgrids) {
    return DatumShift{NoShiftValues{}};
  }
  return illegal_value();
}

}  // namespace

OpResult<DatumShift> datum_towgs84(const DatumDef& row) {
  // Every text that names a datum asks for its shift: the rows' shifts, which hang on nothing else, are
  // read once, all together, when one is first asked for.
  static const std::vector<OpResult<DatumShift>> shifts = [] {
    std::vector<OpResult<DatumShift>> all;
    all.reserve(std::size(kDatums));
    // Results are stored in table order, failed ones too, so that entry i belongs to row i.
    for (const DatumDef& r : kDatums) all.push_back(shift_of_row(r));
    return all;
  }();
  // The row's address gives the index: NAD27, the fourth row, is entry 3. A reference to a copied
  // row would make this subtraction undefined.
  return shifts[static_cast<std::size_t>(&row - kDatums)];
}

OpResult<DatumShift> datum_towgs84(std::string_view name) {
  const DatumDef* row = datum_by_name(name);
  if (row == nullptr) return illegal_value();
  return datum_towgs84(*row);
}

}  // namespace meridra::engine
