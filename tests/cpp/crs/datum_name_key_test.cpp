#include "crs/datum_name_key.hpp"

#include <gtest/gtest.h>

#include <string>

namespace meridra::crs {
namespace {

struct SpellingCase {
  const char* one;
  const char* other;
};

// ESRI's names of a datum and EPSG's, its aliases and GDAL's name of an ensemble meet under one key.
TEST(DatumNameKey, SpellingsOfOneDatumMeet) {
  const SpellingCase cases[] = {
      {"D_OSGB_1936", "OSGB 1936"},
      {"D_European_1950", "European Datum 1950"},
      {"D_North_American_1927", "North American Datum 1927"},
      {"D_Militar_Geographische_Institut", "Militar-Geographische Institut"},
      {"NAD83 (High Accuracy Reference Network)", "nad83_high_accuracy_reference_network"},
      // ESRI leaves out points and apostrophes.
      {"D_St_Kitts_1955", "St. Kitts 1955"},
      {"D_Mporaloko", "M'poraloko"},
      {"D_Cote_dIvoire", "Cote d'Ivoire"},
      // A year written in full where the dataset abbreviates it.
      {"D_ETRS_1989", "ETRS89"},
      {"D_GDA_1994", "GDA94"},
      {"D_NAD_1983_2011", "NAD83(2011)"},
      {"NAVD 1988", "NAVD88"},
      {"D_WGS_1984", "WGS 84"},
      {"North_American_Vertical_Datum_1988", "North American Vertical Datum 1988"},
      // An ensemble is named as the datum it stands for.
      {"British Isles height", "British Isles height ensemble"},
      {"World Geodetic System 1984", "World Geodetic System 1984 ensemble"},
      {"Datum 73", "D_Datum_73"},
      // A version after a year, as WKT1 writers spell it: the point between digits becomes "_".
      {"Parametry_Zemli_1990_02", "Parametry Zemli 1990.02"},
      {"Parametry_Zemli_1990_11", "Parametry Zemli 1990.11"},
      {"D_PZ_90_11", "PZ-90.11"},
  };
  for (const SpellingCase& c : cases) EXPECT_EQ(datum_name_key(c.one), datum_name_key(c.other)) << c.one;
}

// The key itself, as the rules read by hand give it: the words lowered and joined, "datum" and "ensemble"
// left out where they are whole words, a year of the 1900s at a word's end shortened unless a digit comes
// before it.
TEST(DatumNameKey, KeysAreTheWordsJoined) {
  const SpellingCase cases[] = {
      {"European Terrestrial Reference System 1989 ensemble", "europeanterrestrialreferencesystem89"},
      {"North American Datum 1927", "northamerican27"},
      {"D_ETRS_1989", "etrs89"},
      {"St. Kitts 1955", "stkitts55"},
      {"Rikets hojdsystem 1900", "riketshojdsystem00"},
      {"x1989 a21989 1989x", "x89a219891989x"},
      {"datumensemble (Datum) ENSEMBLE", "datumensemble"},
      {"ensemble datum", ""},
      {"  NAD83 ", "nad83"},
      {"Parametry Zemli 1990.02", "parametryzemli9002"},
      {"1990.5 St. Kitts.", "905stkitts"},
  };
  for (const SpellingCase& c : cases) EXPECT_EQ(datum_name_key(c.one), c.other) << c.one;
}

// Names of different datums keep different keys: punctuation other than the word breaks, points and
// apostrophes tells datums apart, and a year of the 2000s is not one of the 1900s.
TEST(DatumNameKey, NamesOfDifferentDatumsDiffer) {
  const SpellingCase cases[] = {
      {"CH1903", "CH1903+"},
      {"Rikets hojdsystem 2000", "Rikets hojdsystem 1900"},
      {"RH2000", "RH00"},
      {"ETRS89", "ETRF89"},
      {"NAD83(2011)", "NAD83(HARN)"},
      {"GDA94", "GDA2020"},
      {"AD_D_1950", "D_1950"},
      {"Réseau Géodésique Français 1993", "Reseau Geodesique Francais 1993"},
      {"Parametry_Zemli_1990_02", "Parametry Zemli 1990"},
      {"Parametry_Zemli_1990_02", "Parametry Zemli 1990.11"},
  };
  for (const SpellingCase& c : cases) EXPECT_NE(datum_name_key(c.one), datum_name_key(c.other)) << c.one;
  // ESRI's "D_" is a prefix only: alone it is the name.
  EXPECT_FALSE(datum_name_key("D_").empty());
  EXPECT_TRUE(datum_name_key("Datum").empty());
  EXPECT_TRUE(datum_name_key("").empty());
}

// Every byte between two letters, by the rules read by hand: the twelve word breaks and the point and
// apostrophe leave the letters joined, A-Z is lowered, and any other byte (other punctuation, controls,
// the bytes of UTF-8) stays as it is. A point between digits parts them as a break does.
TEST(DatumNameKey, EveryByteBetweenLetters) {
  const std::string breaks = std::string(" \t\n\r_-()[]/,", 12);
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string name = std::string("a") + c + "b";
    std::string expected;
    if (breaks.find(c) != std::string::npos || c == '.' || c == '\'') {
      expected = "ab";
    } else if (c >= 'A' && c <= 'Z') {
      expected = std::string("a") + static_cast<char>(c - 'A' + 'a') + "b";
    } else {
      expected = name;
    }
    EXPECT_EQ(datum_name_key(name), expected) << "byte " << b;
  }
  EXPECT_EQ(datum_name_key("x 1989.1989"), "x8989");
  EXPECT_EQ(datum_name_key("x 1989'1989"), "x19891989");
}

}  // namespace
}  // namespace meridra::crs
