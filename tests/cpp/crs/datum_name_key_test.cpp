#include "crs/datum_name_key.hpp"

#include <gtest/gtest.h>

namespace meridra::crs {
namespace {

struct KeyCase {
  const char* name;
  const char* key;
};

// ESRI's names of a datum and EPSG's meet under one key; names of different datums keep different keys.
TEST(DatumNameKey, SpellingsOfOneDatumMeet) {
  const KeyCase cases[] = {
      {"D_OSGB_1936", "osgb 1936"},
      {"OSGB 1936", "osgb 1936"},
      {"D_European_1950", "european 1950"},
      {"European Datum 1950", "european 1950"},
      {"D_North_American_1927", "north american 1927"},
      {"North American Datum 1927", "north american 1927"},
      {"Militar-Geographische Institut", "militar geographische institut"},
      {"D_Militar_Geographische_Institut", "militar geographische institut"},
      {"NAD83 (High Accuracy Reference Network)", "nad83 high accuracy reference network"},
      {"S-JTSK [JTSK03]", "s jtsk jtsk03"},
      // Only the leading "D_" is ESRI's: elsewhere it is part of the name.
      {"Datum 73", "73"},
      {"D_", "d"},
      {"AD_D_1950", "ad d 1950"},
      // Punctuation other than the word breaks tells datums apart.
      {"CH1903", "ch1903"},
      {"D_CH1903+", "ch1903+"},
      {"CR-SIRGAS epoch 2014.59", "cr sirgas epoch 2014.59"},
      // UTF-8 stays as it is; only ASCII letters are lowered.
      {"Réseau Géodésique Français 1993", "réseau géodésique français 1993"},
      {"Datum", ""},
      {"", ""},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(datum_name_key(c.name), c.key) << c.name;
}

}  // namespace
}  // namespace meridra::crs
