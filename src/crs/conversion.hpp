// The conversion of a projected CRS in its two views: the EPSG view (method name and typed parameters)
// and the PROJ view (the "+proj=" keyword and the projection's own parameters exactly as they were read,
// which the PROJ-string writer prints back).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/units.hpp"

namespace meridra::crs {

struct ConversionParameter {
  std::string name;  // EPSG parameter name, e.g. "False easting"
  UnitOfMeasure unit;
  double value = 0;  // in `unit`

  static ConversionParameter make(std::string name, double value, UnitOfMeasure unit);
  bool operator==(const ConversionParameter&) const = default;
};

// One PROJ parameter: key and value text; a bare key ("+south") has no value.
struct ProjParam {
  std::string key;
  std::optional<std::string> value;
  bool operator==(const ProjParam&) const = default;
};

// The parameter as a PROJ text writes it: "+south", "+lat_1=30". An empty value is written as the bare key,
// which every reader takes alike (a flag, or the empty text): "+foo=" followed by another key would read
// as foo's value.
std::string proj_param_text(const ProjParam& param);

struct Conversion {
  std::string name;    // EPSG method name, e.g. "Transverse Mercator"
  std::string method;  // PROJ projection keyword, e.g. "tmerc" or "utm"
  std::vector<ConversionParameter> parameters;
  std::vector<ProjParam> proj_params;
  bool operator==(const Conversion&) const = default;
};

}  // namespace meridra::crs
