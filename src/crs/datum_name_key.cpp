#include "crs/datum_name_key.hpp"

#include <array>
#include <cstdint>

#include "common/ascii_case.hpp"

namespace meridra::crs {
namespace {

// What a byte of a name is to the key, looked up in one table: a byte of a word (written lowered), one
// that parts words, one that is left out, or a point, which parts words between digits and is left out
// elsewhere.
enum class ByteRole : std::uint8_t { Word, Break, Dropped, Point };

constexpr std::array<ByteRole, 256> byte_roles() {
  std::array<ByteRole, 256> roles{};
  // The characters that ESRI's names turn into "_" and that part words in EPSG's names. Other punctuation
  // tells datums apart ("CH1903" and "CH1903+") and stays in the word.
  for (const char c : {' ', '\t', '\n', '\r', '_', '-', '(', ')', '[', ']', '/', ','}) {
    roles[static_cast<unsigned char>(c)] = ByteRole::Break;
  }
  // The abbreviation points and apostrophes that ESRI's names leave out ("St. Kitts" is "St_Kitts").
  roles[static_cast<unsigned char>('\'')] = ByteRole::Dropped;
  roles[static_cast<unsigned char>('.')] = ByteRole::Point;
  return roles;
}

constexpr std::array<ByteRole, 256> kByteRoles = byte_roles();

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
    switch (kByteRoles[static_cast<unsigned char>(c)]) {
      case ByteRole::Word:
        out[end++] = common::ascii_lower(c);
        break;
      case ByteRole::Break:
        end_word();
        break;
      case ByteRole::Point:
        // A point between digits parts a version from its year ("Parametry Zemli 1990.02"), as the "_"
        // that programs write in its place does ("Parametry_Zemli_1990_02"): both keys end in "9002".
        if (i > 0 && i + 1 < name.size() && digit(name[i - 1]) && digit(name[i + 1])) end_word();
        break;
      case ByteRole::Dropped:
        break;
    }
  }
  end_word();
  key.resize(end);
  return key;
}

}  // namespace meridra::crs
