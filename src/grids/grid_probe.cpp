/*
 * Sorts a grid name into missing, readable or unreadable by locating the file, peeking at its
 * first bytes to choose a reading, and running that reading through the shared cache. Each stage
 * returns early on failure, so the reading starts only for a file that opened and gave its head.
 */
#include "grids/grid_probe.hpp"

#include "common/ascii_case.hpp"
#include "grids/geotiff/geotiff.hpp"
#include "grids/grid_cache.hpp"
#include "grids/ntv2.hpp"
#include "grids/search_path.hpp"

namespace meridra::grids {

GridFileCheck check_grid_file(const std::string& name, GridUse use) {
  const std::optional<std::string> path = find_grid_file(name);
  if (!path) return {};
  const std::shared_ptr<const FileSource> file = FileSource::open(*path, kMaxGridFileBytes);
  // A path that was found but does not open counts as missing, with no message.
  if (file == nullptr) return {};
  const std::optional<std::vector<std::uint8_t>> head = file->head(8);
  if (!head) return {GridFileState::Unreadable, "grid file \"" + name + "\" could not be read"};
  GridReading how = GridReading::Heights;
  // The signature is tested before the use, so a TIFF is read as one even where offsets are
  // wanted. For HorizontalOffsets the NTv2 key is not looked at here; judging the content is left
  // to the reader.
  if (has_tiff_signature(*head)) {
    how = GridReading::GeoTiffImages;
  } else if (use == GridUse::HorizontalOffsets || (use == GridUse::Either && begins_like_ntv2(*head))) {
    how = GridReading::Ntv2;
  }
  const std::shared_ptr<const CachedGrid> grid = read_grid_file(file, name, how);
  if (!grid->sets.ok()) return {GridFileState::Unreadable, grid->sets.error().fmt()};
  return {GridFileState::Readable, {}};
}

bool grid_name_of_read_format(std::string_view name) {
  // The last dot decides: "a.gtx.zip" yields "zip" and false, while "A.TIF" matches.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ending = name.substr(dot + 1);
  for (std::string_view read : {"tif", "tiff", "gsb", "gtx", "bin"}) {
    if (common::equals_ignore_ascii_case(ending, read)) return true;
  }
  return false;
}

}  // namespace meridra::grids
