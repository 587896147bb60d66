// The EPSG dataset as a database file written by another implementation: a read-path fixture.
// Fetched once into the build tree by fetch_epsg_fixture.py; empty when it cannot be fetched.
#pragma once

#include <cstdint>
#include <vector>

namespace quorl::core::testing {

// The bytes of the fixture, or an empty vector when it is unavailable (offline).
const std::vector<std::uint8_t>& epsg_image();

}  // namespace quorl::core::testing
