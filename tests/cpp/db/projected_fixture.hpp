// What the sweeps over the dataset's projected CRSs share: the EPSG codes of the projected CRSs in the
// CRS database, and the projection of a CRS alone (from its base, without the database).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/crs.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "transformer/facade.hpp"

namespace meridra::db::testing {

inline std::vector<std::string> projected_codes() {
  auto rows = embedded().query("SELECT code FROM projected_crs WHERE auth_name = 'EPSG' ORDER BY code");
  EXPECT_TRUE(rows.ok());
  std::vector<std::string> out;
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) {
    if (auto code = column_text(row, 0)) out.push_back(*code);
  }
  return out;
}

// From the CRS's base (in its own angle unit, from its prime meridian) to the grid; none when the CRS has
// no base or no operation to it.
inline std::optional<transformer::Facade> projection_of(const crs::Crs& crs) {
  auto base = crs.base_crs();
  if (!base.has_value()) return std::nullopt;
  auto facade = transformer::build_facade(*base, crs, nullptr, crs::OperationOptions{}, nullptr);
  if (!facade.ok()) return std::nullopt;
  return std::move(facade).value();
}

}  // namespace meridra::db::testing
