/*
 * States the constants the mod_krovak projection computes with as named conversion parameters,
 * read from the projection's own table so that the two agree.
 */
#include "crs/fixed_method_parameters.hpp"

#include <string>

#include "crs/units.hpp"
#include "projections/krovak.hpp"

namespace meridra::crs {

std::vector<ConversionParameter> fixed_method_parameters(std::string_view proj_keyword) {
  if (proj_keyword != "mod_krovak") return {};
  const projections::KrovakModifiedConstants& k = projections::kKrovakModified;
  std::vector<ConversionParameter> out = {
      ConversionParameter::make("Ordinate 1 of evaluation point", k.x0, unit_metre()),
      ConversionParameter::make("Ordinate 2 of evaluation point", k.y0, unit_metre()),
  };
  // Names count from 1, the table from 0: k.c[0] is stated as C1.
  for (std::size_t i = 0; i < k.c.size(); ++i) {
    out.push_back(ConversionParameter::make("C" + std::to_string(i + 1), k.c[i], unit_unity()));
  }
  return out;
}

}  // namespace meridra::crs
