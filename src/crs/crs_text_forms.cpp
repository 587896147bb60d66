/*
 * Recognises WKT by comparing the start of a text with a fixed keyword table, and reads EPSG codes
 * digit by digit into 32 bits. The pair parser hands each trimmed half to the single-code parser,
 * so both share its digit and range rules.
 */
#include "crs/crs_text_forms.hpp"

#include <array>

#include "common/ascii_case.hpp"
#include "common/unicode.hpp"

namespace meridra::crs {
namespace {

// Leading keywords that send a text to the WKT reader, every CRS keyword it reads at the root (ESRI's VERTCS
// among them); anything else is read as a PROJ string.
constexpr std::array<std::string_view, 21> kWktKeywords = {
    "GEOGCRS", "GEODCRS", "PROJCRS", "BOUNDCRS", "COMPOUNDCRS", "VERTCRS", "ENGCRS", "TIMECRS", "GEODETICCRS",
    "GEOGCS", "PROJCS", "GEOCCS", "VERT_CS", "COMPD_CS", "LOCAL_CS", "DERIVEDPROJCRS", "VERTCS", "GEOGRAPHICCRS",
    "ENGINEERINGCRS", "BASEGEOGCRS", "BASEGEODCRS",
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
    // Tested after each digit, so v is at most 4294967295 before the next one and the step cannot
    // overflow 64 bits; "4294967296" is refused at its last digit.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::array<std::uint32_t, 2>> parse_epsg_code_pair(std::string_view text) noexcept {
  // The search skips the first character, which may be the first code's own sign: "+6428+6360"
  // splits at index 5.
  const std::size_t plus = text.find('+', 1);
  if (plus == std::string_view::npos) return std::nullopt;
  const std::string_view second = common::trim_unicode_whitespace(text.substr(plus + 1));
  // parse_epsg_code would drop a leading "+" itself, so a second sign has to be refused here.
  if (second.empty() || second.front() == '+') return std::nullopt;
  const std::string_view first = common::trim_unicode_whitespace(text.substr(0, plus));
  const std::optional<std::uint32_t> horizontal = parse_epsg_code(first);
  const std::optional<std::uint32_t> vertical = parse_epsg_code(second);
  if (!horizontal || !vertical) return std::nullopt;
  return std::array<std::uint32_t, 2>{*horizontal, *vertical};
}

}  // namespace meridra::crs
