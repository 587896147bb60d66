// The CRS database image the build made from the EPSG dataset, linked into the library as constant bytes.
#pragma once

#include <cstdint>
#include <span>

namespace meridra::db {

std::span<const std::uint8_t> embedded_crs_database() noexcept;

}  // namespace meridra::db
