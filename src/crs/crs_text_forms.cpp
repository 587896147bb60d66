#include "crs/crs_text_forms.hpp"

#include <array>

#include "common/ascii_case.hpp"

namespace meridra::crs {
namespace {

// Leading keywords that send a text to the WKT reader; anything else is read as a PROJ string.
constexpr std::array<std::string_view, 16> kWktKeywords = {
    "GEOGCRS", "GEODCRS", "PROJCRS", "BOUNDCRS", "COMPOUNDCRS", "VERTCRS", "ENGCRS", "TIMECRS", "GEODETICCRS",
    "GEOGCS", "PROJCS", "GEOCCS", "VERT_CS", "COMPD_CS", "LOCAL_CS", "DERIVEDPROJCRS",
};

}  // namespace

std::span<const std::string_view> wkt_leading_keywords() noexcept { return kWktKeywords; }

bool starts_with_wkt_keyword(std::string_view text) noexcept {
  for (std::string_view k : kWktKeywords) {
    if (common::starts_with_ignore_ascii_case(text, k)) return true;
  }
  return false;
}

std::optional<std::uint32_t> parse_epsg_code(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace meridra::crs
