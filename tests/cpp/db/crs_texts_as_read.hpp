// CRS texts as the Python module reads them (an "EPSG:" code from the embedded image, the CRS in its usable
// form: a bound CRS folded into its source), and the code identification gives a CRS at the confidence of 70
// that to_epsg asks for by default.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/crs_text.hpp"
#include "crs/factory/usable_crs.hpp"
#include "crs/identify.hpp"
#include "db_fixture.hpp"

namespace meridra::db::testing {

// None where the text is not read or not usable.
inline std::optional<crs::Crs> read_as_python(const std::string& text) {
  auto read = crs::read_crs_text(text, [](std::uint32_t code) { return embedded().epsg_crs(code); });
  if (!read.ok()) return std::nullopt;
  auto usable = crs::usable_form(*read);
  if (!usable.ok()) return std::nullopt;
  return std::move(usable).value();
}

// The empty text for none; of candidates of equal confidence the last.
inline std::string code_found(const crs::Crs& crs) {
  const crs::IdentifyCandidate* best = nullptr;
  const std::vector<crs::IdentifyCandidate> found = crs::identify_crs(crs, embedded());
  for (const crs::IdentifyCandidate& f : found) {
    if (f.confidence >= 70 && (best == nullptr || f.confidence >= best->confidence)) best = &f;
  }
  return best == nullptr ? "" : best->code;
}

}  // namespace meridra::db::testing
