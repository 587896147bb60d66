// The text of a grid transformation record (transformation_text.hpp), as its method's rule says
// (vertical_grid_methods.hpp, grid_shift_methods.hpp).
#include "db/transformation_text.hpp"

#include "common/numbers.hpp"
#include "compiler/tokenizer.hpp"
#include "db/components.hpp"
#include "db/grid_shift_methods.hpp"
#include "db/lookup_steps.hpp"
#include "db/proj_text.hpp"
#include "db/row_texts.hpp"
#include "db/sql_rows.hpp"
#include "db/vertical_grid_methods.hpp"

namespace meridra::db {
namespace {

// An operation text splits its parameters at blanks and a grid list at commas: a file whose name holds
// either cannot be named in one.
bool written_whole(const std::string& name) {
  const engine::ParamList read = engine::tokenize_proj_string("+grids=" + name);
  return name.find(',') == std::string::npos && read.size() == 1 && read.entries().front().value == name;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

// The geocentric translations of the grid, read at the point's position in the target CRS, move the
// source's geocentric coordinates: to them on the source's ellipsoid, back from them on the target's, which
// is the one on which xyzgridshift finds where to read its grid.
GridShiftText geocentric_text(std::string_view method_name, const std::string& grid, bool inverse,
                              const GridShiftContext& c) {
  if (c.source_ellipsoid.empty() || c.target_ellipsoid.empty()) {
    return GridShiftText{"", method_refusal(method_name, "the ellipsoids of its CRSs cannot be read")};
  }
  std::vector<std::string> steps;
  if (c.two_dimensional) steps.emplace_back("+proj=push +v_3");
  steps.push_back("+proj=cart " + c.source_ellipsoid);
  steps.push_back("+proj=xyzgridshift +grids=" + grid + " +grid_ref=output_crs " + c.target_ellipsoid);
  steps.push_back("+proj=cart " + c.target_ellipsoid + " +inv");
  if (c.two_dimensional) steps.emplace_back("+proj=pop +v_3");
  // A file that runs against the published direction inverts the whole pipeline.
  std::string text = inverse ? "+proj=pipeline +inv" : "+proj=pipeline";
  for (const std::string& step : steps) text += " +step " + step;
  return GridShiftText{std::move(text), {}};
}

// The ellipsoid of a geographic CRS of the database, and whether it is two-dimensional; none where its
// datum or ellipsoid cannot be read, or its prime meridian is not Greenwich.
struct CrsEllipsoid {
  std::string text;
  bool two_dimensional = false;
};

std::optional<CrsEllipsoid> crs_ellipsoid(const CrsDatabase& db, std::string_view code) {
  engine::OpResult<GeodeticCrsRecord> crs = query_geodetic_crs(db, "EPSG", code);
  if (!crs.ok()) return std::nullopt;
  engine::OpResult<GeodeticDatumRecord> datum = query_geodetic_datum(db, "EPSG", crs->datum_code);
  if (!datum.ok() || datum->prime_meridian_code != "8901") return std::nullopt;
  engine::OpResult<std::string> ellipsoid = ellipsoid_proj_string(db, datum->ellipsoid_code);
  if (!ellipsoid.ok()) return std::nullopt;
  return CrsEllipsoid{std::move(*ellipsoid), crs->type == "geographic 2D"};
}

bool geocentric_method(std::string_view method_name) {
  if (vertical_grid_use(method_name).has_value()) return false;
  const GridShiftUse use = grid_shift_use(method_name);
  return use.refusal.empty() && use.operation == GridShiftOperation::Geocentric;
}

// The ellipsoids of the record's two CRSs; left empty where either cannot be read.
void read_ellipsoids(const CrsDatabase& db, std::string_view code, GridShiftContext& context) {
  engine::OpResult<SqlRow> ends = query_first_row(
      db, authority_code_rows_sql("source_crs_code, target_crs_code", "grid_transformation", "EPSG", code));
  if (!ends.ok()) return;
  const std::optional<CrsEllipsoid> source = crs_ellipsoid(db, column_text(*ends, 0).value_or(""));
  const std::optional<CrsEllipsoid> target = crs_ellipsoid(db, column_text(*ends, 1).value_or(""));
  if (!source || !target) return;
  context.source_ellipsoid = source->text;
  context.target_ellipsoid = target->text;
  context.two_dimensional = source->two_dimensional && target->two_dimensional;
}

GridShiftText method_text(std::string_view method_name, const std::vector<std::string>& names, bool inverse,
                          const GridShiftContext& context) {
  if (names.empty()) return {};
  // A file that runs against the published direction holds the offsets of the way back: the step runs
  // inverted, which for a vertical grid subtracts what the multiplier would add.
  const std::string inverted = inverse ? " +inv" : "";
  if (const std::optional<VerticalGridUse> vertical = vertical_grid_use(method_name)) {
    if (!vertical->refusal.empty()) return GridShiftText{"", vertical->refusal};
    std::string text = "+proj=vgridshift +grids=" + joined(names);
    // vgridshift subtracts its grid's value unless told otherwise.
    if (vertical->multiplier != -1.0) text += " +multiplier=" + common::format_shortest(vertical->multiplier);
    return GridShiftText{text + inverted, {}};
  }
  const GridShiftUse use = grid_shift_use(method_name);
  if (!use.refusal.empty()) return GridShiftText{"", use.refusal};
  if (!use.refusal_without_one_file.empty() && !context.one_file_for_set) {
    return GridShiftText{"", use.refusal_without_one_file};
  }
  switch (use.operation) {
    case GridShiftOperation::Horizontal:
      return GridShiftText{"+proj=hgridshift +grids=" + joined(names) + inverted, {}};
    case GridShiftOperation::Biquadratic:
      return GridShiftText{"+proj=gridshift +grids=" + joined(names) + " +interpolation=biquadratic" +
                               (use.keeps_height ? " +no_z_transform" : "") + inverted,
                           {}};
    case GridShiftOperation::Geocentric:
      if (names.size() != 1) return GridShiftText{"", method_refusal(method_name, "it names more than one grid")};
      return geocentric_text(method_name, names.front(), inverse, context);
  }
  return {};
}

}  // namespace

GridShiftText grid_shift_proj_string(std::string_view method_name, const std::vector<std::string>& names,
                                     bool inverse, const GridShiftContext& context) {
  GridShiftText out = method_text(method_name, names, inverse, context);
  for (const std::string& name : names) {
    if (!out.text.empty() && !written_whole(name)) {
      return GridShiftText{"", method_refusal(method_name, "its grid file \"" + name +
                                                               "\" has a blank or a comma in its name, which an "
                                                               "operation text cannot carry")};
    }
  }
  return out;
}

GridShiftText grid_transformation_text(const CrsDatabase& db, std::string_view code, std::string_view method_name,
                                       const ResolvedGrids& grids) {
  GridShiftContext context;
  context.one_file_for_set = grids.one_file_for_set;
  if (geocentric_method(method_name)) read_ellipsoids(db, code, context);
  return grid_shift_proj_string(method_name, grids.names, grids.inverse, context);
}

}  // namespace meridra::db
