/*
 * Builds typed conversion parameters and writes PROJ parameters as text.
 */
#include "crs/conversion.hpp"

#include <utility>

namespace meridra::crs {

ConversionParameter ConversionParameter::make(std::string name, double value, UnitOfMeasure unit) {
  return ConversionParameter{std::move(name), std::move(unit), value};
}

std::string proj_param_text(const ProjParam& param) {
  // Presence is tested first, because dereferencing an optional without a value is undefined.
  if (!param.value.has_value() || param.value->empty()) return "+" + param.key;
  return "+" + param.key + "=" + *param.value;
}

}  // namespace meridra::crs
