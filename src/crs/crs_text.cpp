#include "crs/crs_text.hpp"

#include <array>

#include "common/ascii_case.hpp"
#include "common/unicode.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/wkt/wkt_reader.hpp"

namespace meridra::crs {
namespace {

// Leading keywords that send a text to the WKT reader; anything else is read as a PROJ string.
constexpr std::array<std::string_view, 16> kWktKeywords = {
    "GEOGCRS", "GEODCRS", "PROJCRS", "BOUNDCRS", "COMPOUNDCRS", "VERTCRS", "ENGCRS", "TIMECRS", "GEODETICCRS",
    "GEOGCS", "PROJCS", "GEOCCS", "VERT_CS", "COMPD_CS", "LOCAL_CS", "DERIVEDPROJCRS",
};

common::Result<Crs, CrsTextError> read(engine::OpResult<Crs> crs) {
  if (!crs.ok()) return common::Err{CrsTextError{CrsTextError::Kind::NotRead, std::move(crs).error()}};
  return std::move(crs).value();
}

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

common::Result<Crs, CrsTextError> read_crs_text(std::string_view text, const EpsgResolver& resolve_epsg) {
  const std::string_view trimmed =
      common::trim_unicode_whitespace(common::skip_byte_order_mark(common::trim_unicode_whitespace(text)));
  if (trimmed.empty()) return common::Err{CrsTextError{CrsTextError::Kind::Empty, {}}};
  if (common::starts_with_ignore_ascii_case(trimmed, "EPSG:")) {
    const std::optional<std::uint32_t> code = parse_epsg_code(common::trim_unicode_whitespace(trimmed.substr(5)));
    if (!code) return common::Err{CrsTextError{CrsTextError::Kind::InvalidEpsgCode, {}}};
    return read(resolve_epsg(*code));
  }
  if (starts_with_wkt_keyword(trimmed)) return read(parse_wkt(trimmed));
  return read(parse_proj_string(trimmed));
}

}  // namespace meridra::crs
