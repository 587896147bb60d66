// The EPSG dataset as a database file written by another implementation: a read-path fixture
// (data/epsg/epsg.sqlite, or the file MERIDRA_EPSG_SQLITE names).
#pragma once

#include <cstdint>
#include <vector>

namespace quorl::core::testing {

// The bytes of the fixture, or an empty vector when the file cannot be read.
const std::vector<std::uint8_t>& epsg_image();

}  // namespace quorl::core::testing
