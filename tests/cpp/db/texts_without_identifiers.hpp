// CRS texts as other writers and users store them: WKT without its identifiers (every ID[...] element, and
// WKT1's AUTHORITY[...]), and a millimetre in the unit of an axis, within which such a text has to place
// points as the CRS of its code does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crs/crs.hpp"

namespace meridra::db::testing {

// The text without its identifier elements.
inline std::string without_identifiers(std::string text) {
  for (const std::string_view keyword : {"ID[", "AUTHORITY["}) {
    for (std::size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at)) {
      if (at == 0 || (text[at - 1] != ' ' && text[at - 1] != '\n' && text[at - 1] != ',')) {
        ++at;
        continue;
      }
      const std::size_t start = text.rfind(',', at);
      const std::size_t end = text.find(']', at);
      if (start == std::string::npos || end == std::string::npos) break;
      text.erase(start, end + 1 - start);
      at = start;
    }
  }
  return text;
}

// A millimetre in the unit of an axis: of an `angular` axis (a latitude or longitude), an angle of 1e-8
// degrees. An AxisInfo does not say which kind its unit is, and a size does not tell: a degree is 0.017 of a
// radian, a centimetre 0.01 of a metre.
inline double millimetre_in(const std::optional<crs::AxisInfo>& axis, bool angular) {
  if (!axis.has_value()) return 1e-3;
  if (angular) return 1e-8 * crs::kDegToRad / axis->unit_factor;
  return 1e-3 / axis->unit_factor;
}

// Whether the first two axes of a CRS are a latitude and a longitude (of its leading CRS, for a compound).
inline bool horizontal_angles(const crs::Crs& crs) { return crs.leading().kind() == crs::CrsKind::Geographic; }

}  // namespace meridra::db::testing
