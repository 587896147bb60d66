#include "crs/crs_text.hpp"

#include <optional>

#include "common/ascii_case.hpp"
#include "common/unicode.hpp"
#include "crs/crs_text_forms.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/wkt/wkt_reader.hpp"

namespace meridra::crs {
namespace {

common::Result<CrsAsRead, CrsTextError> read(engine::OpResult<Crs> crs) {
  if (!crs.ok()) return common::Err{CrsTextError{CrsTextError::Kind::NotRead, std::move(crs).error()}};
  // Made where the result holds it: a CRS is large, and each move of it costs.
  return std::move(crs).value();
}

// A PROJ string's CRS, read where the result holds it (a projected CRS is large, and each move of it costs):
// returned from one place only, so that it is made where the caller takes it.
common::Result<CrsAsRead, CrsTextError> read_proj_text(std::string_view text) {
  common::Result<CrsAsRead, CrsTextError> out{EmptyProjectedRead{}};
  if (engine::OpStatus read = read_proj_string_into(text, *out); !read.ok()) {
    out = common::Err{CrsTextError{CrsTextError::Kind::NotRead, std::move(read).error()}};
  }
  return out;
}

}  // namespace

common::Result<Crs, CrsTextError> read_crs_text(std::string_view text, const EpsgResolver& resolve_epsg) {
  common::Result<CrsAsRead, CrsTextError> read = read_crs_text_as_read(text, resolve_epsg);
  if (!read.ok()) return common::Err{std::move(read).error()};
  return std::move(read->crs);
}

common::Result<CrsAsRead, CrsTextError> read_crs_text_as_read(std::string_view text, const EpsgResolver& resolve_epsg) {
  const std::string_view trimmed =
      common::trim_unicode_whitespace(common::skip_byte_order_mark(common::trim_unicode_whitespace(text)));
  if (trimmed.empty()) return common::Err{CrsTextError{CrsTextError::Kind::Empty, {}}};
  if (common::starts_with_ignore_ascii_case(trimmed, "EPSG:")) {
    const std::string_view digits = common::trim_unicode_whitespace(trimmed.substr(5));
    const std::optional<std::uint32_t> code = parse_epsg_code(digits);
    if (!code) {
      if (auto pair = parse_epsg_code_pair(digits)) {
        return common::Err{CrsTextError{CrsTextError::Kind::EpsgCodePair, {}, *pair}};
      }
      return common::Err{CrsTextError{CrsTextError::Kind::InvalidEpsgCode, {}}};
    }
    return read(resolve_epsg(*code));
  }
  // Every WKT keyword starts with a letter: a text that does not (a PROJ string's "+") is no WKT.
  const char first = common::ascii_upper(trimmed.front());
  if (first >= 'A' && first <= 'Z' && starts_with_wkt_keyword(trimmed)) return read(parse_wkt(trimmed));
  return read_proj_text(trimmed);
}

}  // namespace meridra::crs
