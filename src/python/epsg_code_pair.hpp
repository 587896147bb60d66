// The message for "EPSG:6428+6360", a horizontal CRS's code and a vertical CRS's joined by "+" as many
// write the compound CRS of the two: no form the readers take, so the message names the one to write
// instead, the compound CRS's own code where the dataset has one, else a compound WKT text of the two,
// or says why the two make no compound CRS. Opens the CRS database; requires nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace meridra::python {

// `text` is the text as given; `codes` the horizontal and the vertical code read from it.
std::string epsg_code_pair_message(std::string_view text, std::array<std::uint32_t, 2> codes);

}  // namespace meridra::python
