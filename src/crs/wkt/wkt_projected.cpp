#include "crs/wkt/wkt_projected.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <functional>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/invariant.hpp"
#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "common/quoted.hpp"
#include "compiler/step_setup.hpp"
#include "crs/epsg_method_parameters.hpp"
#include "crs/epsg_methods.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/map_axes.hpp"
#include "crs/name_tables.hpp"
#include "crs/per_method.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/units.hpp"
#include "crs/utm_zone.hpp"
#include "crs/wkt/wkt_axes.hpp"
#include "crs/wkt/wkt_elements.hpp"
#include "crs/wkt/wkt_esri_auxiliary_sphere.hpp"
#include "crs/wkt/wkt_proj4_extension.hpp"
#include "crs/wkt/wkt_text.hpp"

namespace meridra::crs {

using engine::OpError;
using engine::OpErrorKind;
using engine::OpResult;

namespace {

// A parameter value with the PROJ key it stands for, in document order.
struct KeyedValue {
  std::string_view key;
  double value = 0;
};

std::optional<double> first_value(std::span<const KeyedValue> values, std::string_view key) {
  for (const KeyedValue& v : values) {
    if (v.key == key) return v.value;
  }
  return std::nullopt;
}

// The UTM zone the five Transverse Mercator parameters are the numbers of (crs/utm_zone.hpp); a text a hair
// off a zone computes with its own numbers.
std::optional<UtmZoneOf> recognise_utm(std::span<const KeyedValue> values) {
  auto lat0 = first_value(values, "lat_0");
  auto lon0 = first_value(values, "lon_0");
  auto k0 = first_value(values, "k_0");
  auto x0 = first_value(values, "x_0");
  auto y0 = first_value(values, "y_0");
  if (!lat0 || !lon0 || !k0 || !x0 || !y0) return std::nullopt;
  return utm_zone_of(*lat0, *lon0, *k0, *x0, *y0);
}

// Whether the conversion's PROJ view names its axes ("+axis=").
bool states_proj_axis(const Conversion& conversion) {
  return std::any_of(conversion.proj_params.begin(), conversion.proj_params.end(),
                     [](const ProjParam& p) { return std::string_view(p.key) == "axis"; });
}

// A linear unit other than the metre goes into the PROJ view as "to_meter" and into the axes. The axes
// the text states point the values: a westing or southing that the method does not give itself turns its
// easting or northing round; their order does not change the values', which come east-west first. Axes
// `reversed` by a derived CRS's axis order reversal are those of its base the other way round. `unit` is the
// CRS's linear unit (wkt_projected_linear_unit).
void apply_axes_and_unit(ProjectedCrs& crs, const WktChildren& children, WktLinearUnit unit, bool reversed = false) {
  const bool metre = std::fabs(unit.factor - 1) < 1e-15;
  // Easting and northing (or no axes stated) in metres, of a conversion that turns neither, are the model's
  // own map axes: what the settling below makes of them.
  if (!reversed && metre && !states_proj_axis(crs.conversion) && wkt_axes_east_north_or_none(children)) {
    static const CoordinateSystem* const kEastNorthMetres = new CoordinateSystem(easting_northing_metre_axes());
    crs.coordinate_system = CoordinateSystem(*kEastNorthMetres);
    return;
  }
  if (!metre) crs.conversion.proj_params.push_back(ProjParam{"to_meter", wkt_number_text(unit.factor)});
  const UnitOfMeasure linear =
      metre ? unit_metre() : UnitOfMeasure{std::move(unit.name), unit.factor, UnitKind::Linear};
  std::vector<AxisDirection> stated = wkt_axis_directions(children);
  // Only a third axis pointing up is a height (wkt_height_axis): the directions stated tell, without another
  // walk of the axes.
  const std::optional<Axis> height = stated.size() == 3 && stated[2] == AxisDirection::Up
                                         ? wkt_height_axis(children, linear)
                                         : std::nullopt;
  if (height.has_value()) stated.pop_back();
  if (reversed) std::reverse(stated.begin(), stated.end());
  crs.coordinate_system = settle_map_axes(crs.conversion, stated, linear);
  if (reversed) crs.coordinate_system = reverse_map_axes(crs.conversion, crs.coordinate_system);
  if (height.has_value()) {
    crs.coordinate_system = with_ellipsoidal_height(std::move(crs.coordinate_system), height->unit);
  }
}

// The base's name, axes and identifier, beside the datum read into it.
engine::OpStatus set_base_crs(GeodeticCrs& base, const WktNode& base_node) {
  base.name = wkt_name_or(base_node.children, "unknown");
  // The base's latitude and longitude in its angle unit (WKT1 UNIT, WKT2 ANGLEUNIT).
  MERIDRA_TRY(base.coordinate_system, wkt_geographic_axes(base_node.children, base_node.keyword, false));
  base.identifier = wkt_identifier(base_node.children);
  return common::Unit{};
}

std::string lowered(std::string_view text) { return common::to_lower_utf8(text); }

std::string spaced(std::string_view name) {
  std::string out(name);
  for (char& ch : out) {
    if (ch == '_') ch = ' ';
  }
  return out;
}

// The EPSG method a WKT method name stands for: its EPSG name, a WKT1 name of the name tables, or an EPSG
// name with underscores for blanks (how the WKT1 writer names a method WKT1 has no name for).
const EpsgMethod* epsg_method_of(std::string_view name) {
  if (const EpsgMethod* m = epsg_method_by_name(name)) return m;
  if (auto epsg = wkt1_to_epsg_method(name)) return epsg_method_by_name(*epsg);
  return epsg_method_by_name(spaced(name));
}

// The PROJ key of a WKT parameter of the method (crs/epsg_projection.hpp, parameter_key_in_method).
std::optional<std::string_view> parameter_key(const EpsgMethod& method, std::string_view name) {
  return parameter_key_in_method(method, name);
}

// A method's own parameter, by the EPSG name a text states it under, with what the lookups by any name
// make of that name: its PROJ key in the method (parameter_key) and the name the conversion keeps for the
// key (own_parameter_name). Texts written from the dataset state every parameter so.
struct FiledParameter {
  std::string_view name;
  std::optional<std::string_view> key;
  std::optional<std::string_view> own;
  // The name in small letters where in any other capitals it has the same key (same_key_in_any_case), and
  // is filed as well; empty where it is filed as written only.
  std::string any_case;
};

// Whether the lookups by any name give the name in every other capitals the key they give it. They look a
// name up in any case but at their last step, the parameter table's PROJ keys, matched as written: a name
// whose key its capitals and its small letters both have was found ignoring case, or has no letter to put
// in another case.
bool same_key_in_any_case(const EpsgMethod& method, std::string_view name, std::optional<std::string_view> key) {
  return key.has_value() && parameter_key(method, common::to_ascii_upper(name)) == key &&
         parameter_key(method, common::to_ascii_lower(name)) == key;
}

// The filed parameters of a method of the table, made once for each method when a text of it is first read
// (the first reading of a process, or the first to_wkt, which reads its text back, filed every method's); none
// for another method. The EPSG names are followed by the WKT1 name of each one's key where that is another name
// (what a WKT1 writer states), filed with what the lookups by any name make of that name in the method: a
// first reading of a WKT1 text then looks up each of its parameters once, as a WKT2 text's are.
std::span<const FiledParameter> filed_parameters(const EpsgMethod& method) {
  static PerMethod<std::vector<FiledParameter>>& by_method = PerMethod<std::vector<FiledParameter>>::over_methods();
  const std::optional<std::size_t> index = method_table_index(&method);
  if (!index.has_value()) return {};
  return by_method.of(*index, [](std::size_t m) {
    const EpsgMethod& of = epsg_methods()[m];
    std::vector<FiledParameter> made;
    const auto file = [&of, &made](std::string_view name) {
      FiledParameter filed{name, parameter_key(of, name), std::nullopt, {}};
      if (filed.key.has_value()) filed.own = epsg_parameter_for_key(of, *filed.key);
      if (same_key_in_any_case(of, name, filed.key)) filed.any_case = common::to_ascii_lower(name);
      made.push_back(filed);
      return filed.key;
    };
    const std::span<const std::string_view> names = epsg_method_parameters(of.code);
    for (std::string_view name : names) file(name);
    // After the EPSG names, which a WKT2 text states.
    const std::size_t epsg_named = made.size();
    for (std::size_t i = 0; i < epsg_named; ++i) {
      const std::optional<std::string_view> key = made[i].key;
      const std::optional<std::string_view> wkt1 = key.has_value() ? proj_to_wkt1_parameter(*key) : std::nullopt;
      if (wkt1.has_value() && *wkt1 != made[i].name) file(*wkt1);
    }
    return made;
  });
}

// The filed parameter whose name is the name in other capitals, where those have its key (ESRI writes
// WKT1's names so: "False_Easting", "Latitude_Of_Origin"); nullptr for none. Apart from the look for the
// name as written, which finds the parameters of nearly every other text. The name is put in small letters
// once, on the stack; one too long for that room is left to the lookups by any name.
[[gnu::noinline]] const FiledParameter* filed_in_other_capitals(std::span<const FiledParameter> filed,
                                                                std::string_view name) {
  std::array<char, 80> room;
  if (name.empty() || name.size() > room.size()) return nullptr;
  std::transform(name.begin(), name.end(), room.begin(), [](char ch) { return common::ascii_lower(ch); });
  const std::string_view lower(room.data(), name.size());
  for (const FiledParameter& p : filed) {
    if (!p.any_case.empty() && p.any_case == lower) return &p;
  }
  return nullptr;
}

// The filed parameter of the name as written, else in other capitals (filed_in_other_capitals); nullptr:
// the lookups by any name decide.
const FiledParameter* filed_parameter(std::span<const FiledParameter> filed, std::string_view name) {
  for (const FiledParameter& p : filed) {
    if (p.name == name) return &p;
  }
  return filed_in_other_capitals(filed, name);
}

// The PROJ key of a parameter of a method the EPSG table does not know (its PROJ keyword names it), by
// any spelling of the name tables.
std::optional<std::string_view> keyword_method_parameter_key(std::string_view name) {
  if (auto key = proj_parameter_key(name)) return key;
  if (auto spelled = parameter_alias_spelled(name)) return proj_parameter_key(*spelled);
  if (auto spelled = epsg_parameter_spelled(name)) return proj_key_for_parameter("", *spelled);
  return parameter_table_key(name);
}

// A parameter no table knows would be left out and its default taken, wherever the text meant it to go (a
// misspelt central meridian leaves the meridian 0).
[[gnu::cold]] common::Err<OpError> unknown_parameter(std::string_view name, std::string_view method) {
  return common::Err{OpError::invalid_crs("the parameter " + common::quoted(name) + " of the projection " +
                                          common::quoted(method) + " is not known: its value would be left out")};
}

// A method name that names no method the tables or the engine know; as the operation's keyword it would
// be copied into the operation text as written.
[[gnu::cold]] common::Err<OpError> unknown_method(std::string_view name) {
  return common::Err{OpError::invalid_crs("unknown projection method " + common::quoted(name))};
}

// The engine's keyword for a method name the tables lack: the name itself, lower-cased, when the engine has
// an operation of that name ("robin", as the writers name a projection EPSG has no method for).
OpResult<std::string> keyword_of_unlisted_method(std::string_view name) {
  std::string keyword = lowered(name);
  if (!engine::is_operation_keyword(keyword)) return unknown_method(name);
  return keyword;
}

// The conversion of an EPSG method from the values of its parameters (degrees and metres), keyed as
// PROJ takes them: the method's flags and rules come from the same builder as the database's text.
// Read into `c`, a new conversion, where it stays.
void read_epsg_conversion(Conversion& c, const EpsgMethod& method, std::string name,
                          std::span<const KeyedValue> values, const engine::Ellipsoid& ellipsoid) {
  // A UTM zone is told by its numbers alone: the projection of the method's table row is the one the
  // method computes with (only the Pseudo-Mercator's differs, and it is no transverse Mercator).
  if (method.projection == ProjProjection{"tmerc", ""} && !values.empty()) {
    if (auto utm = recognise_utm(values)) {
      read_utm_conversion(c, std::move(name), utm->zone, utm->south);
      return;
    }
  }
  // The pairs in room on the stack for the few parameters a method has.
  std::array<std::byte, 512> room;
  std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
  std::pmr::vector<std::pair<std::string_view, double>> keyed(&arena);
  keyed.reserve(values.size());
  for (const KeyedValue& v : values) keyed.emplace_back(v.key, v.value);
  const EpsgProjection projection = epsg_projection_of(method, keyed, ellipsoid);
  c.name = std::move(name);
  c.method = std::string(projection.projection.name);
  c.proj_params = projection.proj_params(&wkt_number_text, EpsgProjection::Order::AsGiven);
}

// The name a value of the key takes in the EPSG method: its own parameter's, whatever name a text gave it
// (WKT1 names a false easting alike for every method, and other writers put a variant B's under "False
// easting"); none for a key that no parameter of the method stands for, which the projection computes with
// but the CRS does not state (the writers' check that a text reads back refuses the CRS where it matters).
// A method the parameter table does not hold keeps the name of the key's first parameter.
std::optional<std::string> own_parameter_name(const EpsgMethod& method, std::string_view key) {
  if (std::optional<std::string_view> own = epsg_parameter_for_key(method, key)) return std::string(*own);
  if (!epsg_method_parameters(method.code).empty()) return std::nullopt;
  if (auto described = proj_to_epsg_parameter(key == "k" ? "k_0" : key)) return std::string(described->name);
  return std::nullopt;
}

// The name the conversion keeps for a key of the method: own_parameter_name, from the method's filed
// parameters where one of them has the key.
std::optional<std::string> kept_parameter_name(const EpsgMethod& method, std::span<const FiledParameter> filed,
                                               std::string_view key) {
  for (const FiledParameter& p : filed) {
    if (p.key == key) return p.own.has_value() ? std::optional<std::string>(*p.own) : std::nullopt;
  }
  return own_parameter_name(method, key);
}

// A parameter read from WKT1: its PROJ key and value (degrees, metres), and the quantity of the key, which
// gives the unit of the parameter the CRS keeps. The name it keeps is its method's own for the key, known
// once the method is settled, and the parameters are kept only where the conversion is not a UTM zone's
// (which has its own): neither is made while the parameters are read.
struct Wkt1Parameter {
  KeyedValue keyed;
  ProjKeyKind kind = ProjKeyKind::Other;
};
// In room on the stack: a PROJCS has a few parameters.
using Wkt1Parameters = std::pmr::vector<Wkt1Parameter>;

void drop_key(Wkt1Parameters& parameters, std::string_view key) {
  std::erase_if(parameters, [key](const Wkt1Parameter& p) { return p.keyed.key == key; });
}

constexpr std::uint32_t kKrovak = 9819;

// ESRI's X_Scale and Y_Scale of a Krovak, which say which way its axes point (krovak_orientation).
bool is_krovak_orientation_parameter(std::string_view name) {
  return common::equals_ignore_ascii_case(name, "X_Scale") || common::equals_ignore_ascii_case(name, "Y_Scale");
}

// The number of a WKT1 parameter no PROJ key stands for (ESRI's X_Scale and Y_Scale), by its name.
std::optional<double> raw_parameter(const WktChildren& children, std::string_view name) {
  for (const WktNode* node : wkt_children_named(children, "PARAMETER")) {
    if (common::equals_ignore_ascii_case(wkt_name_or(node->children, ""), name)) {
      return wkt_first_number(node->children);
    }
  }
  return std::nullopt;
}

// Whether the text states its map axes as easting then northing.
bool states_east_north(const WktChildren& children) {
  std::vector<std::string> directions;
  for (const WktNode* node : wkt_children_named(children, "AXIS")) {
    directions.push_back(wkt_first_word(node->children).value_or(""));
  }
  return directions.size() == 2 && common::equals_ignore_ascii_case(directions[0], "east") &&
         common::equals_ignore_ascii_case(directions[1], "north");
}

std::optional<double> value_of(const Wkt1Parameters& parameters, std::string_view key) {
  for (const Wkt1Parameter& p : parameters) {
    if (p.keyed.key == key) return p.keyed.value;
  }
  return std::nullopt;
}

// Polar_Stereographic centred on a pole is the variant A. With any other latitude_of_origin that latitude
// is where the scale is true, the variant B about the pole on its side, as the texts of the NSIDC and
// Antarctic grids mean it (a stereographic centred at 70N put them 2000 km off). A scale other than 1
// there says neither variant, and is refused.
OpResult<const EpsgMethod*> polar_stereographic_variant(const EpsgMethod& variant_a,
                                                        Wkt1Parameters& parameters) {
  const std::optional<double> lat_0 = value_of(parameters, "lat_0");
  if (!lat_0 || std::fabs(std::fabs(*lat_0) - 90) < 1e-9) return &variant_a;
  if (const std::optional<double> k = value_of(parameters, "k_0"); k && !(std::fabs(*k - 1) < 1e-12)) {
    return common::Err{OpError(OpErrorKind::InvalidCrs,
                               "a Polar_Stereographic whose latitude_of_origin is not a pole has no scale_factor "
                               "other than 1")};
  }
  drop_key(parameters, "k_0");
  for (Wkt1Parameter& p : parameters) {
    if (p.keyed.key == "lat_0") p.keyed.key = "lat_ts";
  }
  return epsg_method_by_code(9829);
}

// A Krovak counts south and west. Stated with east and north axes (GDAL), or turned into them by ESRI's
// X_Scale -1, Y_Scale 1 and XY_Plane_Rotation 90, it is the north-orientated Krovak, whose easting and
// northing are the westing and southing negated. ESRI's plane rotation is no rectified grid angle here.
const EpsgMethod* krovak_orientation(const EpsgMethod& krovak, const WktChildren& children,
                                     Wkt1Parameters& parameters) {
  drop_key(parameters, "gamma");
  const bool turned = raw_parameter(children, "X_Scale") == -1.0 && raw_parameter(children, "Y_Scale") == 1.0 &&
                      raw_parameter(children, "XY_Plane_Rotation") == 90.0;
  return turned || states_east_north(children) ? epsg_method_by_code(1041) : &krovak;
}

// ESRI's Lambert_Conformal_Conic has two standard parallels (2SP), or one with its scale factor: at the
// latitude of origin the 1SP, elsewhere the 1SP variant B, whose natural origin lies on that parallel and
// its false origin at the latitude of origin. The projection is the same; the name says which EPSG method
// it is.
const EpsgMethod* esri_lambert_variant(const EpsgMethod& two_parallels, Wkt1Parameters& parameters) {
  if (value_of(parameters, "lat_2")) return &two_parallels;
  const std::optional<double> lat_1 = value_of(parameters, "lat_1");
  const std::optional<double> lat_0 = value_of(parameters, "lat_0");
  if (!lat_1 || !lat_0 || std::fabs(*lat_1 - *lat_0) < 1e-12) {
    if (lat_0) drop_key(parameters, "lat_1");
    return epsg_method_by_code(9801);
  }
  return epsg_method_by_code(1102);
}

// WKT1 has one name for methods the EPSG dataset tells apart by their parameters or axes; they settle the
// method (GDAL's Lambert names say which variant they are).
OpResult<const EpsgMethod*> settle_wkt1_method(std::string_view name, const EpsgMethod& method,
                                               const WktChildren& children, Wkt1Parameters& parameters) {
  if (method.code == 9810) return polar_stereographic_variant(method, parameters);
  if (method.code == kKrovak) return krovak_orientation(method, children, parameters);
  if (common::equals_ignore_ascii_case(name, "Lambert_Conformal_Conic")) {
    return esri_lambert_variant(method, parameters);
  }
  return &method;
}

constexpr std::uint32_t kHotineA = 9812;
constexpr std::uint32_t kHotineB = 9815;

// ESRI's Hotine_Oblique_Mercator_Azimuth_Center and _Natural_Origin state no rectified grid angle: their grid
// is turned by the azimuth, as the projection turns it without one. The angle is stated, so that the CRS
// states every parameter of its EPSG method (a reader of the variant B that takes a missing angle for 0
// turns the grid otherwise) and compares with the dataset's CRSs, which state it.
void with_rectified_grid_angle(const EpsgMethod& method, Wkt1Parameters& parameters) {
  if (method.code != kHotineA && method.code != kHotineB) return;
  if (value_of(parameters, "gamma").has_value()) return;
  const std::optional<double> azimuth = value_of(parameters, "alpha");
  if (!azimuth.has_value()) return;
  parameters.push_back(Wkt1Parameter{KeyedValue{"gamma", *azimuth}, ProjKeyKind::Angle});
}

constexpr std::uint32_t kMercatorA = 9804;
constexpr std::uint32_t kMercatorB = 9805;
constexpr std::uint32_t kPseudoMercator = 1024;

// A Mercator whose EXTENSION["PROJ4"] states the Pseudo-Mercator's customary text is the Pseudo-Mercator
// (crs/wkt/wkt_proj4_extension.hpp), which has no scale and no standard parallel of its own.
OpResult<const EpsgMethod*> with_proj4_extension(const EpsgMethod& method, const WktChildren& children,
                                                 double semi_major, Wkt1Parameters& parameters) {
  if (method.code != kMercatorA && method.code != kMercatorB) return &method;
  MercatorValues body;
  body.lon_0 = value_of(parameters, "lon_0").value_or(0.0);
  body.x_0 = value_of(parameters, "x_0").value_or(0.0);
  body.y_0 = value_of(parameters, "y_0").value_or(0.0);
  body.k = value_of(parameters, "k_0").value_or(value_of(parameters, "k").value_or(1.0));
  body.lat_ts = value_of(parameters, "lat_ts").value_or(0.0);
  MERIDRA_TRY(const bool spherical, wkt1_extension_states_pseudo_mercator(children, semi_major, body));
  if (!spherical) return &method;
  for (std::string_view key : {"k_0", "k", "lat_ts"}) drop_key(parameters, key);
  return epsg_method_by_code(kPseudoMercator);
}

UnitOfMeasure unit_of_kind(ProjKeyKind kind) {
  switch (kind) {
    case ProjKeyKind::Angle: return unit_degree();
    case ProjKeyKind::Length: return unit_metre();
    case ProjKeyKind::Other: break;
  }
  return unit_unity();
}

// The Pseudo-Mercator's datum as the database gives it: the datum's ellipsoid and names, which the
// geodetic steps of an operation use, without the keywords and declared shift that its customary PROJ
// text has no place for (that text states only the sphere its map is computed on).
void as_customary_text_datum(GeodeticDatum& datum) {
  datum.ellipsoid_keyword.reset();
  datum.datum_keyword.reset();
  datum.towgs84.reset();
}

}  // namespace

namespace {

// The five parameters of every zone, made once, apart from the reading of a zone.
[[gnu::noinline]] const std::vector<ConversionParameter>& zone_parameters() {
  static const std::vector<ConversionParameter>* const made = new std::vector<ConversionParameter>{
      ConversionParameter::make("Latitude of natural origin", 0, unit_degree()),
      ConversionParameter::make("Longitude of natural origin", 0, unit_degree()),
      ConversionParameter::make("Scale factor at natural origin", 0.9996, unit_unity()),
      ConversionParameter::make("False easting", 500000, unit_metre()),
      ConversionParameter::make("False northing", 0, unit_metre()),
  };
  return *made;
}

}  // namespace

void read_utm_conversion(Conversion& c, std::string name, std::int32_t zone, bool south) {
  c.name = name.empty() ? "Transverse Mercator" : std::move(name);
  c.method = "utm";
  // A zone's parameters are a copy of every zone's with its meridian and northing.
  c.parameters = std::vector<ConversionParameter>(zone_parameters());
  c.parameters[1].value = 6.0 * zone - 183;
  c.parameters[4].value = south ? 10000000 : 0;
  c.proj_params.reserve(south ? 2 : 1);
  c.proj_params.push_back(ProjParam{"zone", common::format_int(zone)});
  if (south) c.proj_params.push_back(ProjParam{"south", std::nullopt});
}

Conversion utm_conversion(std::string name, std::int32_t zone, bool south) {
  Conversion c;
  read_utm_conversion(c, std::move(name), zone, south);
  return c;
}

namespace {

// The conversion of a PROJCS whose method the EPSG table holds (`named`, by its PROJECTION's name), from its
// PARAMETERs, read into `crs.conversion` (a new one). `linear` and `angular` are the sizes of the CRS's units.
engine::OpStatus read_wkt1_epsg_conversion(ProjectedCrs& crs, const WktChildren& children,
                                           std::string_view projection_name, const EpsgMethod& named,
                                           bool auxiliary_sphere, double linear, double angular) {
  std::array<std::byte, 1024> room;
  std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
  // Room for a parameter a child, and the one a rectified grid angle or an extension may add.
  Wkt1Parameters read(&arena);
  read.reserve(children.size() + 1);
  const std::span<const FiledParameter> filed = filed_parameters(named);
  for (const WktNode* node : wkt_children_named(children, "PARAMETER")) {
    const std::string_view name = wkt_name_view_or(node->children, "");
    if (auxiliary_sphere && chooses_auxiliary_sphere(name)) continue;
    const FiledParameter* known = filed_parameter(filed, name);
    auto key = known != nullptr ? known->key : parameter_key(named, name);
    if (!key.has_value()) {
      if (named.code == kKrovak && is_krovak_orientation_parameter(name)) continue;
      return unknown_parameter(name, projection_name);
    }
    double value = wkt_first_number(node->children).value_or(0.0);
    const ProjKeyKind kind = proj_key_kind(*key);
    if (kind == ProjKeyKind::Length) value = value * linear;
    if (kind == ProjKeyKind::Angle) value = wkt_angle_in_degrees(value, angular);
    read.push_back(Wkt1Parameter{KeyedValue{*key, value}, kind});
  }
  MERIDRA_TRY(const EpsgMethod* method, settle_wkt1_method(projection_name, named, children, read));
  MERIDRA_TRY(method, with_proj4_extension(*method, children, crs.base.datum.ellipsoid.a, read));
  MERIDRA_INVARIANT(method != nullptr, "a method the WKT1 reader settles on is in the EPSG method table");
  with_rectified_grid_angle(*method, read);
  std::pmr::vector<KeyedValue> values(&arena);
  values.reserve(read.size());
  for (const Wkt1Parameter& p : read) values.push_back(p.keyed);
  Conversion& conversion = crs.conversion;
  read_epsg_conversion(conversion, *method, std::string(method->name), values, crs.base.datum.ellipsoid);
  if (conversion.method == "utm") return common::Unit{};
  // Each parameter under its method's own name for its key; one the method has no name for is not kept.
  const std::span<const FiledParameter> settled = filed_parameters(*method);
  conversion.parameters.reserve(read.size());
  for (const Wkt1Parameter& p : read) {
    if (std::optional<std::string> own = kept_parameter_name(*method, settled, p.keyed.key)) {
      conversion.parameters.push_back(ConversionParameter::make(std::move(*own), p.keyed.value, unit_of_kind(p.kind)));
    }
  }
  return common::Unit{};
}

// The conversion of a PROJCS whose method the EPSG table does not hold, named by its PROJ keyword or by a
// name the engine knows, read into `crs.conversion` (a new one).
engine::OpStatus read_wkt1_keyword_conversion(ProjectedCrs& crs, const WktChildren& children,
                                              std::string_view projection_name, double linear, double angular) {
  auto keyword = wkt1_to_proj_method(projection_name);
  if (!keyword.has_value()) keyword = proj_keyword_of_method_name(projection_name);
  std::string method;
  if (keyword.has_value()) {
    method = std::string(*keyword);
  } else {
    MERIDRA_TRY(method, keyword_of_unlisted_method(projection_name));
  }
  std::vector<KeyedValue> values;
  for (const WktNode* node : wkt_children_named(children, "PARAMETER")) {
    const std::string_view name = wkt_name_view_or(node->children, "");
    auto key = keyword_method_parameter_key(name);
    if (!key.has_value()) return unknown_parameter(name, projection_name);
    double value = wkt_first_number(node->children).value_or(0.0);
    const ProjKeyKind kind = proj_key_kind(*key);
    if (kind == ProjKeyKind::Length) value = value * linear;
    if (kind == ProjKeyKind::Angle) value = wkt_angle_in_degrees(value, angular);
    values.push_back(KeyedValue{*key, value});
  }

  std::optional<UtmZoneOf> utm;
  if (method == "tmerc" && !values.empty()) utm = recognise_utm(values);
  if (utm.has_value()) {
    read_utm_conversion(crs.conversion, "Transverse Mercator", utm->zone, utm->south);
    return common::Unit{};
  }
  crs.conversion.method = method;
  auto epsg = wkt1_to_epsg_method(projection_name);
  crs.conversion.name = std::string(epsg.has_value() ? *epsg : projection_name);
  for (const KeyedValue& v : values) {
    crs.conversion.proj_params.push_back(ProjParam{std::string(v.key), wkt_number_text(v.value)});
    if (auto described = proj_to_epsg_parameter(v.key)) {
      crs.conversion.parameters.push_back(
          ConversionParameter::make(std::string(described->name), v.value, unit_for_kind(described->unit_kind)));
    }
  }
  return common::Unit{};
}

}  // namespace

engine::OpStatus wkt_read_projcs(const WktChildren& children, ProjectedCrs& crs) {
  crs.name = wkt_name_or(children, "unknown");
  const WktNode* geogcs = wkt_find_child(children, {"GEOGCS"});
  if (geogcs == nullptr) return wkt_missing("PROJCS", "GEOGCS");
  MERIDRA_CHECK(set_base_crs(crs.base, *geogcs));
  const double angular = wkt_angular_unit_factor(geogcs->children);
  MERIDRA_CHECK(wkt1_read_datum(geogcs->children, angular, crs.base.datum));
  const WktNode* projection = wkt_find_child(children, {"PROJECTION"});
  if (projection == nullptr) return wkt_missing("PROJCS", "PROJECTION");
  // The names view the tree, which outlives the reading.
  const std::optional<std::string_view> projection_name = wkt_first_text_view(projection->children);
  if (!projection_name.has_value()) return wkt_missing("PROJECTION", "method name");

  WktLinearUnit unit = wkt_projected_linear_unit(children);
  const bool auxiliary_sphere = is_esri_auxiliary_sphere(*projection_name);
  const EpsgMethod* named = nullptr;
  if (auxiliary_sphere) {
    MERIDRA_TRY(named, esri_auxiliary_sphere_method(children));
  } else {
    named = epsg_method_of(*projection_name);
  }
  if (named != nullptr) {
    MERIDRA_CHECK(
        read_wkt1_epsg_conversion(crs, children, *projection_name, *named, auxiliary_sphere, unit.factor, angular));
    if (projects_on_semi_major_sphere(crs.conversion)) as_customary_text_datum(crs.base.datum);
  } else {
    MERIDRA_CHECK(read_wkt1_keyword_conversion(crs, children, *projection_name, unit.factor, angular));
  }
  apply_axes_and_unit(crs, children, std::move(unit));
  crs.identifier = wkt_identifier(children);
  return common::Unit{};
}

namespace {

// The children of a PROJCRS (or BASEPROJCRS) its reading looks for, found in one walk of them: the first
// base CRS (BASEGEOGCRS, BASEGEODCRS or BASEGEOGRAPHICCRS), CONVERSION, ID or AUTHORITY, and USAGE.
struct ProjcrsNodes {
  const WktNode* base = nullptr;
  const WktNode* conversion = nullptr;
  const WktNode* id = nullptr;
  const WktNode* usage = nullptr;
};

ProjcrsNodes projcrs_nodes(const WktChildren& children) {
  ProjcrsNodes out;
  for (const WktValue& v : children) {
    const WktNode* node = std::get_if<WktNode>(&v);
    if (node == nullptr) continue;
    const std::string_view k = node->keyword;
    if (out.base == nullptr && (wkt_keyword_eq(k, "BASEGEOGCRS") || wkt_keyword_eq(k, "BASEGEODCRS") ||
                                wkt_keyword_eq(k, "BASEGEOGRAPHICCRS"))) {
      out.base = node;
    } else if (out.conversion == nullptr && wkt_keyword_eq(k, "CONVERSION")) {
      out.conversion = node;
    } else if (out.id == nullptr && (wkt_keyword_eq(k, "ID") || wkt_keyword_eq(k, "AUTHORITY"))) {
      out.id = node;
    } else if (out.usage == nullptr && wkt_keyword_eq(k, "USAGE")) {
      out.usage = node;
    }
  }
  return out;
}

// The base, name and conversion of a PROJCRS (or BASEPROJCRS), from its children and what they hold
// (projcrs_nodes), read into `crs` (a new one).
engine::OpStatus read_projcrs_body(const WktChildren& children, const ProjcrsNodes& nodes, ProjectedCrs& crs) {
  crs.name = wkt_name_or(children, "unknown");
  const WktNode* base = nodes.base;
  if (base == nullptr) return wkt_missing("PROJCRS", "BASEGEOGCRS");
  MERIDRA_CHECK(wkt2_read_geodetic_datum(base->children, crs.base.datum));
  MERIDRA_CHECK(set_base_crs(crs.base, *base));
  const WktNode* conversion = nodes.conversion;
  if (conversion == nullptr) return wkt_missing("PROJCRS", "CONVERSION");
  MERIDRA_CHECK(read_wkt_conversion(conversion->children, crs.base.datum.ellipsoid, crs.conversion));
  if (projects_on_semi_major_sphere(crs.conversion)) as_customary_text_datum(crs.base.datum);
  return common::Unit{};
}

}  // namespace

engine::OpStatus wkt_read_projcrs(const WktChildren& children, ProjectedCrs& crs) {
  const ProjcrsNodes nodes = projcrs_nodes(children);
  MERIDRA_CHECK(read_projcrs_body(children, nodes, crs));
  apply_axes_and_unit(crs, children, wkt_projected_linear_unit(children));
  crs.identifier = wkt_identifier_of(nodes.id);
  crs.usage = wkt_usage_of(nodes.usage);
  return common::Unit{};
}

OpResult<ProjectedCrs> wkt_projcrs(const WktChildren& children) {
  ProjectedCrs crs;
  MERIDRA_CHECK(wkt_read_projcrs(children, crs));
  return crs;
}

OpResult<ProjectedCrs> wkt_axis_reversed_projcrs(const WktChildren& base, const WktChildren& derived) {
  ProjectedCrs crs;
  MERIDRA_CHECK(read_projcrs_body(base, projcrs_nodes(base), crs));
  crs.name = wkt_name_or(derived, crs.name);
  apply_axes_and_unit(crs, derived, wkt_projected_linear_unit(derived), true);
  crs.identifier = wkt_identifier(derived);
  crs.usage = wkt_usage(derived);
  return crs;
}

namespace {

// What a PARAMETER node states, found in one walk of its children: its name (the first text), its number
// (the first one) and the first of each unit node.
struct ParameterNode {
  std::string_view name;
  std::optional<double> number;
  const WktNode* angle_unit = nullptr;
  const WktNode* scale_unit = nullptr;
  const WktNode* length_unit = nullptr;
};

// A PARAMETER of a CONVERSION as read: its name, value (degrees, metres) and quantity.
struct Reading {
  std::string_view name;
  double value = 0;
  std::string_view kind;
  // The PROJ key of the parameter in an EPSG method.
  std::optional<std::string_view> key;
  const FiledParameter* filed = nullptr;
};

// The conversion of a method the EPSG table does not hold, named by its PROJ keyword or by a name the
// engine knows: apart from the reading of an EPSG method, which nearly every text states.
[[gnu::noinline]] OpResult<Conversion> keyword_method_conversion(std::string_view method_name,
                                                                 std::span<const Reading> readings) {
  auto keyword = epsg_to_proj_method(method_name);
  if (!keyword.has_value()) keyword = proj_keyword_of_method_name(method_name);
  std::string method;
  if (keyword.has_value()) {
    method = std::string(*keyword);
  } else {
    MERIDRA_TRY(method, keyword_of_unlisted_method(method_name));
  }
  if (method == "tmerc") {
    std::vector<KeyedValue> values;
    for (const Reading& r : readings) {
      if (auto key = proj_parameter_key(r.name)) values.push_back(KeyedValue{*key, r.value});
    }
    if (auto utm = recognise_utm(values)) return utm_conversion(std::string(method_name), utm->zone, utm->south);
  }
  Conversion c;
  c.name = std::string(method_name);
  c.method = method;
  for (const Reading& r : readings) {
    if (auto key = keyword_method_parameter_key(r.name)) {
      c.proj_params.push_back(ProjParam{std::string(*key), wkt_number_text(r.value)});
    }
    c.parameters.push_back(ConversionParameter::make(std::string(r.name), r.value, unit_for_kind(r.kind)));
  }
  return c;
}

ParameterNode parameter_node(const WktChildren& children) {
  ParameterNode out;
  bool named = false;
  for (const WktValue& v : children) {
    if (const WktNode* node = std::get_if<WktNode>(&v)) {
      if (out.angle_unit == nullptr && wkt_keyword_eq(node->keyword, "ANGLEUNIT")) {
        out.angle_unit = node;
      } else if (out.scale_unit == nullptr && wkt_keyword_eq(node->keyword, "SCALEUNIT")) {
        out.scale_unit = node;
      } else if (out.length_unit == nullptr && wkt_keyword_eq(node->keyword, "LENGTHUNIT")) {
        out.length_unit = node;
      }
    } else if (const WktText* text = std::get_if<WktText>(&v)) {
      if (!named) out.name = text->text;
      named = true;
    } else if (const WktNumber* number = std::get_if<WktNumber>(&v)) {
      if (!out.number.has_value()) out.number = number->value;
    }
  }
  return out;
}

}  // namespace

OpResult<Conversion> wkt_conversion(const WktChildren& children, const engine::Ellipsoid& ellipsoid) {
  Conversion c;
  MERIDRA_CHECK(read_wkt_conversion(children, ellipsoid, c));
  return c;
}

engine::OpStatus read_wkt_conversion(const WktChildren& children, const engine::Ellipsoid& ellipsoid, Conversion& c) {
  // The names view the tree, which outlives the reading: only the names the conversion keeps are copied.
  std::string_view method_name = wkt_name_view_or(children, "unknown");
  if (const WktNode* method = wkt_find_child(children, {"METHOD", "PROJECTION"})) {
    for (const WktValue& v : method->children) {
      if (const WktText* text = std::get_if<WktText>(&v)) {
        method_name = text->text;
        break;
      }
    }
  }

  // The readings and values in room on the stack: a conversion has a few parameters.
  std::array<std::byte, 2048> room;
  std::pmr::monotonic_buffer_resource arena(room.data(), room.size());
  std::pmr::vector<Reading> readings(&arena);
  readings.reserve(children.size());
  for (const WktNode* node : wkt_children_named(children, "PARAMETER")) {
    const ParameterNode read = parameter_node(node->children);
    Reading r{read.name, read.number.value_or(0.0), "length", std::nullopt};
    if (read.angle_unit != nullptr) {
      r.value = wkt_angle_in_degrees(r.value, wkt_first_number(read.angle_unit->children).value_or(kDegToRad));
      r.kind = "angle";
    } else if (read.scale_unit != nullptr) {
      r.kind = "scale";
    } else if (read.length_unit != nullptr) {
      r.value = r.value * wkt_first_number(read.length_unit->children).value_or(1.0);
    } else if (auto key = proj_parameter_key(r.name)) {
      // Without a unit the quantity follows from what the parameter is.
      if (auto described = proj_to_epsg_parameter(*key)) r.kind = described->unit_kind;
    }
    readings.push_back(r);
  }

  if (const EpsgMethod* epsg = epsg_method_of(method_name)) {
    // Each parameter's key, looked up once and kept with its reading.
    // A name the method states its parameter under is found among its filed parameters, whose key and kept
    // name are those the lookups by any name give.
    const std::span<const FiledParameter> filed = filed_parameters(*epsg);
    std::pmr::vector<KeyedValue> values(&arena);
    values.reserve(readings.size());
    for (Reading& r : readings) {
      r.filed = filed_parameter(filed, r.name);
      r.key = r.filed != nullptr ? r.filed->key : parameter_key(*epsg, r.name);
      if (r.key.has_value()) values.push_back(KeyedValue{*r.key, r.value});
    }
    read_epsg_conversion(c, *epsg, std::string(method_name), values, ellipsoid);
    if (std::string_view(c.method) != "utm") {
      c.parameters.reserve(readings.size());
      for (const Reading& r : readings) {
        std::optional<std::string> own;
        if (!r.key) {
          own = std::string(r.name);
        } else if (r.filed != nullptr) {
          if (r.filed->own) own = std::string(*r.filed->own);
        } else {
          own = own_parameter_name(*epsg, *r.key);
        }
        if (!own.has_value()) continue;
        c.parameters.push_back(ConversionParameter::make(std::move(*own), r.value, unit_for_kind(r.kind)));
      }
    }
    return common::Unit{};
  }
  MERIDRA_TRY(c, keyword_method_conversion(method_name, readings));
  return common::Unit{};
}

}  // namespace meridra::crs
