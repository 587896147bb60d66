/*
 * Looks a code up in a small constant table, parses the PROJ string found there and attaches the
 * requested identifier. A parse failure is passed on to the caller, while an unknown authority or
 * code ends in the one error at the bottom.
 */
#include "crs/authority_code.hpp"

#include <string>

#include "common/ascii_case.hpp"
#include "crs/proj_string_reader.hpp"

namespace meridra::crs {

namespace {

struct BuiltinCrs {
  std::string_view code;
  std::string_view proj_string;
  bool three_dimensional;
};

// 4326 and 4979 share one PROJ string, which does not express the third dimension; the flag tells
// them apart.
constexpr BuiltinCrs kBuiltins[] = {
    {"4326", "+proj=longlat +datum=WGS84 +no_defs +type=crs", false},
    {"4979", "+proj=longlat +datum=WGS84 +no_defs +type=crs", true},
    {"4978", "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs", false},
    {"3857",
     "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +no_defs +type=crs",
     false},
};

}  // namespace

engine::OpResult<Crs> crs_from_authority_code(std::string_view authority, std::string_view code) {
  if (common::equals_ignore_ascii_case(authority, "epsg")) {
    for (const BuiltinCrs& builtin : kBuiltins) {
      // Codes are compared as text, so "04326" does not match "4326".
      if (builtin.code != code) continue;
      MERIDRA_TRY(Crs crs, parse_proj_string(builtin.proj_string));
      crs = std::move(crs).with_identifier(Identifier{std::string(authority), std::string(code)});
      // The promotion comes last and works on the CRS that already carries its identifier.
      if (builtin.three_dimensional) return promote_to_3d(crs);
      return crs;
    }
  }
  return common::Err{engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid)};
}

}  // namespace meridra::crs
