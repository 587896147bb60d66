// The 8-byte text of a grid-file record: cut before the first NUL or space, decoded as UTF-8 with
// invalid sequences replaced by U+FFFD.
#pragma once

#include <cstdint>
#include <string>

namespace meridra::grids {

std::string record_text(const std::uint8_t* p);

}  // namespace meridra::grids
