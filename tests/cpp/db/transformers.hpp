// Transformers between CRSs as the Python module builds them (default options, the embedded CRS database),
// and CRS texts read as it reads them, for the tests that compare what several transformers give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crs/crs_text.hpp"
#include "crs/factory/usable_crs.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "transformer/facade.hpp"

namespace meridra::db::testing {

// None where no transformer is built.
inline std::optional<transformer::Facade> facade_between(const crs::Crs& source, const crs::Crs& target) {
  auto built = transformer::build_facade(source, target, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// The CRS of an EPSG code; none for one the module refuses.
inline std::optional<crs::Crs> epsg_crs_of(const std::string& code) {
  auto found = crs_record_by_code(embedded(), "EPSG", code);
  if (!found.ok()) return std::nullopt;
  return std::move(found).value();
}

inline std::optional<transformer::Facade> facade_between(const std::string& source, const std::string& target) {
  const std::optional<crs::Crs> s = epsg_crs_of(source), t = epsg_crs_of(target);
  if (!s.has_value() || !t.has_value()) return std::nullopt;
  return facade_between(*s, *t);
}

// A CRS text (PROJ string or WKT); none where it is not read.
inline std::optional<crs::Crs> crs_of_text(const std::string& text) {
  auto read = crs::read_crs_text(text, [](std::uint32_t code) { return embedded().epsg_crs(code); });
  if (!read.ok()) return std::nullopt;
  auto usable = crs::usable_form(*read);
  if (!usable.ok()) return std::nullopt;
  return std::move(usable).value();
}

}  // namespace meridra::db::testing
