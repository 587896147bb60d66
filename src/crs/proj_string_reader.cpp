#include "crs/proj_string_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "compiler/ellipsoid_shape.hpp"
#include "compiler/projection_reading.hpp"
#include "compiler/tokenizer.hpp"
#include "crs/angle_range.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/kept_projection_readings.hpp"
#include "crs/known_key.hpp"
#include "crs/name_tables.hpp"
#include "crs/not_a_proj_string.hpp"
#include "crs/projected_unit.hpp"
#include "crs/units.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/checked_params.hpp"
#include "engine/core/dms.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/key_marks.hpp"

namespace meridra::crs {

using namespace std::string_view_literals;

using engine::CheckedParams;
using engine::Ellipsoid;
using engine::illegal_value;
using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;
using engine::ParamList;

namespace {

constexpr const char* kGeoidGridsRefused =
    "+geoidgrids is not supported in a CRS definition: use an EPSG vertical or compound CRS for the heights "
    "(e.g. EPSG:5773 for EGM96 height), or apply the grid with a pipeline step \"+proj=vgridshift +grids=...\"";

constexpr const char* kGeocentricHeightUnitRefused =
    "+vunits or +vto_meter other than metres is not supported on a geocentric CRS: its X, Y and Z are all "
    "lengths along axes through the earth's centre, in the unit of +units, and none of them is a height that "
    "a unit of its own could apply to";

constexpr const char* kGeocentricUnitRefused =
    "+units or +to_meter other than metres is not supported on a geocentric CRS: its X, Y and Z are metres";

// The keys of the CRS's own parts; "nadgrids" is the datum's shift, which a projection's step must not
// apply a second time.
constexpr std::array<std::string_view, 15> kStructuralKeys = {"proj", "ellps", "datum",   "towgs84", "nadgrids",
                                                              "pm",   "R",     "a",       "b",       "rf",
                                                              "f",    "es",    "e",       "no_defs", "type"};

// Whole digits few enough that a plain decimal holding no more is far below 1e15 (the range of angles) and
// reads as a finite number.
constexpr std::size_t kFewWholeDigits = 14;

// The longest angle the angle reader reads whole: it reads no more than 63 bytes of one.
constexpr std::size_t kLongestWholeAngle = 63;

// Whether the text is a plain decimal, an optional sign and digits with at most one point among or after
// them, with at most `whole_digits` digits before its point, and short enough for the angle reader: it reads
// whole, as a number (common::parse_double) and as an angle (engine::dms_to_rad_whole, in degrees), and is
// below 10^whole_digits.
bool is_plain_decimal(std::string_view text, std::size_t whole_digits) {
  if (text.size() > kLongestWholeAngle) return false;
  const std::optional<std::size_t> whole = common::plain_decimal_whole_digits(text);
  return whole.has_value() && *whole <= whole_digits;
}

// Whether the first token with the key holds a plain decimal of a few whole digits (is_plain_decimal), once
// trimmed as the checked readings trim it: it reads whole, as a finite number and as an angle, and is
// never refused.
bool plain_entry(const engine::ParamEntry* entry) {
  return entry != nullptr && entry->value.has_value() &&
         is_plain_decimal(common::trim_unicode_whitespace(*entry->value), kFewWholeDigits);
}

// Which entries of a text hold a plain decimal of a few whole digits (plain_entry), told once for the
// several checks that ask: most values are, and each check would otherwise scan them again. An entry past
// the first 64, or whose value is no plain decimal as it stands, is told as plain_entry tells it.
class PlainEntries {
 public:
  explicit PlainEntries(const ParamList& tokens) noexcept : tokens_(tokens) {
    const std::vector<engine::ParamEntry>& entries = tokens.entries();
    const std::size_t marked = std::min<std::size_t>(entries.size(), 64);
    for (std::size_t i = 0; i < marked; ++i) {
      const engine::ParamEntry& e = entries[i];
      if (e.value.has_value() && is_plain_decimal(*e.value, kFewWholeDigits)) plain_ |= std::uint64_t{1} << i;
    }
  }

  // Whether the value, as it stands (untrimmed), is a plain decimal of a few whole digits.
  bool as_written(const engine::ParamEntry& entry) const noexcept {
    const std::size_t at = static_cast<std::size_t>(&entry - tokens_.entries().data());
    if (at < 64) return (plain_ >> at) & 1U;
    return entry.value.has_value() && is_plain_decimal(*entry.value, kFewWholeDigits);
  }
  // plain_entry of an entry of the text (nullptr: absent).
  bool plain(const engine::ParamEntry* entry) const noexcept {
    return entry != nullptr && (as_written(*entry) || plain_entry(entry));
  }
  bool plain(std::string_view key) const noexcept { return plain(tokens_.find(key)); }
  const ParamList& tokens() const noexcept { return tokens_; }

 private:
  const ParamList& tokens_;
  std::uint64_t plain_ = 0;
};

// The value of the first token with the key, where the token holds it: the empty text for a bare key, none
// when absent.
std::optional<std::string_view> value_of(const ParamList& tokens, std::string_view key) {
  const engine::ParamEntry* entry = tokens.find(key);
  if (entry == nullptr) return std::nullopt;
  return entry->value.has_value() ? std::string_view(*entry->value) : std::string_view();
}

// The read stops at its first refusal. Refusals are rare: the code that makes and returns them is kept out
// of the way of the read's own (a call of a cold function marks its path cold).
[[gnu::cold]] common::Err<OpError> refused(OpError error) { return common::Err{std::move(error)}; }

// Returns the error of `status` (a Result) from the enclosing function, on that cold path.
#define MERIDRA_READ_CHECK(status)                                                    \
  do {                                                                                \
    auto meridra_read_status_ = (status);                                             \
    if (!meridra_read_status_.ok()) return refused(std::move(meridra_read_status_).error()); \
  } while (0)

// A parameter the reader cannot use, named as it was written: "PROJ string: "+ellps=foo" names ...".
[[gnu::cold]] OpError bad_parameter(const ParamList& tokens, std::string_view key, std::string_view what,
                                    OpErrorKind kind = OpErrorKind::IllegalArgValue) {
  return OpError(kind, "PROJ string: " + engine::written_param(tokens, key) + " " + std::string(what));
}

// The first number read that failed, by name; success when every number read.
[[gnu::cold]] OpError number_not_read(const CheckedParams& checked, std::string_view key) {
  const std::optional<std::string_view> value = value_of(checked.list(), key);
  const bool trailing = value.has_value() &&
                        engine::parse_leading_number(common::trim_unicode_whitespace(*value)).has_value() &&
                        !common::parse_double(common::trim_unicode_whitespace(*value)).has_value();
  return bad_parameter(checked.list(), key,
                       trailing ? "is not a finite number: characters follow the number" : "is not a finite number");
}

engine::OpStatus numbers_read(const CheckedParams& checked) {
  if (const std::optional<std::string>& key = checked.failed_key()) return common::Err{number_not_read(checked, *key)};
  return checked.status();
}

// The figure and its built-in keyword. The keyword is kept only when the figure was built from it, so
// that a writer never names a figure other than the one in use ("+R=10 +ellps=GRS80" is a sphere).
struct BuiltEllipsoid {
  Ellipsoid ellipsoid;
  std::optional<std::string> keyword;
};

// A refusal of the shared figure rules, as this reader words its messages.
[[gnu::cold]] OpError from_proj_string(OpError error) {
  return OpError(error.kind(), "PROJ string: " + error.fmt());
}

// The keys that name the datum's parts, each looked up once for the several readings that ask for it.
struct DatumKeys {
  std::optional<std::string_view> ellps;  // the value of "+ellps=" (empty when bare); none when absent
  std::optional<std::string_view> datum;  // the same of "+datum="
  // The built-in datum "+datum=" names; nullptr when absent or unknown to the table.
  const engine::DatumDef* datum_row = nullptr;
};

DatumKeys datum_keys(const ParamList& tokens) {
  DatumKeys keys{value_of(tokens, "ellps"), value_of(tokens, "datum")};
  if (keys.datum.has_value()) keys.datum_row = engine::datum_by_name(*keys.datum);
  return keys;
}

// The figure as a step of the same text makes it: "+R=" alone, or a named base ("+ellps=", "+datum=")
// whose axis and shape "+a=" and a shape key ("+rf=", "+f=", "+es=", "+e=", "+b=") replace. What makes no
// ellipsoid is refused by name; WGS84, so named, when nothing speaks of a figure.
OpResult<BuiltEllipsoid> build_ellipsoid(const CheckedParams& checked, const DatumKeys& keys) {
  const ParamList& tokens = checked.list();
  OpResult<std::optional<Ellipsoid>> sphere = engine::sphere_of_radius(checked);
  if (!sphere.ok()) return common::Err{from_proj_string(sphere.error())};
  if (sphere->has_value()) return BuiltEllipsoid{**sphere, std::nullopt};
  std::optional<Ellipsoid> base;
  std::optional<std::string> keyword;
  if (const std::optional<std::string_view> ellps = keys.ellps) {
    OpResult<Ellipsoid> e = Ellipsoid::named(*ellps);
    if (!e.ok()) {
      return common::Err{bad_parameter(tokens, "ellps", "names no ellipsoid the reader knows", e.error().kind())};
    }
    base = *e;
    keyword.emplace(*ellps);
  } else if (keys.datum.has_value()) {
    const engine::DatumDef* row = keys.datum_row;
    if (row == nullptr) return common::Err{bad_parameter(tokens, "datum", "names no datum the reader knows")};
    MERIDRA_TRY(Ellipsoid e, Ellipsoid::named(row->ellipsoid));
    base = e;
    keyword = std::string(row->ellipsoid);
  }
  OpResult<std::optional<Ellipsoid>> shaped = engine::shaped_ellipsoid(checked, base, engine::ShapeForm::AsWritten);
  if (!shaped.ok()) return common::Err{from_proj_string(shaped.error())};
  // A figure changed from the named one no longer carries its name.
  if (shaped->has_value()) return BuiltEllipsoid{**shaped, std::nullopt};
  if (base.has_value()) return BuiltEllipsoid{*base, std::move(keyword)};
  MERIDRA_TRY(Ellipsoid e, Ellipsoid::named("WGS84"));
  return BuiltEllipsoid{e, std::string("WGS84")};
}

// A datum keyword the table does not know names no figure: kept, it is written beside the "+ellps=" the
// figure was built from, and the text reads back. Beside a figure of numbers ("+R=7", "+a= +rf=") the text
// written would not read, the keyword coming first; such a keyword is refused, as it is where it decides
// the figure or the shift.
engine::OpStatus unknown_datum_beside_named_figure(const ParamList& tokens, const DatumKeys& keys,
                                                   const BuiltEllipsoid& built) {
  if (!keys.datum.has_value() || keys.datum_row != nullptr) return common::Unit{};
  if (keys.ellps.has_value() && built.keyword.has_value()) return common::Unit{};
  return common::Err{bad_parameter(tokens, "datum", "names no datum the reader knows")};
}

// A built-in datum keyword stands for its figure too, so it is kept only when that figure is the one in
// use: "+R=10 +datum=WGS84" is a sphere, and writing "+datum=WGS84" back would change it. A keyword the
// table does not know names no figure (writers follow it with the figure) and is always kept.
std::optional<std::string> datum_keyword_in_use(const DatumKeys& keys,
                                                const std::optional<std::string>& ellipsoid_keyword) {
  const std::optional<std::string_view> keyword = keys.datum;
  if (!keyword.has_value()) return std::nullopt;
  const engine::DatumDef* row = keys.datum_row;
  if (row == nullptr || (ellipsoid_keyword.has_value() && *ellipsoid_keyword == row->ellipsoid)) {
    return std::string(*keyword);
  }
  return std::nullopt;
}

// The 3 or 7 numbers of a "+towgs84=" list as parse_towgs84 reads them, read in place; none for a list
// of another length or with a piece that is no finite number.
std::optional<Towgs84> towgs84_list(std::string_view text) {
  std::array<double, 7> values{};
  std::size_t count = 0;
  Towgs84Cursor cursor{text};
  for (;;) {
    const Towgs84Piece piece = next_towgs84_value(cursor);
    if (piece.kind == Towgs84Piece::Kind::NotANumber) return std::nullopt;
    if (piece.kind == Towgs84Piece::Kind::End) break;
    // An eighth number makes a list of no length a shift has, whatever follows it.
    if (count == values.size()) return std::nullopt;
    values[count++] = piece.value;
  }
  if (count == 7) return Towgs84::seven(values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
  if (count == 3) return Towgs84::three(values[0], values[1], values[2]);
  return std::nullopt;
}

OpResult<std::optional<Towgs84>> read_towgs84(const ParamList& tokens, const DatumKeys& keys) {
  if (const std::optional<std::string_view> text = value_of(tokens, "towgs84")) {
    if (std::optional<Towgs84> shift = towgs84_list(*text)) return std::optional<Towgs84>(*shift);
    return common::Err{bad_parameter(tokens, "towgs84", "is not a list of 3 or 7 finite numbers")};
  }
  if (keys.datum.has_value()) {
    auto builtin = keys.datum_row != nullptr ? builtin_datum_towgs84(*keys.datum_row)
                                             : builtin_datum_towgs84(*keys.datum);
    if (!builtin.ok()) return common::Err{bad_parameter(tokens, "datum", "names no datum the reader knows")};
    return *builtin;
  }
  return std::optional<Towgs84>();
}

// The datum's shift to WGS 84 by grid files, for every kind of CRS: dropped, the points would go unshifted
// without a word. A key without grids names nothing to shift by.
OpResult<std::optional<std::string>> read_nadgrids(const ParamList& tokens) {
  const std::optional<std::string_view> grids = value_of(tokens, "nadgrids");
  if (!grids.has_value()) return std::optional<std::string>();
  if (common::trim_unicode_whitespace(*grids).empty()) {
    return common::Err{bad_parameter(tokens, "nadgrids", "names no grid file")};
  }
  // Every name of the list names a grid ("@" marks one optional): an empty one ("a.gsb,") names none, and
  // written back before another key it would take that key into the list.
  std::string_view rest = *grids;
  for (;;) {
    const std::size_t comma = rest.find(',');
    std::string_view name = common::trim_unicode_whitespace(rest.substr(0, comma));
    if (!name.empty() && name.front() == '@') name.remove_prefix(1);
    if (name.empty()) return common::Err{bad_parameter(tokens, "nadgrids", "names no grid file in one of its places")};
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return std::optional<std::string>(*grids);
}

// A prime meridian that is neither a built-in name nor an angle is kind IllegalArgValue: taken as Greenwich it would
// move every longitude. A bare key holds no value to misread.
OpResult<PrimeMeridian> read_prime_meridian(const ParamList& tokens) {
  const engine::ParamEntry* pm = tokens.find("pm");
  if (pm == nullptr || !pm->value.has_value()) return PrimeMeridian::greenwich();
  if (auto named = prime_meridian_named(*pm->value)) return *named;
  OpResult<double> angle = engine::dms_to_rad_whole(*pm->value);
  if (!angle.ok()) {
    return common::Err{bad_parameter(tokens, "pm", "is neither a prime meridian's name nor a finite angle")};
  }
  if (beyond_angles(*angle)) return common::Err{bad_parameter(tokens, "pm", kBeyondAngles)};
  return PrimeMeridian{*pm->value, *angle};
}


// Every key the name tables know becomes a typed parameter, so that the WKT writers, which print this
// list, keep standard parallels, azimuths and the like. The origin, scale and false origin come first.
// Every value is read, and refused when it is no number; the list itself is made only when `wanted` (the
// parameters the projection computes with take its place when it sets up). Unwanted, a plain decimal is
// not read: it reads, as a number and as an angle in degrees, and is never refused; nor is an absent key.
// The keys read_conversion_parameters reads.
constexpr std::array<std::string_view, 12> kConversionValueKeys = {
    "lat_0", "lon_0", "k_0", "k", "x_0", "y_0", "lat_1", "lat_2", "lat_ts", "lonc", "alpha", "gamma"};

bool is_conversion_value_key(std::string_view key) noexcept {
  constexpr std::uint64_t kMarks = engine::key_marks(kConversionValueKeys);
  if (!engine::may_be_among(kMarks, key)) return false;
  return std::find(kConversionValueKeys.begin(), kConversionValueKeys.end(), key) != kConversionValueKeys.end();
}

std::vector<ConversionParameter> read_conversion_parameters(const CheckedParams& tokens, const PlainEntries& plain,
                                                            bool wanted) {
  std::vector<ConversionParameter> out;
  // Unwanted, with every entry of those keys a plain decimal (as nearly every text has them), nothing is read.
  const std::vector<engine::ParamEntry>& entries = tokens.list().entries();
  const auto unread_entry = [&](const engine::ParamEntry& e) {
    return !is_conversion_value_key(e.key) || plain.plain(&e);
  };
  if (!wanted && std::all_of(entries.begin(), entries.end(), unread_entry)) return out;
  auto add = [&](std::string_view key, std::optional<double> value) {
    if (!wanted || !value.has_value()) return;
    auto described = proj_to_epsg_parameter(key);
    if (!described.has_value()) return;
    out.push_back(
        ConversionParameter::make(std::string(described->name), *value, unit_for_kind(described->unit_kind)));
  };
  // Unwanted, an absent key is not looked for again, and a plain decimal is not read: it counts as given
  // ("+k" is then not read either).
  const auto unread = [&](const engine::ParamEntry* entry) {
    return !wanted && (entry == nullptr || plain.plain(entry));
  };
  // An absent key reads as none, and is not looked for again; nearly every text lacks most of these.
  const auto angle = [&](std::string_view key) -> std::optional<double> {
    const engine::ParamEntry* entry = tokens.list().find(key);
    if (entry == nullptr || unread(entry)) return std::nullopt;
    return angle_in_degrees(tokens, tokens.list(), key);
  };
  const auto number = [&](std::string_view key) -> std::optional<double> {
    const engine::ParamEntry* entry = tokens.list().find(key);
    if (entry == nullptr) return std::nullopt;
    if (unread(entry)) return std::optional(0.0);
    return tokens.get_f64(key);
  };
  add("lat_0", angle("lat_0"));
  add("lon_0", angle("lon_0"));
  auto k = number("k_0");
  if (!k.has_value()) k = number("k");
  add("k_0", k);
  add("x_0", number("x_0"));
  add("y_0", number("y_0"));
  for (std::string_view key : {"lat_1"sv, "lat_2"sv, "lat_ts"sv, "lonc"sv, "alpha"sv, "gamma"sv}) add(key, angle(key));
  return out;
}

// The EPSG name of the conversion. A flag that changes the method ("+axis=wsu" of the south-orientated
// Transverse Mercator, "+axis=wnu" of the west-orientated Lambert, "+no_uoff" of the Hotine variant A,
// "+R_A" of the spherical forms) names the EPSG method that has it, so that the WKT keeps it. "lcc" alone
// names no EPSG method: two standard parallels make the 2SP variant, one the 1SP variant, so that WKT
// texts name a method readers know.
// The stereographic is the EPSG polar one only about a pole: the variant A with its scale at the pole, the
// variant B with its standard parallel elsewhere. About any other point "stere" is the oblique
// stereographic on the conformal latitude, which is not the EPSG Oblique Stereographic (that is
// "sterea", on the Gauss sphere) and has no EPSG method.
std::string stereographic_method_name(const ParamList& tokens, const engine::ProjectionReading* reading) {
  const double phi0 = reading != nullptr ? reading->step.phi0 : tokens.get_angle("lat_0").value_or(0.0);
  const auto at_pole = [](double phi) { return std::fabs(std::fabs(phi) - engine::kHalfPi) < 1e-10; };
  if (!at_pole(phi0)) return "Stereographic";
  const std::optional<double> lat_ts = tokens.has("lat_ts") ? tokens.get_angle("lat_ts") : std::nullopt;
  return lat_ts.has_value() && !at_pole(*lat_ts) ? "Polar Stereographic (variant B)"
                                                 : "Polar Stereographic (variant A)";
}

std::string conversion_method_name(std::string_view method, const ParamList& tokens,
                                   const std::vector<ProjParam>& params, const engine::ProjectionReading* reading) {
  // UPS is the polar stereographic (variant A) whose origin, scale and false origin it fixes.
  if (method == "ups"sv) return "Polar Stereographic (variant A)";
  if (method == "stere"sv) return stereographic_method_name(tokens, reading);
  // "+no_off" is the oblique Mercator's other spelling of "+no_uoff".
  const EpsgMethod* epsg = nullptr;
  if (method == "omerc"sv && tokens.get_bool("no_off")) {
    std::vector<ProjParam> spelled = params;
    spelled.push_back(ProjParam{"no_uoff", std::nullopt});
    epsg = epsg_method_for_projection(method, spelled);
  } else {
    epsg = epsg_method_for_projection(method, params);
  }
  if (epsg != nullptr && !epsg->projection.flags.empty()) return std::string(epsg->name);
  // Two standard parallels with a scale are the Michigan variant, whose ellipsoid scaling factor the scale is.
  if (method == "lcc"sv && tokens.has("lat_2")) {
    return tokens.has("k_0") || tokens.has("k") ? "Lambert Conic Conformal (2SP Michigan)"
                                                : "Lambert Conic Conformal (2SP)";
  }
  // One standard parallel away from the latitude of origin is the 1SP variant B, whose natural origin lies on
  // the parallel and its false origin at the latitude of origin.
  if (method == "lcc"sv) {
    const std::optional<double> lat_1 = tokens.get_angle("lat_1");
    const bool on_origin = !lat_1.has_value() || std::fabs(*lat_1 - tokens.get_angle("lat_0").value_or(0.0)) < 1e-14;
    return on_origin ? "Lambert Conic Conformal (1SP)" : "Lambert Conic Conformal (1SP variant B)";
  }
  // A latitude of true scale makes the Mercator the variant B, and an azimuth or a scale makes the
  // orthographic the local one: the parameters of the other methods cannot state them.
  if (method == "merc"sv && tokens.has("lat_ts")) return "Mercator (variant B)";
  if (method == "ortho"sv && (tokens.has("alpha") || tokens.has("k") || tokens.has("k_0"))) return "Local Orthographic";
  std::string named = epsg_method_name(method);
  if (named == method && epsg != nullptr) return std::string(epsg->name);
  return named;
}

// "+key=value what", kind IllegalArgValue.
[[gnu::cold]] OpError value_refused(std::string_view key, std::string_view value, std::string_view what) {
  return OpError(OpErrorKind::IllegalArgValue,
                 "+" + std::string(key) + "=" + std::string(value) + " " + std::string(what));
}

// The unit of the heights that "+vto_meter=" (first) or "+vunits=" gives, as the step set-up reads them;
// none when neither is there. A size that does not read as a positive number, or a unit name the table
// does not list, fails rather than leave the heights in metres.
OpResult<std::optional<UnitOfMeasure>> height_unit(const ParamList& tokens) {
  std::optional<UnitOfMeasure> unit;
  if (const std::optional<std::string_view> factor = value_of(tokens, "vto_meter");
      factor && !common::trim_unicode_whitespace(*factor).empty()) {
    const std::optional<double> metres = common::parse_double(common::trim_unicode_whitespace(*factor));
    if (!metres.has_value() || !(*metres > 0) || !std::isfinite(*metres)) {
      return common::Err{value_refused("vto_meter", *factor, "is not a size in metres")};
    }
    unit = UnitOfMeasure{"unknown", *metres, UnitKind::Linear};
    // A size of the unit table is that unit, under its name (0.3048 is the foot).
    for (const engine::LinearUnitDef& known : engine::linear_unit_table()) {
      if (known.factor == *metres) unit = proj_linear_unit(known.name).value_or(*unit);
    }
  } else if (const std::optional<std::string_view> name = value_of(tokens, "vunits")) {
    unit = proj_linear_unit(*name);
    if (!unit.has_value()) return common::Err{value_refused("vunits", *name, "is not a known linear unit")};
  }
  if (unit.has_value() && is_metre(*unit)) return std::optional<UnitOfMeasure>{unit_metre()};
  return unit;
}

[[gnu::cold]] OpError method_named_twice(const ParamList& tokens, const engine::ParamEntry& second_entry) {
  const std::string second = "+proj" + (second_entry.value.has_value() ? "=" + *second_entry.value : std::string());
  return OpError(OpErrorKind::InvalidOp, "PROJ string: " + engine::written_param(tokens, "proj") + " and " +
                                             common::quoted(second) + " both name the method, and a CRS has one");
}

// A text that names its method twice, or carries what only an operation or a pipeline has: "+inv" and the
// like would turn a projection round in one direction of every transformation (the writers copy a
// projection's parameters into its steps), and "+step" would open a step of its own.
std::optional<OpError> not_one_crs(const ParamList& tokens) {
  for (std::string_view key : {"inv"sv, "inverted"sv}) {
    if (tokens.has(key)) {
      return bad_parameter(tokens, key,
                           "turns an operation round, and a CRS has no direction: give the CRSs of a "
                           "transformation in the order it runs",
                           OpErrorKind::InvalidOp);
    }
  }
  for (std::string_view key : {"omit_fwd"sv, "omit_inv"sv}) {
    if (tokens.has(key)) {
      return bad_parameter(tokens, key, "leaves a step of a pipeline out, and a CRS is no pipeline",
                           OpErrorKind::InvalidOp);
    }
  }
  if (tokens.has("step")) {
    return bad_parameter(tokens, "step", "opens a step of a pipeline, and a CRS is defined by one \"+proj=\"",
                         OpErrorKind::InvalidOp);
  }
  const engine::ParamEntry* first = nullptr;
  for (const engine::ParamEntry& e : tokens.entries()) {
    if (e.key != "proj"sv) continue;
    if (first == nullptr) {
      first = &e;
      continue;
    }
    return method_named_twice(tokens, e);
  }
  return std::nullopt;
}

// The order "+axis=" gives a geographic CRS's latitude and longitude ("neu", their order as a CRS string
// gives them anyway, or "enu", longitude first), the height up; none without one. Another direction is no
// CRS this model holds (a latitude counted south, a height down), and would be dropped: refused.
OpResult<std::optional<bool>> geographic_longitude_first(const ParamList& tokens) {
  const std::optional<std::string_view> axis = value_of(tokens, "axis");
  if (!axis.has_value()) return std::optional<bool>();
  if (*axis == "enu"sv || *axis == "neu"sv) return std::optional<bool>(*axis == "enu"sv);
  return common::Err{bad_parameter(tokens, "axis",
                                   "is not supported on a geographic CRS: its latitude and longitude count north and "
                                   "east and its height up; \"+axis=neu\" or \"+axis=enu\" (longitude first) "
                                   "give their order")};
}

// A projected CRS's map axes may point any way; its height, the third letter, points up.
engine::OpStatus projected_axis_checked(const ParamList& tokens) {
  const std::optional<std::string_view> axis = value_of(tokens, "axis");
  if (!axis.has_value() || axis->size() < 3 || (*axis)[2] == 'u') return common::Unit{};
  return common::Err{bad_parameter(tokens, "axis",
                                   "is not supported on a projected CRS: its height (the third letter) points up")};
}

// The angles of a projection, within the range of angles (crs/angle_range.hpp).
engine::OpStatus angles_in_range(const PlainEntries& plain) {
  const ParamList& tokens = plain.tokens();
  for (const engine::ParamEntry& e : tokens.entries()) {
    // A plain decimal of a few whole digits, as nearly every angle is written, is within it unread.
    if (plain.as_written(e) || proj_key_kind(e.key) != ProjKeyKind::Angle) continue;
    const std::optional<double> radians = tokens.get_angle(e.key);
    if (radians.has_value() && beyond_angles(*radians)) return common::Err{bad_parameter(tokens, e.key, kBeyondAngles)};
  }
  return common::Unit{};
}

// The values the step frame reads besides the origin, scale and false origin (read with the conversion's
// parameters): a vertical offset and the longitude the output is centred on ("+lon_wrap" bare is 0).
void frame_values_read(const CheckedParams& checked) {
  checked.get_f64("z_0");
  const std::optional<std::string_view> wrap = value_of(checked.list(), "lon_wrap");
  if (wrap.has_value() && !common::trim_unicode_whitespace(*wrap).empty()) checked.get_angle("lon_wrap");
}

// The values of a text that sets up no projection (an affine, a Helmert taken as a CRS), of which the
// reader cannot tell numbers from names: each that is a number, alone or in a list, must be finite, as a
// projection's are. Kept as written, "+xoff=inf" or "+s=NaN" made a CRS that placed every point nowhere and
// was not equal to itself.
engine::OpStatus stated_numbers_finite(const ParamList& tokens, const std::vector<ProjParam>& params) {
  for (const ProjParam& p : params) {
    if (!p.value.has_value()) continue;
    std::string_view rest = *p.value;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = common::trim_unicode_whitespace(rest.substr(0, comma));
      const std::optional<double> number = common::parse_double(item);
      if (number.has_value() && !std::isfinite(*number)) {
        return common::Err{bad_parameter(tokens, p.key, "is not a finite number")};
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return common::Unit{};
}

// The values the projection read, read again as the reader reads its own: a number or an angle, and
// nothing after it. The projection itself takes the leading number, as an operation's step does.
engine::OpStatus projection_values_read(const PlainEntries& plain, const engine::ProjectionTrace& trace) {
  const ParamList& tokens = plain.tokens();
  const CheckedParams checked(tokens, engine::NonFiniteTexts::Accepted, engine::TrailingText::Refused);
  // A plain decimal reads whole, as a number and as an angle: nothing to look at.
  for (const std::string& key : trace.asked_angles) {
    if (!plain.plain(key)) checked.get_angle(key);
  }
  for (const std::string& key : trace.asked_numbers) {
    if (!plain.plain(key) &&
        std::find(trace.asked_angles.begin(), trace.asked_angles.end(), key) == trace.asked_angles.end()) {
      checked.get_f64(key);
    }
  }
  return numbers_read(checked);
}

// An angle written with its seconds mark ("52d09'22.178\"N"), as the angle without it ("52d09'22.178N": a
// bare number after the minutes counts seconds). A double quote in a PROJ text opens a quoted part, which
// no operation text may hold; the same angle without it makes the CRS usable.
void drop_seconds_mark(std::optional<std::string>& value) {
  if (!value.has_value() || value->find('"') == std::string::npos) return;
  std::string unmarked = *value;
  std::erase(unmarked, '"');
  const OpResult<double> as_read = engine::dms_to_rad_whole(*value);
  const OpResult<double> as_kept = engine::dms_to_rad_whole(unmarked);
  if (as_read.ok() && as_kept.ok() && *as_read == *as_kept) value = std::move(unmarked);
}

// The keys the CRS's axes take their unit and directions from.
constexpr std::array<std::string_view, 5> kAxesKeys = {"units", "to_meter", "vunits", "vto_meter", "axis"};

// The PROJ view keeps what the projection reads and what the CRS's axes take from it (their unit, their
// directions, the unit of heights); any other entry means nothing to the CRS, and written back it could
// only mislead ("+foo=" took the next key as its value). An empty value reads as the bare key does.
void keep_entries_read(std::vector<ProjParam>& params, const engine::ProjectionReading& reading) {
  const auto listed = [](const std::vector<std::string>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  };
  // Every entry is looked for among the keys read and those of the axes: their marks tell most at once.
  constexpr std::uint64_t kAxesMarks = engine::key_marks(kAxesKeys);
  const std::uint64_t read_marks = engine::key_marks(reading.keys);
  std::erase_if(params, [&](const ProjParam& p) {
    const std::string_view key = p.key;
    if (engine::may_be_among(kAxesMarks, key) && is_among_known_keys(key, kAxesKeys)) return false;
    return !engine::may_be_among(read_marks, key) || !listed(reading.keys, key);
  });
  for (ProjParam& p : params) {
    if (!p.value.has_value()) continue;
    if (p.value->empty()) {
      p.value.reset();
      continue;
    }
    // Only a value with a double quote has a seconds mark to drop.
    if (p.value->find('"') == std::string::npos) continue;
    const std::string_view key = p.key;
    if (listed(reading.trace.asked_angles, key) || key == "lat_0"sv || key == "lon_0"sv || key == "lon_wrap"sv) {
      drop_seconds_mark(p.value);
    }
  }
}

// Whether the entry, written before another, stays apart from it: blanks after "=" or "," are dropped
// when a text is read, so a value or a bare key ending in either ("+x,") takes the next key into itself.
bool written_apart(std::string_view key, const std::optional<std::string>& value) {
  const std::string_view last = value.has_value() ? std::string_view(*value) : key;
  return last.empty() || (last.back() != ',' && last.back() != '=');
}

[[gnu::cold]] OpError not_written_apart(const ProjParam& p) {
  return OpError(OpErrorKind::IllegalArgValue, "PROJ string: " + common::quoted(proj_param_text(p)) +
                                                   " cannot be written back: the next key would be read as part of it");
}

// entries_written_apart of one entry, held where it is rather than in a list.
engine::OpStatus entry_written_apart(std::string_view key, const std::optional<std::string>& value) {
  if (written_apart(key, value)) return common::Unit{};
  return common::Err{not_written_apart(ProjParam{std::string(key), value})};
}

engine::OpStatus entries_written_apart(const std::vector<ProjParam>& params) {
  for (const ProjParam& p : params) {
    if (!written_apart(p.key, p.value)) return common::Err{not_written_apart(p)};
  }
  return common::Unit{};
}

bool is_geographic_keyword(std::string_view method) {
  return method == "latlon"sv || method == "lonlat"sv || method == "longlat"sv || method == "latlong"sv;
}

}  // namespace

bool is_conversion_param_key(std::string_view key) noexcept {
  // Asked for every entry of a text, most of them no structural key, which their marks tell at once.
  constexpr std::uint64_t kStructuralMarks = engine::key_marks(kStructuralKeys);
  if (!engine::may_be_among(kStructuralMarks, key)) return true;
  return !is_among_known_keys(key, kStructuralKeys);
}

std::optional<ProjParam> first_conversion_param(const ParamList& tokens) {
  for (const engine::ParamEntry& entry : tokens.entries()) {
    if (is_conversion_param_key(entry.key)) return ProjParam{entry.key, entry.value};
  }
  return std::nullopt;
}

std::vector<ProjParam> conversion_params(const ParamList& tokens) {
  std::vector<ProjParam> out;
  out.reserve(tokens.size());
  for (const engine::ParamEntry& entry : tokens.entries()) {
    if (!is_conversion_param_key(entry.key)) continue;
    // Copied where it stays: a value of more than a few characters is on the heap, and a move of it costs.
    ProjParam& p = out.emplace_back();
    p.key = entry.key;
    p.value = entry.value;
  }
  return out;
}

namespace {

struct MethodNameRow {
  std::string_view keyword;
  std::string_view name;
};

constexpr MethodNameRow kMethodNameRows[] = {
    {"utm", "Transverse Mercator"},
    {"tmerc", "Transverse Mercator"},
    {"etmerc", "Transverse Mercator"},
    {"merc", "Mercator (variant A)"},
    {"lcc", "Lambert Conic Conformal"},
    {"aea", "Albers Equal Area"},
    {"stere", "Polar Stereographic (variant A)"},
    {"sterea", "Oblique Stereographic"},
    {"laea", "Lambert Azimuthal Equal Area"},
    {"eqc", "Equidistant Cylindrical"},
    {"cea", "Lambert Cylindrical Equal Area"},
};

}  // namespace

std::string epsg_method_name(std::string_view keyword) {
  for (const MethodNameRow& row : kMethodNameRows) {
    if (row.keyword == keyword) return std::string(row.name);
  }
  return std::string(keyword);
}

std::optional<std::string_view> proj_keyword_of_method_name(std::string_view name) {
  std::string spaced(name);
  for (char& ch : spaced) {
    if (ch == '_') ch = ' ';
  }
  for (const MethodNameRow& row : kMethodNameRows) {
    // "utm" names a zone, not the method: "Transverse Mercator" is "tmerc".
    if (row.keyword != "utm"sv && common::equals_ignore_ascii_case(row.name, spaced)) return row.keyword;
  }
  return std::nullopt;
}

Towgs84Piece next_towgs84_value(Towgs84Cursor& cursor) {
  if (cursor.finished) return {Towgs84Piece::Kind::End, 0};
  std::string_view rest = cursor.text.substr(cursor.position);
  const std::size_t comma = rest.find(',');
  std::string_view piece = rest.substr(0, comma);
  if (comma == std::string_view::npos) {
    cursor.finished = true;  // the last piece, possibly empty after a trailing comma
  } else {
    cursor.position += comma + 1;
  }
  // An infinite shift, written or overflowed, moves points nowhere a WKT text could say.
  auto value = common::parse_double(common::trim_unicode_whitespace(piece));
  if (!value.has_value() || !std::isfinite(*value)) return {Towgs84Piece::Kind::NotANumber, 0};
  return {Towgs84Piece::Kind::Value, *value};
}

std::optional<std::vector<double>> parse_towgs84(std::string_view text) {
  std::vector<double> values;
  Towgs84Cursor cursor{text};
  for (;;) {
    Towgs84Piece piece = next_towgs84_value(cursor);
    switch (piece.kind) {
      case Towgs84Piece::Kind::End:
        return values;
      case Towgs84Piece::Kind::NotANumber:
        return std::nullopt;
      case Towgs84Piece::Kind::Value:
        values.push_back(piece.value);
        break;
    }
  }
}

namespace {

[[gnu::cold]] OpError refusal(OpErrorKind kind, const char* message) { return OpError(kind, message); }

// The datum as the text gives it, for every kind of CRS: its figure, shift to WGS 84 and prime meridian.
[[gnu::noinline]] engine::OpStatus read_datum(const CheckedParams& checked, GeodeticDatum& datum) {
  const ParamList& tokens = checked.list();
  const DatumKeys keys = datum_keys(tokens);
  OpResult<BuiltEllipsoid> read_figure = build_ellipsoid(checked, keys);
  MERIDRA_READ_CHECK(numbers_read(checked));
  if (!read_figure.ok()) return refused(std::move(read_figure).error());
  BuiltEllipsoid& built = *read_figure;
  MERIDRA_READ_CHECK(unknown_datum_beside_named_figure(tokens, keys, built));
  datum.ellipsoid = built.ellipsoid;
  datum.ellipsoid_keyword = std::move(built.keyword);
  datum.datum_keyword = datum_keyword_in_use(keys, datum.ellipsoid_keyword);
  OpResult<std::optional<Towgs84>> towgs84 = read_towgs84(tokens, keys);
  if (!towgs84.ok()) return refused(std::move(towgs84).error());
  datum.towgs84 = *towgs84;
  OpResult<std::optional<std::string>> nadgrids = read_nadgrids(tokens);
  if (!nadgrids.ok()) return refused(std::move(nadgrids).error());
  datum.nadgrids = std::move(*nadgrids);
  OpResult<PrimeMeridian> meridian = read_prime_meridian(tokens);
  if (!meridian.ok()) return refused(std::move(meridian).error());
  datum.prime_meridian = std::move(*meridian);
  MERIDRA_READ_CHECK(numbers_read(checked));
  datum.name = datum.datum_keyword.value_or("Unknown");
  // The texts the writers copy as read.
  if (datum.datum_keyword.has_value()) MERIDRA_READ_CHECK(entry_written_apart("datum", datum.datum_keyword));
  if (datum.nadgrids.has_value()) MERIDRA_READ_CHECK(entry_written_apart("nadgrids", datum.nadgrids));
  return common::Unit{};
}

[[gnu::noinline]] OpResult<CrsAsRead> read_geographic(const ParamList& tokens, GeodeticDatum&& datum) {
  // A unit of heights makes the third axis, the ellipsoidal height, part of the CRS: the transformations
  // take it in that unit and give it back in it.
  MERIDRA_TRY(std::optional<UnitOfMeasure> unit, height_unit(tokens));
  MERIDRA_TRY(std::optional<bool> longitude_first, geographic_longitude_first(tokens));
  CoordinateSystem axes = unit.has_value() ? geographic_3d_axes() : geographic_2d_axes();
  if (unit.has_value()) axes.axes[2].unit = std::move(*unit);
  if (longitude_first.value_or(false)) std::swap(axes.axes[0], axes.axes[1]);
  return CrsAsRead{Crs::geographic(GeodeticCrs{std::move(datum), "unknown", std::move(axes), {}, {}}), {}};
}

[[gnu::noinline]] OpResult<CrsAsRead> read_geocentric(const ParamList& tokens, GeodeticDatum&& datum) {
  MERIDRA_TRY(std::optional<UnitOfMeasure> unit, height_unit(tokens));
  if (unit.has_value() && !is_metre(*unit)) {
    return refused(refusal(OpErrorKind::NotSupported, kGeocentricHeightUnitRefused));
  }
  // X, Y and Z are metres: a unit the text gives them would be dropped.
  const std::optional<UnitOfMeasure> lengths = proj_view_linear_unit(conversion_params(tokens));
  if (!lengths.has_value() ? tokens.has("units") || tokens.has("to_meter") : !is_metre(*lengths)) {
    return refused(refusal(OpErrorKind::NotSupported, kGeocentricUnitRefused));
  }
  if (const std::optional<std::string_view> axis = value_of(tokens, "axis"); axis.has_value() && *axis != "enu"sv) {
    return common::Err{bad_parameter(tokens, "axis", "is not supported on a geocentric CRS: its X, Y and Z keep "
                                                     "their order and directions")};
  }
  std::string name = datum.name;
  return CrsAsRead{Crs::geocentric(GeodeticCrs{std::move(datum), std::move(name), geocentric_axes(), {}, {}}), {}};
}

// The projected CRS of a text whose method is a projection's keyword, on the datum read, made in `out`.
engine::OpStatus read_projected(const CheckedParams& checked, const std::string& method, GeodeticDatum&& datum,
                                CrsAsRead& out) {
  const ParamList& tokens = checked.list();
  MERIDRA_READ_CHECK(projected_axis_checked(tokens));
  const PlainEntries plain(tokens);
  MERIDRA_READ_CHECK(angles_in_range(plain));
  ProjectedCrs& projected = std::get<ProjectedCrs>(out.crs.payload());
  projected.base.datum = std::move(datum);
  projected.base.name = "unknown";
  projected.base.coordinate_system = geographic_2d_axes();
  projected.name = method;
  projected.conversion.method = method;
  projected.conversion.proj_params = conversion_params(tokens);
  // The parameters are those the projection computes with, found by setting it up; a text that sets no
  // projection up (an unknown keyword, a zone 61) keeps those it writes, as does UTM, which fixes them.
  engine::ParamList step = conversion_step_params(projected.conversion);
  // Shared with the readings of the same step before it: what the projection reads hangs on nothing else.
  const OpResult<std::shared_ptr<const KeptReading>> kept =
      kept_projection_reading(step, projected.base.datum.ellipsoid);
  const engine::ProjectionReading* reading = kept.ok() ? &(*kept)->reading() : nullptr;
  std::vector<ConversionParameter> written =
      read_conversion_parameters(checked, plain, reading == nullptr || method == "utm"sv);
  frame_values_read(checked);
  MERIDRA_READ_CHECK(numbers_read(checked));
  if (reading != nullptr) {
    MERIDRA_READ_CHECK(projection_values_read(plain, reading->trace));
    keep_entries_read(projected.conversion.proj_params, *reading);
  } else {
    MERIDRA_READ_CHECK(stated_numbers_finite(tokens, projected.conversion.proj_params));
  }
  // What sets up no projection (geoc, a conversion of latitudes) keeps every entry, as written: each must
  // stay apart from the figure's keys written after it, or the operations run on another figure.
  MERIDRA_READ_CHECK(entries_written_apart(projected.conversion.proj_params));
  projected.conversion.name = conversion_method_name(method, tokens, projected.conversion.proj_params,
                                                     reading);
  projected.conversion.parameters = reading != nullptr && method != "utm"sv
                                         ? (*kept)->parameters_in_use(projected.conversion, projected.conversion.name)
                                         : std::move(written);
  // A west- or south-orientated grid's own false easting and northing are x_0 and y_0 turned round.
  const FalseOriginSigns signs = false_origin_signs(projected.conversion.name);
  for (ConversionParameter& p : projected.conversion.parameters) {
    const bool turned = (p.name == "False easting"sv && signs.x < 0) || (p.name == "False northing"sv && signs.y < 0);
    if (turned) p.value = 0.0 - p.value;
  }
  // "units" and "to_meter" stay among the projection parameters, which the projection reads, and give the
  // axes their unit; "+axis=" also says which way the map axes point (a south-orientated grid counts west
  // and south).
  const std::optional<UnitOfMeasure> stated_unit = proj_view_linear_unit(projected.conversion.proj_params);
  // A size that is no positive finite number of metres ("+to_meter=1e999") would leave the axes in metres
  // while the projection divides by it.
  if (const std::optional<std::string_view> size = value_of(tokens, "to_meter");
      !stated_unit.has_value() && size.has_value() && !common::trim_unicode_whitespace(*size).empty()) {
    return common::Err{bad_parameter(tokens, "to_meter", "is not a size in metres")};
  }
  const UnitOfMeasure unit = stated_unit.value_or(unit_metre());
  std::optional<CoordinateSystem> axes;
  if (const std::optional<std::string_view> axis = value_of(tokens, "axis")) {
    axes = planar_axes_of_proj_axis(*axis, unit);
  }
  projected.coordinate_system =
      axes.has_value() ? std::move(*axes) : planar_axes(AxisDirection::East, AxisDirection::North, unit);
  // A unit of heights makes the ellipsoidal height the third axis, as on a geographic CRS: the heights
  // are taken and given in it by the transformations, not by the projection.
  OpResult<std::optional<UnitOfMeasure>> heights = height_unit(tokens);
  if (!heights.ok()) return refused(std::move(heights).error());
  if (heights->has_value()) {
    std::erase_if(projected.conversion.proj_params,
                  [](const ProjParam& p) { return p.key == "vunits"sv || p.key == "vto_meter"sv; });
    projected.coordinate_system = with_ellipsoidal_height(std::move(projected.coordinate_system), std::move(**heights));
  }
  // The set-up stands for the CRS's own only on a figure a step's text names as it is ("+ellps=").
  if (reading != nullptr && projected.base.datum.ellipsoid_keyword.has_value()) {
    out.projection =
        ProjectionSetUp{std::move(step), *projected.base.datum.ellipsoid_keyword,
                        std::shared_ptr<const std::vector<std::string>>(*kept, &(*kept)->depends_on())};
  }
  return common::Unit{};
}

}  // namespace

OpResult<Crs> parse_proj_string(std::string_view text) {
  MERIDRA_TRY(CrsAsRead read, read_proj_string(text));
  return std::move(read.crs);
}

OpResult<CrsAsRead> read_proj_string(std::string_view text) {
  // Made and filled where the result holds it: a projected CRS is large, and each move of it costs (the
  // result is returned from one place only, so that it is made where the caller takes it).
  OpResult<CrsAsRead> out{EmptyProjectedRead{}};
  if (engine::OpStatus read = read_proj_string_into(text, *out); !read.ok()) out = refused(std::move(read).error());
  return out;
}

EmptyProjectedRead::operator CrsAsRead() const {
  return CrsAsRead{Crs(std::in_place_type<ProjectedCrs>), std::nullopt};
}

engine::OpStatus read_proj_string_into(std::string_view text, CrsAsRead& out) {
  text = common::skip_byte_order_mark(text);
  const ParamList tokens = engine::tokenize_proj_string(text);

  const engine::ParamEntry* proj = tokens.find("proj");
  if (proj == nullptr || !proj->value.has_value()) return refused(proj_string_without_method(text));
  // "+proj= +ellps=GRS80" reads as the method "+ellps=GRS80": blanks after "=" are dropped.
  if (proj->value->empty() || proj->value->front() == '+') {
    return refused(proj_string_with_empty_method(text, *proj->value));
  }
  const std::string& method = *proj->value;
  if (std::optional<OpError> error = not_one_crs(tokens)) return refused(std::move(*error));
  // A geoid model turns the CRS's heights into gravity-related ones, which the model has no place for:
  // dropped, it would leave every height ellipsoidal without a word.
  if (tokens.has("geoidgrids")) return refused(refusal(OpErrorKind::NotSupported, kGeoidGridsRefused));
  // Numbers that do not read, overflow or are not finite fail the read (kind IllegalArgValue): taken as absent they
  // would become defaults, and kept they would write WKT that does not read back. So do numbers followed by
  // other characters ("46.95x", "46.9524055/555556"), which the text written back would keep.
  const CheckedParams checked(tokens, engine::NonFiniteTexts::Refused, engine::TrailingText::Refused);
  GeodeticDatum datum;
  MERIDRA_READ_CHECK(read_datum(checked, datum));
  const bool geographic = is_geographic_keyword(method);
  if (!geographic && method != "geocent"sv) return read_projected(checked, method, std::move(datum), out);
  OpResult<CrsAsRead> read =
      geographic ? read_geographic(tokens, std::move(datum)) : read_geocentric(tokens, std::move(datum));
  if (!read.ok()) return refused(std::move(read).error());
  out = std::move(*read);
  return common::Unit{};
}

#undef MERIDRA_READ_CHECK

}  // namespace meridra::crs
