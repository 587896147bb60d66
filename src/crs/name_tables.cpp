#include "crs/name_tables.hpp"

#include <span>

#include "common/ascii_case.hpp"
#include "common/folded_name_index.hpp"
#include "crs/epsg_methods.hpp"

namespace meridra::crs {

const MethodNames METHOD_NAMES[13] = {
    {"Transverse Mercator", "Transverse_Mercator", "tmerc"},
    {"Mercator (variant A)", "Mercator_1SP", "merc"},
    {"Mercator (variant B)", "Mercator_2SP", "merc"},
    {"Popular Visualisation Pseudo Mercator", "Popular_Visualisation_Pseudo_Mercator", "webmerc"},
    {"Lambert Conic Conformal (1SP)", "Lambert_Conformal_Conic_1SP", "lcc"},
    {"Lambert Conic Conformal (2SP)", "Lambert_Conformal_Conic_2SP", "lcc"},
    {"Albers Equal Area", "Albers_Conic_Equal_Area", "aea"},
    {"Oblique Stereographic", "Oblique_Stereographic", "sterea"},
    {"Polar Stereographic (variant A)", "Polar_Stereographic", "stere"},
    {"Lambert Azimuthal Equal Area", "Lambert_Azimuthal_Equal_Area", "laea"},
    {"Equidistant Cylindrical", "Equirectangular", "eqc"},
    {"Hotine Oblique Mercator (variant A)", "Hotine_Oblique_Mercator", "omerc"},
    {"Transverse Mercator (South Orientated)", "Transverse_Mercator_South_Orientated", "tmerc"},
};

namespace {

struct MethodAlias {
  std::string_view wkt1;
  std::string_view epsg;
};

// WKT1 names other programs write for methods of the EPSG dataset (ESRI's among them), read only: the
// writer keeps to the method table. Some stand for a family whose member the parameters tell (the
// Lambert_Conformal_Conic of ESRI, by its standard parallels; the WKT1 reader settles it).
constexpr MethodAlias WKT1_METHOD_ALIASES[] = {
    {"Cassini_Soldner", "Cassini-Soldner"},
    {"Cassini", "Cassini-Soldner"},
    {"Hotine_Oblique_Mercator_Azimuth_Center", "Hotine Oblique Mercator (variant B)"},
    {"Rectified_Skew_Orthomorphic_Center", "Hotine Oblique Mercator (variant B)"},
    {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", "Hotine Oblique Mercator (variant A)"},
    {"Rectified_Skew_Orthomorphic_Natural_Origin", "Hotine Oblique Mercator (variant A)"},
    {"Lambert_Conformal_Conic", "Lambert Conic Conformal (2SP)"},
    {"Lambert_Conformal_Conic_2SP_Belgium", "Lambert Conic Conformal (2SP Belgium)"},
    {"Albers", "Albers Equal Area"},
    {"Mercator", "Mercator (variant B)"},
    {"Double_Stereographic", "Oblique Stereographic"},
    {"Polar_Stereographic_Variant_A", "Polar Stereographic (variant A)"},
    {"Polar_Stereographic_Variant_B", "Polar Stereographic (variant B)"},
    {"Polar_Stereographic_Variant_C", "Polar Stereographic (variant C)"},
    {"Stereographic_North_Pole", "Polar Stereographic (variant B)"},
    {"Stereographic_South_Pole", "Polar Stereographic (variant B)"},
    {"Cylindrical_Equal_Area", "Lambert Cylindrical Equal Area"},
    {"Polyconic", "American Polyconic"},
    {"VanDerGrinten", "Van Der Grinten"},
    {"Van_der_Grinten_I", "Van Der Grinten"},
};

struct ParameterRow {
  std::string_view proj;
  std::string_view wkt1;
  std::string_view epsg;
  std::string_view unit_kind;
};

constexpr ParameterRow PARAMETERS[] = {
    {"lat_0", "latitude_of_origin", "Latitude of natural origin", "angle"},
    {"lon_0", "central_meridian", "Longitude of natural origin", "angle"},
    {"k_0", "scale_factor", "Scale factor at natural origin", "scale"},
    {"x_0", "false_easting", "False easting", "length"},
    {"y_0", "false_northing", "False northing", "length"},
    {"lat_1", "standard_parallel_1", "Latitude of 1st standard parallel", "angle"},
    {"lat_2", "standard_parallel_2", "Latitude of 2nd standard parallel", "angle"},
    {"alpha", "azimuth", "Azimuth of initial line", "angle"},
    {"gamma", "rectified_grid_angle", "Angle from Rectified to Skew Grid", "angle"},
    {"lat_ts", "latitude_of_true_scale", "Latitude of standard parallel", "angle"},
    {"lonc", "longitude_of_projection_centre", "Longitude of projection centre", "angle"},
};

struct AliasRow {
  std::string_view name;
  std::string_view proj;
};

// Spellings accepted as a parameter name. "latitude of projection centre" is deliberately absent: the
// oblique methods that use it have no plain PROJ key for it. The longitude of the centre is "lonc".
constexpr AliasRow PARAMETER_ALIASES[] = {
    {"latitude_of_origin", "lat_0"},
    {"latitude of center", "lat_0"},
    {"latitude_of_center", "lat_0"},
    {"latitude of false origin", "lat_0"},
    {"latitude of natural origin", "lat_0"},
    {"central_meridian", "lon_0"},
    {"longitude of center", "lon_0"},
    {"longitude_of_center", "lon_0"},
    {"longitude of origin", "lon_0"},
    {"longitude of false origin", "lon_0"},
    {"longitude of natural origin", "lon_0"},
    {"scale_factor", "k_0"},
    {"scale factor on initial line", "k_0"},
    {"scale factor at natural origin", "k_0"},
    {"false easting", "x_0"},
    {"false_easting", "x_0"},
    {"easting at false origin", "x_0"},
    {"easting at projection centre", "x_0"},
    {"false northing", "y_0"},
    {"false_northing", "y_0"},
    {"northing at false origin", "y_0"},
    {"northing at projection centre", "y_0"},
    {"standard_parallel_1", "lat_1"},
    {"latitude of 1st standard parallel", "lat_1"},
    {"standard_parallel_2", "lat_2"},
    {"latitude of 2nd standard parallel", "lat_2"},
    {"azimuth", "alpha"},
    {"azimuth of initial line", "alpha"},
    {"rectified_grid_angle", "gamma"},
    {"angle from rectified to skew grid", "gamma"},
    {"latitude_of_true_scale", "lat_ts"},
    {"latitude of standard parallel", "lat_ts"},
    {"longitude_of_projection_centre", "lonc"},
    {"longitude of projection centre", "lonc"},
    // The Krovak's pseudo standard parallel (GDAL, ESRI) and the rectified grid angle of ESRI's
    // Rectified_Skew_Orthomorphic.
    {"pseudo_standard_parallel_1", "lat_ts"},
    {"xy_plane_rotation", "gamma"},
};

struct CodeRow {
  std::string_view name;
  std::uint32_t code;
};

constexpr CodeRow PARAMETER_CODES[] = {
    {"latitude offset", 8601},
    {"longitude offset", 8602},
    {"vertical offset", 8603},
    {"x-axis translation", 8605},
    {"y-axis translation", 8606},
    {"z-axis translation", 8607},
    {"x-axis rotation", 8608},
    {"y-axis rotation", 8609},
    {"z-axis rotation", 8610},
    {"scale difference", 8611},
    {"latitude of false origin", 8821},
    {"longitude of false origin", 8822},
    {"latitude of 1st standard parallel", 8823},
    {"latitude of 2nd standard parallel", 8824},
    {"latitude of natural origin", 8801},
    {"longitude of natural origin", 8802},
    {"scale factor at natural origin", 8805},
    {"false easting", 8806},
    {"false northing", 8807},
    {"latitude of projection centre", 8811},
    {"longitude of projection centre", 8812},
    {"azimuth of initial line", 8813},
    {"angle from rectified to skew grid", 8814},
    {"scale factor on initial line", 8815},
    {"easting at projection centre", 8816},
    {"northing at projection centre", 8817},
    {"easting at false origin", 8826},
    {"northing at false origin", 8827},
    {"latitude of standard parallel", 8832},
    {"azimuth at projection centre", 8813},
    {"scale factor at projection centre", 8815},
    {"latitude of pseudo standard parallel", 8818},
    {"scale factor on pseudo standard parallel", 8819},
    {"longitude of origin", 8833},
    {"latitude of topocentric origin", 8834},
    {"longitude of topocentric origin", 8835},
    {"ellipsoidal height of topocentric origin", 8836},
    {"viewpoint height", 8840},
    {"co-latitude of cone axis", 1036},
    {"ellipsoid scaling factor", 1038},
    {"projection plane origin height", 1039},
    {"ordinate 1 of evaluation point", 8617},
    {"ordinate 2 of evaluation point", 8618},
    {"c1", 1026},
    {"c2", 1027},
    {"c3", 1028},
    {"c4", 1029},
    {"c5", 1030},
    {"c6", 1031},
    {"c7", 1032},
    {"c8", 1033},
    {"c9", 1034},
    {"c10", 1035},
};

constexpr CodeRow METHOD_CODES[] = {
    {"popular visualisation pseudo mercator", 1024},
    {"equidistant cylindrical", 1028},
    {"geocentric translations (geocentric domain)", 1031},
    {"coordinate frame rotation (geocentric domain)", 1032},
    {"position vector transformation (geocentric domain)", 1033},
    {"geocentric translations (geog2d domain)", 9603},
    {"position vector transformation (geog2d domain)", 9606},
    {"coordinate frame rotation (geog2d domain)", 9607},
    {"vertical offset", 9616},
    {"geographic2d offsets", 9619},
    {"geographic3d offsets", 9660},
    {"lambert conic conformal (1sp)", 9801},
    {"lambert conic conformal (2sp)", 9802},
    {"mercator (variant a)", 9804},
    {"mercator (variant b)", 9805},
    {"transverse mercator", 9807},
    {"oblique stereographic", 9809},
    {"polar stereographic (variant a)", 9810},
    {"hotine oblique mercator (variant a)", 9812},
    {"lambert azimuthal equal area", 9820},
    {"albers equal area", 9822},
};

using MethodField = std::string_view MethodNames::*;

// The `out` name of the first method row whose `by` name matches; table order decides between
// duplicated names.
std::optional<std::string_view> method_lookup(std::string_view name, MethodField by, MethodField out) {
  for (const MethodNames& row : METHOD_NAMES) {
    if (common::equals_ignore_ascii_case(row.*by, name)) return row.*out;
  }
  return std::nullopt;
}

const ParameterRow* find_parameter(std::string_view proj_key) {
  for (const ParameterRow& row : PARAMETERS) {
    if (common::equals_ignore_ascii_case(row.proj, proj_key)) return &row;
  }
  return nullptr;
}

// A table of codes filed by name once (never destroyed: a text may be written while the interpreter exits):
// every parameter and method written to a WKT asks for its code.
const common::FoldedNameIndex<CodeRow>* codes_by_name(std::span<const CodeRow> rows) {
  return new common::FoldedNameIndex<CodeRow>(rows, [](const CodeRow& row) { return row.name; });
}

// The code of the first row of the name in any case.
std::optional<std::uint32_t> find_code(const common::FoldedNameIndex<CodeRow>& rows, std::string_view name) {
  if (const CodeRow* row = rows.find(name)) return row->code;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> wkt1_to_epsg_method(std::string_view wkt1_name) {
  if (auto epsg = method_lookup(wkt1_name, &MethodNames::wkt1, &MethodNames::epsg)) return epsg;
  for (const MethodAlias& alias : WKT1_METHOD_ALIASES) {
    if (common::equals_ignore_ascii_case(alias.wkt1, wkt1_name)) return alias.epsg;
  }
  return std::nullopt;
}

std::optional<std::string_view> wkt1_to_proj_method(std::string_view wkt1_name) {
  return method_lookup(wkt1_name, &MethodNames::wkt1, &MethodNames::proj);
}

std::optional<std::string_view> epsg_to_proj_method(std::string_view epsg_name) {
  return method_lookup(epsg_name, &MethodNames::epsg, &MethodNames::proj);
}

std::optional<std::string_view> epsg_to_wkt1_method(std::string_view epsg_name) {
  return method_lookup(epsg_name, &MethodNames::epsg, &MethodNames::wkt1);
}

std::optional<std::string_view> proj_to_epsg_method(std::string_view proj_name) {
  return method_lookup(proj_name, &MethodNames::proj, &MethodNames::epsg);
}

std::optional<std::uint32_t> epsg_method_code(std::string_view epsg_name) {
  static const auto* const method_codes = codes_by_name(METHOD_CODES);
  if (auto code = find_code(*method_codes, epsg_name)) return code;
  // Every projection method of the EPSG dataset.
  const EpsgMethod* method = epsg_method_by_name(epsg_name);
  if (method != nullptr && method->code != 0) return method->code;
  return std::nullopt;
}

std::optional<std::string_view> proj_parameter_key(std::string_view name) {
  // Every parameter of every text read, and of every CRS compared in identification, asks: the table is
  // filed by name once (never destroyed: a transformer may be built while the interpreter exits).
  static const auto* const by_name =
      new common::FoldedNameIndex<AliasRow>(PARAMETER_ALIASES, [](const AliasRow& row) { return row.name; });
  if (const AliasRow* row = by_name->find(name)) return row->proj;
  return std::nullopt;
}

std::string parameter_name_key(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c != ' ' && c != '_') key.push_back(common::ascii_lower(c));
  }
  return key;
}

std::optional<std::string_view> parameter_alias_spelled(std::string_view name) {
  const std::string key = parameter_name_key(name);
  for (const AliasRow& row : PARAMETER_ALIASES) {
    if (parameter_name_key(row.name) == key) return row.name;
  }
  return std::nullopt;
}

std::optional<std::string_view> proj_to_wkt1_parameter(std::string_view proj_key) {
  const ParameterRow* row = find_parameter(proj_key);
  if (row == nullptr) return std::nullopt;
  return row->wkt1;
}

std::optional<EpsgParameter> proj_to_epsg_parameter(std::string_view proj_key) {
  const ParameterRow* row = find_parameter(proj_key);
  if (row == nullptr) return std::nullopt;
  return EpsgParameter{row->epsg, row->unit_kind};
}

std::optional<std::uint32_t> epsg_parameter_code(std::string_view epsg_name) {
  static const auto* const parameter_codes = codes_by_name(PARAMETER_CODES);
  return find_code(*parameter_codes, epsg_name);
}

}  // namespace meridra::crs
