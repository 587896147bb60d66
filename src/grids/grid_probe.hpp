// Whether a grid file named by an operation can be used: not found on the grid search path, or found and
// read (its header, through the process's grid cache, so that the build that then uses it reads nothing
// more), or found and refused by its reader. The reading follows the content, as the grid steps do: a
// TIFF signature is a GeoTIFF, an NTv2 overview key an NTv2 file, anything else a grid of heights. A file
// that is there but cannot be read holds back the operations that need it, as a missing file does.
#pragma once

#include <string>

namespace meridra::grids {

enum class GridFileState { Missing, Readable, Unreadable };

struct GridFileCheck {
  GridFileState state = GridFileState::Missing;
  std::string why;  // for Unreadable: the reader's message, which names the file and says why
};

GridFileCheck check_grid_file(const std::string& name);

}  // namespace meridra::grids
