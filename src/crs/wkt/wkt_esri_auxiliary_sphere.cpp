/*
 * Decides whether a PROJCS with ESRI's auxiliary sphere projection can be read as EPSG method
 * 1024, and refuses the rest with a message that names the offending value. The method lookup
 * checks the two parameters that pick the sphere and scale; the last predicate then tells which
 * parameter names have no counterpart in that method. Names are compared without regard to case.
 */
#include "crs/wkt/wkt_esri_auxiliary_sphere.hpp"

#include <limits>
#include <optional>
#include <string>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "crs/wkt/wkt_elements.hpp"

namespace meridra::crs {

using engine::OpError;

namespace {

constexpr std::uint32_t kPseudoMercator = 1024;
constexpr std::string_view kTypeParameter = "Auxiliary_Sphere_Type";
constexpr std::string_view kStandardParallel = "Standard_Parallel_1";

constexpr const char* kWebMercator = "for Web Mercator on WGS 84 write \"EPSG:3857\"";

// The number of the PARAMETER of that name, none where there is none; NaN for one without a number.
std::optional<double> parameter(const WktChildren& projcs, std::string_view name) {
  for (const WktNode* node : wkt_children_named(projcs, "PARAMETER")) {
    if (common::equals_ignore_ascii_case(wkt_name_or(node->children, ""), name)) {
      // NaN keeps a parameter without a number apart from a missing one. It differs from 0, so
      // both checks below refuse it, whereas a missing Standard_Parallel_1 passes.
      return wkt_first_number(node->children).value_or(std::numeric_limits<double>::quiet_NaN());
    }
  }
  return std::nullopt;
}

std::string sphere_of_type(double type) {
  if (type == 1) return " (the sphere of the semi-minor axis)";
  if (type == 2) return " (the authalic sphere)";
  if (type == 3) return " (the authalic sphere, of authalic latitudes)";
  // A type with no description here is still refused, by its number alone.
  return "";
}

common::Err<OpError> refused(const std::string& what) {
  return common::Err{OpError::invalid_crs("WKT: ESRI's PROJECTION[\"Mercator_Auxiliary_Sphere\"] " + what +
                                          " is not read; only Auxiliary_Sphere_Type 0, the Mercator of the sphere of "
                                          "the datum's semi-major axis (Web Mercator's), is: " + kWebMercator)};
}

}  // namespace

bool is_esri_auxiliary_sphere(std::string_view projection_name) {
  return common::equals_ignore_ascii_case(projection_name, "Mercator_Auxiliary_Sphere");
}

engine::OpResult<const EpsgMethod*> esri_auxiliary_sphere_method(const WktChildren& projcs) {
  const std::optional<double> type = parameter(projcs, kTypeParameter);
  // A missing type is not taken as 0, since the text then leaves the sphere unstated.
  if (!type.has_value()) return refused("without PARAMETER[\"Auxiliary_Sphere_Type\"]");
  if (*type != 0) {
    return refused("with Auxiliary_Sphere_Type " + common::format_shortest(*type) + sphere_of_type(*type));
  }
  if (const std::optional<double> parallel = parameter(projcs, kStandardParallel); parallel && *parallel != 0) {
    return refused("with Standard_Parallel_1 " + common::format_shortest(*parallel) +
                   " (a scale at that latitude, which Web Mercator has not)");
  }
  return epsg_method_by_code(kPseudoMercator);
}

// Has to name the same parameters that esri_auxiliary_sphere_method checks: a name added only here
// would have its value ignored unchecked.
bool chooses_auxiliary_sphere(std::string_view parameter_name) {
  return common::equals_ignore_ascii_case(parameter_name, kTypeParameter) ||
         common::equals_ignore_ascii_case(parameter_name, kStandardParallel);
}

}  // namespace meridra::crs
