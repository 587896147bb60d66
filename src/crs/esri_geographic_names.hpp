// The names ESRI gives the geographic CRSs of the EPSG dataset and their datums, as its .prj files write
// them ("GCS_Australian_1966" on "D_Australian_1966" is the dataset's AGD66, EPSG:4202). ESRI's words
// often are not the dataset's: no rule of datum_name_key turns "Australian Geodetic Datum 1966" (alias
// "AGD66") into "Australian_1966", so a text that names its datum so is known by this table alone. A datum
// ESRI names alike on two prime meridians ("D_Lisbon" of Lisbon 1937 on Greenwich and on Lisbon) has a row
// for each geographic CRS; the figure tells them apart. A constant table; thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace meridra::crs {

struct EsriGeographicName {
  std::uint32_t code;             // the dataset's geographic 2D CRS
  std::string_view geographic;    // ESRI's name of it ("GCS_...")
  std::string_view datum;         // ESRI's name of its datum ("D_...")
};

// Every row, in code order.
std::span<const EsriGeographicName> esri_geographic_names();

// The row whose geographic CRS name is the name (ASCII case folded); none when no row has it.
const EsriGeographicName* esri_geographic_named(std::string_view name);

}  // namespace meridra::crs
