// Whether a grid file named by an operation can be used: not found on the grid search path, or found and
// read (its header, through the process's grid cache, so that the build that then uses it reads nothing
// more), or found and refused by its reader. A TIFF signature is read as a GeoTIFF, as every grid step
// does; anything else as the step's use says (for either use, an NTv2 overview key an NTv2 file). A file
// that is there but cannot be read as its step reads it holds back the operations that need it, as a
// missing file does.
#pragma once

#include <string>
#include <string_view>

namespace meridra::grids {

enum class GridFileState { Missing, Readable, Unreadable };

// What the step that names the file reads from it besides a GeoTIFF: heights (a GTX or NGS binary grid,
// vgridshift), horizontal offsets (an NTv2 file, hgridshift), or either, by its content (gridshift).
enum class GridUse { Heights, HorizontalOffsets, Either };

struct GridFileCheck {
  GridFileState state = GridFileState::Missing;
  std::string why;  // for Unreadable: the reader's message, which names the file and says why
};

GridFileCheck check_grid_file(const std::string& name, GridUse use);

// Whether a grid file of this name, when it is not on the search path, is one of the formats read, by the
// ending the EPSG dataset names it with: .tif or .tiff (GeoTIFF), .gsb (NTv2), .gtx, .bin (NGS), in any
// case. A file that is there is read by its content whatever its name; one that is not and is published
// in another format (a text grid, .txt, .csv, .asc, .GRD ..., VERTCON's .94, NADCON's .las, a zip) could
// not be read if it were there as published, so saying only that it was not found would send the user
// after a file that does not help.
bool grid_name_of_read_format(std::string_view name);

}  // namespace meridra::grids
