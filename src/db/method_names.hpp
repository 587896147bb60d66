// The two name tables of the projected CRS text: EPSG conversion method names to PROJ projection keywords
// (with the flags some methods need, such as "axis=wsu" or "R_A") and EPSG parameter names to PROJ
// parameter keys. Names are compared after folding ASCII A-Z to a-z, otherwise exactly. Constant data.
#pragma once

#include <optional>
#include <string_view>

namespace meridra::db {

struct ProjProjection {
  std::string_view name;   // the PROJ keyword, e.g. "tmerc"
  std::string_view flags;  // blank-separated extra keys without "+", often empty
  bool operator==(const ProjProjection&) const = default;
};

std::optional<ProjProjection> proj_projection_for_method(std::string_view method_name);
std::optional<std::string_view> proj_key_for_parameter(std::string_view method_name, std::string_view parameter_name);

}  // namespace meridra::db
