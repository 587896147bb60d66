// The three names of a projection method and of its parameters: the EPSG name (WKT2 METHOD and
// PARAMETER, the Conversion record), the WKT1 name (PROJECTION and PARAMETER) and the PROJ keyword
// ("+proj=" and the parameter keys), with the EPSG codes of methods and parameters.
// Every lookup compares the whole text after ASCII case folding (no trimming) and returns a view of a
// static table text, so results never dangle. All functions are pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meridra::crs {

struct MethodNames {
  std::string_view epsg;
  std::string_view wkt1;
  std::string_view proj;
};

// The method table in lookup order. Some WKT1 and PROJ names occur twice; a lookup yields the earlier row.
extern const MethodNames METHOD_NAMES[13];

// The EPSG name of a PROJ parameter and the kind of unit its value is in: "angle", "scale" or "length".
struct EpsgParameter {
  std::string_view name;
  std::string_view unit_kind;
};

// By the method table, else by the names other programs write (ESRI's "Lambert_Conformal_Conic",
// "Cassini", "Double_Stereographic" ...), which only the readers take.
std::optional<std::string_view> wkt1_to_epsg_method(std::string_view wkt1_name);
std::optional<std::string_view> wkt1_to_proj_method(std::string_view wkt1_name);
std::optional<std::string_view> epsg_to_proj_method(std::string_view epsg_name);
std::optional<std::string_view> epsg_to_wkt1_method(std::string_view epsg_name);
std::optional<std::string_view> proj_to_epsg_method(std::string_view proj_name);
std::optional<std::uint32_t> epsg_method_code(std::string_view epsg_name);

// The PROJ key of a parameter given by any of its accepted EPSG or WKT1 spellings.
std::optional<std::string_view> proj_parameter_key(std::string_view name);
// A parameter name as texts vary its spelling: ASCII letters lower-cased, blanks and underscores dropped
// ("Central Meridian", "centralMeridian" and "central_meridian" give "centralmeridian").
std::string parameter_name_key(std::string_view name);
// The accepted spelling with the same parameter_name_key; none when no spelling has it.
std::optional<std::string_view> parameter_alias_spelled(std::string_view name);
std::optional<std::string_view> proj_to_wkt1_parameter(std::string_view proj_key);
std::optional<EpsgParameter> proj_to_epsg_parameter(std::string_view proj_key);
std::optional<std::uint32_t> epsg_parameter_code(std::string_view epsg_name);

}  // namespace meridra::crs
