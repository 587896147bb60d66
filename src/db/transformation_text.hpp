// The ready PROJ operation text of some transformation records: grid transformations as their method's
// formula says (a horizontal, vertical, general or geocentric grid shift over the grid files to use, after
// the grid-alternatives table has named the files that replace the published grids; or the reason the
// method cannot be run) and the three EPSG offset methods (longitude rotation, geographic 2D and 3D
// offsets) as one "+proj=geogoffset" step. Nothing here fails: what cannot be read keeps the published name
// or the stored value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/crs_database_handle.hpp"

namespace meridra::db {

struct GridAlternative {
  std::string name;      // the grid file to use
  bool inverse = false;  // the file runs against the published grid's direction
};

// The file that stands for a published grid name. An empty name and "null" (any case) are kept without
// a query. The name travels as a bound value, never inside the SQL text.
GridAlternative query_grid_alternative(const CrsDatabase& db, std::string_view name);

struct ResolvedGrids {
  std::vector<std::string> names;  // zero, one or two
  bool inverse = false;            // from the first grid only
  bool one_file_for_set = false;   // a NADCON method's offset files stand as their first grid's alternative
};

// A NADCON pair (latitude and longitude shift files) whose first file has an alternative is replaced by
// that one file.
ResolvedGrids resolve_transformation_grids(const CrsDatabase& db, std::string_view method_name,
                                           std::string_view grid_name, const std::optional<std::string>& grid2_name);
struct GridShiftText {
  std::string text;     // empty without names, or when the method is refused
  std::string refusal;  // why the method cannot be run (vertical_grid_methods.hpp, grid_shift_methods.hpp)
};

// What a record's text needs besides its method and grids.
struct GridShiftContext {
  bool one_file_for_set = false;  // see ResolvedGrids
  // The ellipsoids of the source and target CRSs ("+ellps=GRS80", "+a=... +rf=..."), which a geocentric
  // grid shift converts with; empty where not known.
  std::string source_ellipsoid, target_ellipsoid;
  bool two_dimensional = false;  // both CRSs are geographic 2D: the height comes out as it went in
};

// The text of a grid method (vertical_grid_methods.hpp, grid_shift_methods.hpp): vgridshift with the
// multiplier of the method's formula for methods that change heights; hgridshift, gridshift or a pipeline
// around xyzgridshift for the others; nothing, with the reason, for a method that cannot be run.
// `inverse`: the file runs against the published direction.
GridShiftText grid_shift_proj_string(std::string_view method_name, const std::vector<std::string>& names,
                                     bool inverse, const GridShiftContext& context = {});

// grid_shift_proj_string for the grid transformation record `code`, with what its method needs of the
// record's two CRSs read from the database.
GridShiftText grid_transformation_text(const CrsDatabase& db, std::string_view code, std::string_view method_name,
                                       const ResolvedGrids& grids);

struct OffsetParameter {
  double value = 0;
  std::optional<std::string> unit_code;
};

// The geogoffset text of EPSG methods 9601, 9619 and 9660; empty for every other method.
std::string geographic_offset_proj_string(const CrsDatabase& db, std::string_view method_authority,
                                          std::string_view method_code, const OffsetParameter& p1,
                                          const OffsetParameter& p2, const OffsetParameter& p3);

}  // namespace meridra::db
