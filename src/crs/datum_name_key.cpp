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

// The abbreviation points and apostrophes that ESRI's names leave out ("St. Kitts" is "St_Kitts").
bool dropped(char c) { return c == '.' || c == '\''; }

bool digit(char c) { return c >= '0' && c <= '9'; }

// A year of the 1900s that stands alone or ends the word ("1989", "etrs1989") as the dataset's
// abbreviations write it ("89", "etrs89"). Years of the 2000s stay whole: the dataset writes them so
// ("GDA2020", "RH2000"), and "RH00" is Rikets hojdsystem 1900. The word is the end of `key` from `start`.
void drop_short_year(std::string& key, std::size_t start) {
  const std::size_t n = key.size() - start;
  const char* word = key.data() + start;
  if (n >= 4 && word[n - 4] == '1' && word[n - 3] == '9' && digit(word[n - 2]) && digit(word[n - 1]) &&
      (n == 4 || !digit(word[n - 5]))) {
    key.erase(key.size() - 4, 2);
  }
}

}  // namespace

std::string datum_name_key(std::string_view name) {
  // ESRI writes every datum name as "D_" and the name's words joined by "_".
  if (name.size() > 2 && name.substr(0, 2) == "D_") name.remove_prefix(2);
  // Each word is written to the key as it is read, and taken back where it is one the key leaves out.
  std::string key;
  key.reserve(name.size());
  std::size_t start = 0;  // of the word being read, in `key`
  auto end_word = [&] {
    const std::string_view word(key.data() + start, key.size() - start);
    if (word == "datum" || word == "ensemble") {
      key.resize(start);
    } else {
      drop_short_year(key, start);
    }
    start = key.size();
  };
  for (char c : name) {
    if (word_break(c)) {
      end_word();
    } else if (!dropped(c)) {
      key.push_back(common::ascii_lower(c));
    }
  }
  end_word();
  return key;
}

}  // namespace meridra::crs
