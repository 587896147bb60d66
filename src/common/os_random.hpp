// Bytes from the operating system's random source (not a seeded generator): for SQL random() and
// randomblob(). Safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace meridra::common {

// Fills `out` completely; false when the source fails (the contents are then unspecified).
bool fill_os_random(std::span<std::uint8_t> out) noexcept;

}  // namespace meridra::common
