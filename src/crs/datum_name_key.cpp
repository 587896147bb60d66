#include "crs/datum_name_key.hpp"

#include "common/ascii_case.hpp"

namespace meridra::crs {
namespace {

// The characters that ESRI's names turn into "_" and that part words in EPSG's names. Other punctuation
// tells datums apart ("CH1903" and "CH1903+") and stays in the word.
bool word_break(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': case '_': case '-': case '(': case ')': case '[': case ']':
    case '/': case ',':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string datum_name_key(std::string_view name) {
  // ESRI writes every datum name as "D_" and the name's words joined by "_".
  if (name.size() > 2 && name.substr(0, 2) == "D_") name.remove_prefix(2);
  std::string key;
  std::string word;
  auto end_word = [&] {
    if (!word.empty() && word != "datum") key += (key.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : name) {
    if (word_break(c)) {
      end_word();
    } else {
      word += common::ascii_lower(c);
    }
  }
  end_word();
  return key;
}

}  // namespace meridra::crs
