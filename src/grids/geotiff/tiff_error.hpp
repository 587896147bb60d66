// The errors of the TIFF and GeoTIFF readers, with the reason and without the file's name, which the
// readers' entry points put in front of it.
#pragma once

#include <string>

#include "engine/core/op_error.hpp"

namespace meridra::grids {

// Kind FileNotFoundOrInvalid: bytes that do not fit the format (an empty reason for those that need none).
inline engine::OpError tiff_invalid(std::string why = {}) {
  return engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid, std::move(why));
}

// Kind NotSupported: a feature of the format that is not read.
inline engine::OpError tiff_unsupported(std::string why) {
  return engine::OpError(engine::OpErrorKind::NotSupported, std::move(why));
}

}  // namespace meridra::grids
