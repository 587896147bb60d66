// The errors of a text read as a PROJ string that names no method: what the text was taken for, what is
// wrong with it, and what the user more likely meant (an EPSG code without "EPSG:", a URN, another
// authority's code, PROJJSON, "+init=", WKT under a keyword that does not start a WKT text) with what to
// write instead. Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Kind MissingParam: the text has no "+proj=" at all.
engine::OpError proj_string_without_method(std::string_view text);

// Kind MissingParam: "+proj=" is there, but no method name follows it (`value` is what the tokenizer took
// for one: empty, or the next parameter when a blank stood after the "=").
engine::OpError proj_string_with_empty_method(std::string_view text, std::string_view value);

// The text as a message shows it: quoted, and cut short after 60 bytes.
std::string shown_text(std::string_view text);

}  // namespace meridra::crs
