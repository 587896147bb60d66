// A CRS from the text users write for one: "EPSG:NNNN" (the code resolved by the caller, who holds the
// CRS database), WKT (known by its leading keyword, WKT1 or WKT2) or, failing both, a PROJ string. The one
// place that chooses among the readers. Stateless: any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/result.hpp"
#include "crs/crs.hpp"
#include "crs/crs_as_read.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

struct CrsTextError {
  enum class Kind : std::uint8_t {
    Empty,            // nothing but white space
    InvalidEpsgCode,  // "EPSG:" followed by no code
    EpsgCodePair,     // "EPSG:" followed by two codes joined by "+", in `codes`
    NotRead,          // the reader's (or the EPSG resolver's) error, in `error`
  };
  Kind kind = Kind::NotRead;
  engine::OpError error;
  // A horizontal CRS's code and a vertical CRS's, as users write the compound CRS of the two: no code the
  // dataset has, and no form the readers take, but one whose message can name what is read instead.
  std::array<std::uint32_t, 2> codes{};
};

// The CRS of an EPSG code, from the caller's database.
using EpsgResolver = std::function<engine::OpResult<Crs>(std::uint32_t code)>;

// Reads `text` with Unicode white space around it and a leading byte-order mark ignored; "EPSG:" and the
// WKT keywords match in any ASCII case, and white space may stand around the code.
common::Result<Crs, CrsTextError> read_crs_text(std::string_view text, const EpsgResolver& resolve_epsg);
// The same read, with the set-up of the projection that a PROJ string's read made (crs/crs_as_read.hpp).
common::Result<CrsAsRead, CrsTextError> read_crs_text_as_read(std::string_view text, const EpsgResolver& resolve_epsg);

}  // namespace meridra::crs
