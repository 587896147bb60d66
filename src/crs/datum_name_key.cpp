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
// ("GDA2020", "RH2000"), and "RH00" is Rikets hojdsystem 1900.
void drop_short_year(std::string& word) {
  const std::size_t n = word.size();
  if (n >= 4 && word.compare(n - 4, 2, "19") == 0 && digit(word[n - 2]) && digit(word[n - 1]) &&
      (n == 4 || !digit(word[n - 5]))) {
    word.erase(n - 4, 2);
  }
}

}  // namespace

std::string datum_name_key(std::string_view name) {
  // ESRI writes every datum name as "D_" and the name's words joined by "_".
  if (name.size() > 2 && name.substr(0, 2) == "D_") name.remove_prefix(2);
  std::string key;
  key.reserve(name.size());
  std::string word;
  word.reserve(name.size());
  auto end_word = [&] {
    if (!word.empty() && word != std::string_view("datum") && word != std::string_view("ensemble")) {
      drop_short_year(word);
      key += word;
    }
    word.clear();
  };
  for (char c : name) {
    if (word_break(c)) {
      end_word();
    } else if (!dropped(c)) {
      word += common::ascii_lower(c);
    }
  }
  end_word();
  return key;
}

}  // namespace meridra::crs
