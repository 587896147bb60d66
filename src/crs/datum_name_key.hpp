// The key under which a datum's name meets the names of the database's datums. Texts name one datum in
// several spellings: EPSG's "European Datum 1950", "ETRS89" and "St. Kitts 1955", ESRI's "D_European_1950",
// "D_ETRS_1989" and "D_St_Kitts_1955". The key drops ESRI's leading "D_", the blanks, "_", "-", brackets,
// "/" and "," between words, the "." and "'" within them (but for a "." between digits, which parts words
// as the "_" that programs write in its place does: "PZ-90.02" is "PZ_90_02"), and the words "datum" and
// "ensemble" (a datum ensemble is named as the datum it stands for: "British Isles height" is the "British
// Isles height ensemble"); it writes a year of the 1900s as its last two digits, as the dataset abbreviates
// it ("1989" is "89": ETRS_1989 is ETRS89, NAD_1983_2011 is NAD83(2011), Parametry_Zemli_1990_02 is
// Parametry Zemli 1990.02), and lowers ASCII letters. Every other byte stays ("CH1903+" is not "CH1903").
// Pure function.
#pragma once

#include <string>
#include <string_view>

namespace meridra::crs {

// The key of the name: its words as above, run together; empty when the name has no word left ("D_",
// "Datum").
std::string datum_name_key(std::string_view name);

}  // namespace meridra::crs
