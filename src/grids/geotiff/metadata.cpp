/*
 * Finds the GDAL metadata text in a TIFF tag, scans it for Item elements and works out what each
 * band means. The scan is a plain text search, not a full XML parser. Its items feed the lookups
 * by name, role and sample number, which band_metadata gathers for one band and band_semantics
 * maps to roles, units and directions. Text that is not recognised is passed over without an
 * error.
 */
#include "grids/geotiff/metadata.hpp"

#include <limits>

#include "common/numbers.hpp"
#include "common/unicode.hpp"

namespace meridra::grids {

namespace {

// The range is checked before the cast, so a number too large for 32 bits gives none and does not
// wrap to another band.
std::optional<std::int32_t> parse_sample(std::string_view text) {
  text = common::trim_unicode_whitespace(text);
  auto v = common::parse_int64(text);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

}  // namespace

// The value must begin with a quote right after the equals sign and ends at the next quote of the
// same kind, so the other kind may stand inside it. A missing closing quote gives none.
std::optional<std::string> xml_attribute(std::string_view tag, std::string_view name) {
  const std::string pattern = std::string(name) + "=";
  const std::size_t at = tag.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t q = at + pattern.size();
  if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return std::nullopt;
  const std::size_t end = tag.find(tag[q], q + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(q + 1, end - q - 1));
}

// An element such as <Item name="SCALE" sample="0" role="scale">0.01</Item> becomes an item with
// the value "0.01", sample 0 and role "scale". Items keep the order of the text, which matters
// because the lookups take the first match.
std::vector<GdalMetadataItem> parse_gdal_metadata(std::string_view text) {
  std::vector<GdalMetadataItem> items;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find("<Item", pos);
    if (open == std::string_view::npos) break;
    const std::size_t gt = text.find('>', open);
    if (gt == std::string_view::npos) break;
    const std::string_view tag = text.substr(open, gt - open);
    const std::size_t close = text.find("</Item>", gt + 1);
    if (close == std::string_view::npos) {
      pos = gt + 1;
      continue;
    }
    const std::string_view value = common::trim_unicode_whitespace(text.substr(gt + 1, close - gt - 1));
    // Moves past the 7 characters of "</Item>" before the name is checked, so that an item skipped
    // for want of a name is not scanned again.
    pos = close + 7;
    auto name = xml_attribute(tag, "name");
    if (!name) continue;
    GdalMetadataItem item;
    item.name = std::move(*name);
    item.value = std::string(value);
    auto domain = xml_attribute(tag, "domain");
    // An empty domain is stored as no domain.
    if (domain && !domain->empty()) item.domain = std::move(domain);
    item.role = xml_attribute(tag, "role");
    if (auto s = xml_attribute(tag, "sample")) item.sample = parse_sample(*s);
    items.push_back(std::move(item));
  }
  return items;
}

// Here a tag that is absent, of another type or unreadable gives an empty list, so an image can
// still be read as a grid without its metadata. read_geotiff_metadata reports the last two cases
// as errors.
std::vector<GdalMetadataItem> read_gdal_metadata_tag(const GridInput& file, const std::vector<TiffEntry>& entries,
                                                     bool big) {
  const TiffEntry* e = find_tiff_entry(entries, 42112);
  if (e == nullptr || e->field_type != kTiffAscii) return {};
  auto text = read_tag_ascii(file, *e, big);
  if (!text) return {};
  return parse_gdal_metadata(*text);
}

// The inner optional is empty when the first image has no metadata tag, which differs from a tag
// that holds no items.
engine::OpResult<std::optional<std::vector<GdalMetadataItem>>> read_geotiff_metadata(const GridInput& file) {
  using common::Err;
  MERIDRA_TRY(TiffHeader h, read_tiff_header(file));
  MERIDRA_TRY(TiffIfd ifd, read_tiff_ifd(file, h.first_ifd, h.big_endian));
  const TiffEntry* e = find_tiff_entry(ifd.entries, 42112);
  if (e == nullptr) return std::optional<std::vector<GdalMetadataItem>>();
  if (e->field_type != kTiffAscii) return Err{engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid)};
  MERIDRA_TRY(std::string text, read_tag_ascii(file, *e, h.big_endian));
  return std::optional<std::vector<GdalMetadataItem>>(parse_gdal_metadata(text));
}

std::optional<std::string> find_metadata_item(const std::vector<GdalMetadataItem>& items, std::string_view name,
                                              bool band_specific, std::int32_t band) {
  for (const auto& i : items) {
    if (i.name != name) continue;
    // A search that is not band-specific accepts only items without a sample number and ignores
    // the band argument.
    if (band_specific ? (i.sample && *i.sample == band) : !i.sample) return i.value;
  }
  return std::nullopt;
}

// Unlike find_metadata_item, this takes the first item of that name whether or not it belongs to a
// band.
std::optional<std::string> find_metadata_value(const std::vector<GdalMetadataItem>& items, std::string_view name) {
  for (const auto& i : items) {
    if (i.name == name) return i.value;
  }
  return std::nullopt;
}

// Description, unit and positive direction are found by item name, scale and offset by role,
// whatever the item is called. If the first match for a role is not a number the result is none,
// even if a later item would parse.
BandMetadata band_metadata(const std::vector<GdalMetadataItem>& items, std::int32_t band) {
  BandMetadata m;
  auto role_number = [&](std::string_view role) -> std::optional<double> {
    for (const auto& i : items) {
      if (i.role && *i.role == role && i.sample && *i.sample == band) {
        return common::parse_double(common::trim_unicode_whitespace(i.value));  // first match decides
      }
    }
    return std::nullopt;
  };
  m.description = find_metadata_item(items, "DESCRIPTION", true, band);
  m.unit_type = find_metadata_item(items, "UNITTYPE", true, band);
  m.positive_value = find_metadata_item(items, "positive_value", true, band);
  m.scale = role_number("scale");
  m.offset = role_number("offset");
  return m;
}

// Texts are compared exactly, including case. An absent or unknown one leaves the default of
// BandSemantics in place.
BandSemantics band_semantics(const BandMetadata& m) {
  BandSemantics s;
  if (m.description) {
    const std::string& d = *m.description;
    if (d == "latitude_offset") s.role = BandRole::LatitudeOffset;
    else if (d == "longitude_offset") s.role = BandRole::LongitudeOffset;
    else if (d == "geoid_undulation") s.role = BandRole::GeoidUndulation;
    else if (d == "vertical_offset") s.role = BandRole::VerticalOffset;
  }
  if (m.unit_type) {
    const std::string& u = *m.unit_type;
    // A rate per year gets the same unit as a plain offset, as only the angle matters here.
    if (u == "arc-second" || u == "arc-seconds per year") s.unit = BandUnit::ArcSecond;
    else if (u == "degree") s.unit = BandUnit::Degree;
    else if (u == "radian") s.unit = BandUnit::Radian;
    else if (u == "metre" || u == "meter") s.unit = BandUnit::Metre;
  }
  if (m.positive_value) {
    const std::string& p = *m.positive_value;
    if (p == "east") s.positive = BandPositive::East;
    else if (p == "west") s.positive = BandPositive::West;
    else if (p == "up") s.positive = BandPositive::Up;
  }
  return s;
}

}  // namespace meridra::grids
