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
// ("GDA2020", "RH2000"), and "RH00" is Rikets hojdsystem 1900. The word is key[start, end); returns its
// new end.
std::size_t drop_short_year(char* key, std::size_t start, std::size_t end) {
  const std::size_t n = end - start;
  const char* word = key + start;
  if (n >= 4 && word[n - 4] == '1' && word[n - 3] == '9' && digit(word[n - 2]) && digit(word[n - 1]) &&
      (n == 4 || !digit(word[n - 5]))) {
    key[end - 4] = key[end - 2];
    key[end - 3] = key[end - 1];
    return end - 2;
  }
  return end;
}

}  // namespace

std::string datum_name_key(std::string_view name) {
  // ESRI writes every datum name as "D_" and the name's words joined by "_".
  if (name.size() > 2 && name.substr(0, 2) == "D_") name.remove_prefix(2);
  // Each word is written to the key as it is read, and taken back where it is one the key leaves out. The
  // key is never longer than the name: it is written into room for the name, then cut to its length.
  std::string key(name.size(), '\0');
  char* out = key.data();
  std::size_t start = 0, end = 0;  // of the word being read, in `key`
  auto end_word = [&] {
    const std::string_view word(out + start, end - start);
    end = word == "datum" || word == "ensemble" ? start : drop_short_year(out, start, end);
    start = end;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // A point between digits parts a version from its year ("Parametry Zemli 1990.02"), as the "_" that
    // programs write in its place does ("Parametry_Zemli_1990_02"): both keys end in "9002".
    const bool version_point = c == '.' && i > 0 && i + 1 < name.size() && digit(name[i - 1]) && digit(name[i + 1]);
    if (word_break(c) || version_point) {
      end_word();
    } else if (!dropped(c)) {
      out[end++] = common::ascii_lower(c);
    }
  }
  end_word();
  key.resize(end);
  return key;
}

}  // namespace meridra::crs
