// The text forms WKT shares between its reader and writers: the number form (integers without a point,
// every other value in the shortest round-trip decimal without exponent) and quoting with doubled quotes.
#pragma once

#include <string>
#include <string_view>

namespace meridra::crs {

// 500000 -> "500000", -0 -> "0", 0.9996 -> "0.9996", 1e-7 -> "0.0000001", 1e15 -> "1000000000000000",
// infinities "inf"/"-inf", not-a-number "NaN".
std::string wkt_number_text(double value);
// Every double quote doubled; nothing else changes.
std::string wkt_escape(std::string_view text);
// The quoted form: a quote, the escaped text, a quote.
std::string wkt_quoted(std::string_view text);
// The appending forms of wkt_number_text and wkt_quoted: the same text, put at the end of `out`.
void append_wkt_number(std::string& out, double value);
void append_wkt_quoted(std::string& out, std::string_view text);
// A code number as an identifier text: integral values as 64-bit integers (saturating), others shortest.
std::string wkt_code_number_text(double value);

}  // namespace meridra::crs
