// GDAL metadata of GeoTIFF grids (tag 42112): a small XML document of Item elements read by a tolerant
// scanner (no entities, comments or nesting; never fails), item lookups, and the per-band scale, offset
// and semantics derived from the items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/geotiff/tiff_structure.hpp"
#include "grids/grid_model.hpp"

namespace meridra::grids {

struct GdalMetadataItem {
  std::string name;
  std::string value;
  std::optional<std::string> domain;
  std::optional<std::string> role;
  std::optional<std::int32_t> sample;  // 0-based band the item applies to
  bool operator==(const GdalMetadataItem&) const = default;
};

struct BandMetadata {
  std::optional<double> scale;
  std::optional<double> offset;
  std::optional<std::string> description;
  std::optional<std::string> unit_type;
  std::optional<std::string> positive_value;
};

std::vector<GdalMetadataItem> parse_gdal_metadata(std::string_view text);

// The value of `name=` quoted with ' or ", taken from its first occurrence in the opening tag.
std::optional<std::string> xml_attribute(std::string_view tag, std::string_view name);

// Items of the first entry with tag 42112; empty when absent, not ASCII or outside the file.
std::vector<GdalMetadataItem> read_gdal_metadata_tag(const GridInput& file, const std::vector<TiffEntry>& entries,
                                                     bool big_endian);

// Items of the first IFD only (no raster read): none without the tag, kind FileNotFoundOrInvalid for a damaged header,
// IFD, a non-ASCII tag or a text outside the file.
engine::OpResult<std::optional<std::vector<GdalMetadataItem>>> read_geotiff_metadata(const GridInput& file);

// band_specific: the first item with the name and that sample; otherwise the first with the name and no
// sample.
std::optional<std::string> find_metadata_item(const std::vector<GdalMetadataItem>& items, std::string_view name,
                                              bool band_specific, std::int32_t band);
// The first item with the name, whatever its sample.
std::optional<std::string> find_metadata_value(const std::vector<GdalMetadataItem>& items, std::string_view name);

BandMetadata band_metadata(const std::vector<GdalMetadataItem>& items, std::int32_t band);
BandSemantics band_semantics(const BandMetadata& m);

}  // namespace meridra::grids
