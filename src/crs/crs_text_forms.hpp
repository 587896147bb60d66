// The forms by which a CRS text says what it is, before any reader looks at it: the leading keywords of
// WKT and the digits of an EPSG code. The text dispatch (crs_text) chooses its reader by them, and the
// messages of a text that reads as no PROJ string (not_a_proj_string) name them. Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace meridra::crs {

// The keywords that send a text to the WKT reader when it begins with one of them (in any ASCII case).
std::span<const std::string_view> wkt_leading_keywords() noexcept;
bool starts_with_wkt_keyword(std::string_view text) noexcept;

// An optional "+", then ASCII digits only, at most 4294967295.
std::optional<std::uint32_t> parse_epsg_code(std::string_view text) noexcept;
// Two codes joined by "+" ("6428+6360", white space allowed around each): the first as parse_epsg_code
// reads it, the second ASCII digits only, so that "4326++5773" is no pair.
std::optional<std::array<std::uint32_t, 2>> parse_epsg_code_pair(std::string_view text) noexcept;

}  // namespace meridra::crs
