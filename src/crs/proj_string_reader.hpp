// Reading a PROJ CRS string ("+proj=longlat +datum=WGS84 +no_defs +type=crs") into a Geographic,
// Geocentric or Projected Crs, through the engine's tokenizer and built-in ellipsoid, datum and
// prime-meridian tables. A projected CRS keeps its projection parameters as read, for the writer.
// Pure functions, no shared state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/conversion.hpp"
#include "crs/crs_as_read.hpp"
#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"
#include "engine/core/param_list.hpp"

namespace meridra::crs {

// A leading byte-order mark is skipped. Kind MissingParam without a "proj" value, with a message that says what
// the text looks like instead (crs/not_a_proj_string.hpp); kind IllegalArgValue for an unknown datum that decides
// the ellipsoid or shift or stands beside a figure of numbers, a bad towgs84 list, bad ellipsoid numbers, a prime
// meridian that is neither a name nor an angle, a number the reader or the projection takes (shape, conversion
// parameter) that holds no number, has other characters after it ("46.95x"), overflows or is not finite, or a
// value that written back would run into the next key; kind InvalidEllipsoid for an unknown "ellps" keyword.
// A projected CRS keeps of the projection's entries those the projection reads (found by setting it up once)
// and those the axes take their unit and directions from.
engine::OpResult<Crs> parse_proj_string(std::string_view text);
// The same read, with the set-up of a projected CRS's projection that the read made (crs/crs_as_read.hpp).
engine::OpResult<CrsAsRead> read_proj_string(std::string_view text);

// Converts to an empty projected CRS as read (no set-up), which a result made from it makes in its own place,
// with no move of it: `OpResult<CrsAsRead> out{EmptyProjectedRead{}}`.
struct EmptyProjectedRead {
  operator CrsAsRead() const;
};
// The same read made in `out`, which holds an empty projected CRS as read (EmptyProjectedRead) when called:
// a projected CRS is filled where `out` holds it; the error of the read, with `out` left as it may be.
engine::OpStatus read_proj_string_into(std::string_view text, CrsAsRead& out);

// The EPSG method name of a "+proj=" keyword ("utm" -> "Transverse Mercator"); other keywords unchanged.
std::string epsg_method_name(std::string_view keyword);
// The keyword of a method name that table gives ("Lambert Cylindrical Equal Area" -> "cea"), compared in
// any ASCII case with "_" standing for a blank as in WKT1 names; none for other names.
std::optional<std::string_view> proj_keyword_of_method_name(std::string_view name);

// True for every key except the structural and shape keys (proj, ellps, datum, towgs84, nadgrids, pm, R, a,
// b, rf, f, es, e, no_defs, type): such keys belong to the projection.
bool is_conversion_param_key(std::string_view key) noexcept;
std::optional<ProjParam> first_conversion_param(const engine::ParamList& tokens);
std::vector<ProjParam> conversion_params(const engine::ParamList& tokens);

// One step over the comma-separated pieces of a towgs84 value: the next number, the end, or a piece
// that is not a number.
struct Towgs84Cursor {
  std::string_view text;
  std::size_t position = 0;
  bool finished = false;
};
struct Towgs84Piece {
  enum class Kind { Value, End, NotANumber };
  Kind kind = Kind::End;
  double value = 0;
};
Towgs84Piece next_towgs84_value(Towgs84Cursor& cursor);

// All numbers of a towgs84 value; none when any piece (an empty trailing one included) is not a number.
std::optional<std::vector<double>> parse_towgs84(std::string_view text);

}  // namespace meridra::crs
