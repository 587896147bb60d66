#include "crs/conversion.hpp"

#include <utility>

namespace meridra::crs {

ConversionParameter ConversionParameter::make(std::string name, double value, UnitOfMeasure unit) {
  return ConversionParameter{std::move(name), std::move(unit), value};
}

}  // namespace meridra::crs
