/*
 * Describes the tables and indexes of the image as constant data and turns the descriptions into
 * SQL. A column list gives names and types in the order in which the row builder appends values,
 * and insert_sql numbers its parameters in that order. Changing a list therefore means changing
 * the code that fills the table. write_image walks the table list to create and fill the tables,
 * then the index list. The tables carry no keys or constraints; uniqueness comes from the unique
 * indexes alone.
 */
#include "layout.hpp"

#include "common/invariant.hpp"

namespace meridra::crsdb_builder {
namespace {

constexpr Column kMetadata[] = {{"key", "TEXT"}, {"value", "TEXT"}};
// conv_factor is the size of the unit in its base unit, null where the dataset gives no way to
// work it out.
constexpr Column kUnitOfMeasure[] = {
    {"auth_name", "TEXT"}, {"code", "INTEGER"}, {"name", "TEXT"}, {"type", "TEXT"}, {"conv_factor", "REAL"}};
// The unit belongs to both axis lengths. Either inv_flattening or semi_minor_axis may be null,
// depending on how the dataset defines the ellipsoid, so a reader must be ready to derive one from
// the other.
constexpr Column kEllipsoid[] = {{"auth_name", "TEXT"},       {"code", "INTEGER"},         {"name", "TEXT"},
                                 {"semi_major_axis", "REAL"}, {"inv_flattening", "REAL"}, {"semi_minor_axis", "REAL"},
                                 {"uom_auth_name", "TEXT"},   {"uom_code", "INTEGER"}};
// The longitude is in the unit of uom_code, not necessarily in degrees. The unit has no authority
// column here, unlike in the ellipsoid table.
constexpr Column kPrimeMeridian[] = {
    {"auth_name", "TEXT"}, {"code", "INTEGER"}, {"name", "TEXT"}, {"longitude", "REAL"}, {"uom_code", "INTEGER"}};
// ensemble_accuracy is filled for ensembles alone and null for other datums. The ellipsoid and
// meridian of an ensemble are those taken over from its members.
constexpr Column kGeodeticDatum[] = {{"auth_name", "TEXT"},      {"code", "INTEGER"},
                                     {"name", "TEXT"},           {"ellipsoid_code", "INTEGER"},
                                     {"prime_meridian_code", "INTEGER"}, {"ensemble_accuracy", "REAL"}};
constexpr Column kVerticalDatum[] = {
    {"auth_name", "TEXT"}, {"code", "INTEGER"}, {"name", "TEXT"}, {"ensemble_accuracy", "REAL"}};
// Shared by the geodetic and the vertical alias table. A datum has one row per alias, so its code
// may repeat.
constexpr Column kDatumAlias[] = {{"auth_name", "TEXT"}, {"code", "INTEGER"}, {"alias", "TEXT"}};
// Shared by the geodetic and the vertical member table, so a change here alters both. The code of
// the ensemble and its sequence together identify a row; the member code refers to the datum table
// of the same kind.
constexpr Column kEnsembleMember[] = {{"ensemble_auth_name", "TEXT"},
                                      {"ensemble_code", "INTEGER"},
                                      {"member_auth_name", "TEXT"},
                                      {"member_code", "INTEGER"},
                                      {"sequence", "INTEGER"}};
// Here the deprecated flag stands before the coordinate system, whereas the projected, vertical
// and compound tables have it last. The builder follows this order, so moving the column needs the
// same move there.
constexpr Column kGeodeticCrs[] = {{"auth_name", "TEXT"},
                                   {"code", "INTEGER"},
                                   {"name", "TEXT"},
                                   {"type", "TEXT"},
                                   {"datum_code", "INTEGER"},
                                   {"deprecated", "INTEGER"},
                                   {"coordinate_system_auth_name", "TEXT"},
                                   {"coordinate_system_code", "INTEGER"}};
// The base CRS and the conversion are given by code without an authority column. The base has a
// row in geodetic_crs, because the builder skips a projected CRS whose base has none.
constexpr Column kProjectedCrs[] = {{"auth_name", "TEXT"},
                                    {"code", "INTEGER"},
                                    {"name", "TEXT"},
                                    {"coordinate_system_auth_name", "TEXT"},
                                    {"coordinate_system_code", "INTEGER"},
                                    {"geodetic_crs_code", "INTEGER"},
                                    {"conversion_code", "INTEGER"},
                                    {"deprecated", "INTEGER"}};
constexpr Column kVerticalCrs[] = {{"auth_name", "TEXT"},
                                   {"code", "INTEGER"},
                                   {"name", "TEXT"},
                                   {"coordinate_system_auth_name", "TEXT"},
                                   {"coordinate_system_code", "INTEGER"},
                                   {"datum_auth_name", "TEXT"},
                                   {"datum_code", "INTEGER"},
                                   {"deprecated", "INTEGER"}};
// Refers to its two parts by authority and code; their names and datums are found through the
// tables of the parts.
constexpr Column kCompoundCrs[] = {{"auth_name", "TEXT"},           {"code", "INTEGER"},
                                   {"name", "TEXT"},                {"horiz_crs_auth_name", "TEXT"},
                                   {"horiz_crs_code", "INTEGER"},   {"vertical_crs_auth_name", "TEXT"},
                                   {"vertical_crs_code", "INTEGER"}, {"deprecated", "INTEGER"}};
// CRSs of the dataset of a kind that no CRS table holds (engineering CRSs, seismic bin grids), kept so
// that their codes can be told from codes the dataset does not have.
constexpr Column kUnsupportedCrs[] = {
    {"auth_name", "TEXT"}, {"code", "INTEGER"}, {"name", "TEXT"}, {"kind", "TEXT"}, {"deprecated", "INTEGER"}};
// The deprecated CRSs with what replaces each (one row per replacement; none when the dataset names none).
constexpr Column kDeprecation[] = {{"table_name", "TEXT"},          {"deprecated_auth_name", "TEXT"},
                                   {"deprecated_code", "INTEGER"},  {"replacement_auth_name", "TEXT"},
                                   {"replacement_code", "INTEGER"}, {"source", "TEXT"}};
// One row per axis, numbered within its coordinate system. The unit's authority and code are both
// null for an axis without a unit.
constexpr Column kAxis[] = {{"coordinate_system_auth_name", "TEXT"},
                            {"coordinate_system_code", "INTEGER"},
                            {"coordinate_system_order", "INTEGER"},
                            {"orientation", "TEXT"},
                            {"uom_auth_name", "TEXT"},
                            {"uom_code", "INTEGER"}};
// Five leading columns and seven groups of four: authority, code, value and unit. Group n begins
// at column 5 + 4 * (n - 1) + 1, so param3_auth_name is column 14 and is bound as ?14. The builder
// pads unused groups with nulls to reach all 33 columns.
constexpr Column kConversion[] = {
    {"auth_name", "TEXT"},         {"code", "INTEGER"},           {"name", "TEXT"},
    {"method_auth_name", "TEXT"},  {"method_code", "INTEGER"},    {"param1_auth_name", "TEXT"},
    {"param1_code", "INTEGER"},    {"param1_value", "REAL"},      {"param1_uom_code", "INTEGER"},
    {"param2_auth_name", "TEXT"},  {"param2_code", "INTEGER"},    {"param2_value", "REAL"},
    {"param2_uom_code", "INTEGER"}, {"param3_auth_name", "TEXT"}, {"param3_code", "INTEGER"},
    {"param3_value", "REAL"},      {"param3_uom_code", "INTEGER"}, {"param4_auth_name", "TEXT"},
    {"param4_code", "INTEGER"},    {"param4_value", "REAL"},      {"param4_uom_code", "INTEGER"},
    {"param5_auth_name", "TEXT"},  {"param5_code", "INTEGER"},    {"param5_value", "REAL"},
    {"param5_uom_code", "INTEGER"}, {"param6_auth_name", "TEXT"}, {"param6_code", "INTEGER"},
    {"param6_value", "REAL"},      {"param6_uom_code", "INTEGER"}, {"param7_auth_name", "TEXT"},
    {"param7_code", "INTEGER"},    {"param7_value", "REAL"},      {"param7_uom_code", "INTEGER"}};
// Shared by conversion_method and conversion_param, which both map a code to a name.
constexpr Column kNamedObject[] = {{"auth_name", "TEXT"}, {"code", "INTEGER"}, {"name", "TEXT"}};
// The bounds run south, north, west, east. All four are REAL, so a swap against the builder's
// order would be stored without an error.
constexpr Column kExtent[] = {{"auth_name", "TEXT"}, {"code", "INTEGER"},    {"name", "TEXT"},
                              {"description", "TEXT"}, {"south_lat", "REAL"}, {"north_lat", "REAL"},
                              {"west_lon", "REAL"},  {"east_lon", "REAL"}};
constexpr Column kScope[] = {{"auth_name", "TEXT"}, {"code", "INTEGER"}, {"scope", "TEXT"}};
// Ties an object to an extent and a scope. object_table_name tells which table object_code belongs
// to, since the same code may stand for a CRS and for an operation. For Helmert transformations it
// holds the name of the view, not of the table.
constexpr Column kUsage[] = {{"auth_name", "TEXT"},       {"code", "INTEGER"},        {"object_table_name", "TEXT"},
                             {"object_auth_name", "TEXT"}, {"object_code", "INTEGER"}, {"extent_auth_name", "TEXT"},
                             {"extent_code", "INTEGER"},  {"scope_auth_name", "TEXT"}, {"scope_code", "INTEGER"}};
// After the accuracy, the columns follow the order of kHelmertGroups in the row builder: the
// values of a group and then the one unit they share. Adding a parameter to a group there needs a
// column at the same place here, or the values behind it shift.
constexpr Column kHelmert[] = {{"auth_name", "TEXT"},
                               {"code", "INTEGER"},
                               {"name", "TEXT"},
                               {"method_code", "INTEGER"},
                               {"source_crs_auth_name", "TEXT"},
                               {"source_crs_code", "INTEGER"},
                               {"target_crs_auth_name", "TEXT"},
                               {"target_crs_code", "INTEGER"},
                               {"accuracy", "REAL"},
                               {"tx", "REAL"},
                               {"ty", "REAL"},
                               {"tz", "REAL"},
                               {"translation_uom_code", "INTEGER"},
                               {"rx", "REAL"},
                               {"ry", "REAL"},
                               {"rz", "REAL"},
                               {"rotation_uom_code", "INTEGER"},
                               {"scale_difference", "REAL"},
                               {"scale_difference_uom_code", "INTEGER"},
                               {"rate_tx", "REAL"},
                               {"rate_ty", "REAL"},
                               {"rate_tz", "REAL"},
                               {"rate_translation_uom_code", "INTEGER"},
                               {"rate_rx", "REAL"},
                               {"rate_ry", "REAL"},
                               {"rate_rz", "REAL"},
                               {"rate_rotation_uom_code", "INTEGER"},
                               {"rate_scale_difference", "REAL"},
                               {"rate_scale_difference_uom_code", "INTEGER"},
                               {"epoch", "REAL"},
                               {"epoch_uom_code", "INTEGER"},
                               {"px", "REAL"},
                               {"py", "REAL"},
                               {"pz", "REAL"},
                               {"pivot_uom_code", "INTEGER"},
                               {"deprecated", "INTEGER"}};
// Names the method by text rather than by code. grid2_name is null unless the operation has a
// second file.
constexpr Column kGrid[] = {{"auth_name", "TEXT"},          {"code", "INTEGER"},
                            {"name", "TEXT"},               {"method_name", "TEXT"},
                            {"source_crs_auth_name", "TEXT"}, {"source_crs_code", "INTEGER"},
                            {"target_crs_auth_name", "TEXT"}, {"target_crs_code", "INTEGER"},
                            {"accuracy", "REAL"},           {"grid_name", "TEXT"},
                            {"grid2_name", "TEXT"},         {"deprecated", "INTEGER"}};
// Holds the values and units of the first three parameters but not their codes, so a reader has to
// know their meaning from the method. The builder leaves grid_name null, because an operation with
// a grid file goes to grid_transformation. proj_string is filled for the methods that change
// heights by a formula.
constexpr Column kOther[] = {{"auth_name", "TEXT"},           {"code", "INTEGER"},
                             {"name", "TEXT"},                {"method_auth_name", "TEXT"},
                             {"method_code", "INTEGER"},      {"method_name", "TEXT"},
                             {"source_crs_auth_name", "TEXT"}, {"source_crs_code", "INTEGER"},
                             {"target_crs_auth_name", "TEXT"}, {"target_crs_code", "INTEGER"},
                             {"accuracy", "REAL"},            {"param1_value", "REAL"},
                             {"param1_uom_code", "INTEGER"},  {"param2_value", "REAL"},
                             {"param2_uom_code", "INTEGER"},  {"param3_value", "REAL"},
                             {"param3_uom_code", "INTEGER"},  {"grid_name", "TEXT"},
                             {"deprecated", "INTEGER"},       {"proj_string", "TEXT"}};
// Holds the ends of the whole chain; the operations in between are in the step table under the
// same code.
constexpr Column kConcatenated[] = {{"auth_name", "TEXT"},           {"code", "INTEGER"},
                                    {"name", "TEXT"},                {"source_crs_auth_name", "TEXT"},
                                    {"source_crs_code", "INTEGER"},  {"target_crs_auth_name", "TEXT"},
                                    {"target_crs_code", "INTEGER"},  {"accuracy", "REAL"},
                                    {"deprecated", "INTEGER"}};
// step_number counts from 1 in the order of application. step_direction is "forward" or "reverse"
// and says whether the step runs from its stored source to its target or back.
constexpr Column kConcatenatedStep[] = {{"operation_auth_name", "TEXT"},
                                        {"operation_code", "INTEGER"},
                                        {"step_number", "INTEGER"},
                                        {"step_code", "INTEGER"},
                                        {"step_direction", "TEXT"}};
// Beside the rows of the dataset, what it alone decides of them (supersession_facts.hpp): whether the
// successor joins other geodetic datums, and the superseded record's generation.
constexpr Column kSupersession[] = {{"superseded_table_name", "TEXT"},  {"superseded_auth_name", "TEXT"},
                                    {"superseded_code", "INTEGER"},     {"replacement_table_name", "TEXT"},
                                    {"replacement_auth_name", "TEXT"},  {"replacement_code", "INTEGER"},
                                    {"same_source_target_crs", "INTEGER"}, {"replacement_elsewhere", "INTEGER"},
                                    {"superseded_generation", "INTEGER"}};
// The builder puts no rows in this table. It is created all the same, so that queries naming it
// still work.
constexpr Column kGridAlternatives[] = {{"original_grid_name", "TEXT"},
                                        {"proj_grid_name", "TEXT"},
                                        {"old_proj_grid_name", "TEXT"},
                                        {"inverse_direction", "INTEGER"}};
// allowed_authorities is one text with the names separated by commas, not one row per authority.
constexpr Column kPreference[] = {
    {"source_auth_name", "TEXT"}, {"target_auth_name", "TEXT"}, {"allowed_authorities", "TEXT"}};

// The order here is the order in which tables are created and filled. The name is also the key
// under which the builder files the rows, so the two spellings must agree: write_image treats a
// name it does not find as a table without rows.
constexpr TableLayout kTables[] = {
    {"metadata", kMetadata},
    {"unit_of_measure", kUnitOfMeasure},
    {"ellipsoid", kEllipsoid},
    {"prime_meridian", kPrimeMeridian},
    {"geodetic_datum", kGeodeticDatum},
    {"geodetic_datum_alias", kDatumAlias},
    {"vertical_datum", kVerticalDatum},
    {"vertical_datum_alias", kDatumAlias},
    {"geodetic_datum_ensemble_member", kEnsembleMember},
    {"vertical_datum_ensemble_member", kEnsembleMember},
    {"geodetic_crs", kGeodeticCrs},
    {"projected_crs", kProjectedCrs},
    {"vertical_crs", kVerticalCrs},
    {"compound_crs", kCompoundCrs},
    {"unsupported_crs", kUnsupportedCrs},
    {"deprecation", kDeprecation},
    {"axis", kAxis},
    {"conversion_method", kNamedObject},
    {"conversion_param", kNamedObject},
    {"conversion_table", kConversion},
    {"extent", kExtent},
    {"scope", kScope},
    {"usage", kUsage},
    {"helmert_transformation_table", kHelmert},
    {"grid_transformation", kGrid},
    {"other_transformation", kOther},
    {"concatenated_operation", kConcatenated},
    {"concatenated_operation_step", kConcatenatedStep},
    {"supersession", kSupersession},
    {"grid_alternatives", kGridAlternatives},
    {"authority_to_authority_preference", kPreference},
};

// Each entry gives the index name, the table, the key columns and whether the key is unique. A
// unique entry doubles as a check on the data, since creating the index fails if two rows share
// the key. The others serve searches where several rows may match, such as all operations between
// two CRSs. The alias, metadata and supersession tables have no index and are read by scanning.
constexpr IndexLayout kIndexes[] = {
    {"unit_of_measure_key", "unit_of_measure", "auth_name, code", true},
    {"ellipsoid_key", "ellipsoid", "auth_name, code", true},
    {"prime_meridian_key", "prime_meridian", "auth_name, code", true},
    {"geodetic_datum_key", "geodetic_datum", "auth_name, code", true},
    {"vertical_datum_key", "vertical_datum", "auth_name, code", true},
    {"geodetic_datum_ensemble_member_key", "geodetic_datum_ensemble_member",
     "ensemble_auth_name, ensemble_code, sequence", true},
    {"vertical_datum_ensemble_member_key", "vertical_datum_ensemble_member",
     "ensemble_auth_name, ensemble_code, sequence", true},
    {"geodetic_crs_key", "geodetic_crs", "auth_name, code", true},
    {"geodetic_crs_datum", "geodetic_crs", "datum_code", false},
    {"projected_crs_key", "projected_crs", "auth_name, code", true},
    {"vertical_crs_key", "vertical_crs", "auth_name, code", true},
    {"compound_crs_key", "compound_crs", "auth_name, code", true},
    {"compound_crs_vertical", "compound_crs", "vertical_crs_code", false},
    {"unsupported_crs_key", "unsupported_crs", "auth_name, code", true},
    {"deprecation_deprecated", "deprecation", "deprecated_auth_name, deprecated_code", false},
    {"axis_key", "axis", "coordinate_system_auth_name, coordinate_system_code, coordinate_system_order", true},
    {"conversion_method_key", "conversion_method", "auth_name, code", true},
    {"conversion_param_key", "conversion_param", "auth_name, code", true},
    {"conversion_table_key", "conversion_table", "auth_name, code", true},
    {"extent_key", "extent", "auth_name, code", true},
    {"scope_key", "scope", "auth_name, code", true},
    {"usage_object", "usage", "object_table_name, object_auth_name, object_code", false},
    {"helmert_transformation_key", "helmert_transformation_table", "auth_name, code", true},
    {"helmert_transformation_ends", "helmert_transformation_table", "source_crs_code, target_crs_code", false},
    {"grid_transformation_key", "grid_transformation", "auth_name, code", true},
    {"grid_transformation_ends", "grid_transformation", "source_crs_code, target_crs_code", false},
    {"other_transformation_key", "other_transformation", "auth_name, code", true},
    {"other_transformation_ends", "other_transformation", "source_crs_code, target_crs_code", false},
    {"concatenated_operation_key", "concatenated_operation", "auth_name, code", true},
    {"concatenated_operation_ends", "concatenated_operation", "source_crs_code, target_crs_code", false},
    {"concatenated_operation_step_key", "concatenated_operation_step",
     "operation_auth_name, operation_code, step_number", true},
    {"grid_alternatives_original", "grid_alternatives", "original_grid_name", false},
    {"grid_alternatives_old", "grid_alternatives", "old_proj_grid_name", false},
    {"authority_to_authority_preference_key", "authority_to_authority_preference",
     "source_auth_name, target_auth_name", true},
};

}  // namespace

// The spans point into constant arrays of static storage, so callers may keep them for the life of
// the program.
std::span<const TableLayout> table_layouts() { return kTables; }
std::span<const IndexLayout> index_layouts() { return kIndexes; }

// Finds a layout by a linear search over the list. The name must be in it; an unknown one breaks
// the invariant. The return behind the invariant is there because the function has to yield a
// reference on every path.
const TableLayout& table_layout(std::string_view name) {
  for (const TableLayout& t : kTables) {
    if (t.name == name) return t;
  }
  MERIDRA_INVARIANT(false, "the image has a layout for every table the builder fills");
  return kTables[0];
}

// Joins the columns into one statement. The scope table gives "CREATE TABLE scope (auth_name TEXT,
// code INTEGER, scope TEXT)". Names go in unquoted, so the layouts must use plain identifiers.
std::string create_table_sql(const TableLayout& table) {
  std::string sql = "CREATE TABLE " + std::string(table.name) + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += std::string(table.columns[i].name) + " " + std::string(table.columns[i].type);
  }
  return sql + ")";
}

// The columns are a ready-made list and are copied as they stand. The entry scope_key gives
// "CREATE UNIQUE INDEX scope_key ON scope (auth_name, code)".
std::string create_index_sql(const IndexLayout& index) {
  return std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + std::string(index.name) + " ON " +
         std::string(index.table) + " (" + std::string(index.columns) + ")";
}

// Builds the column list and the parameter list side by side, so that both have the same length
// and order. The scope table gives "INSERT INTO scope (auth_name, code, scope) VALUES (?1, ?2,
// ?3)".
std::string insert_sql(const TableLayout& table) {
  std::string names, values;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i) {
      names += ", ";
      values += ", ";
    }
    names += table.columns[i].name;
    // SQL parameters are numbered from 1, while i starts at 0.
    values += "?" + std::to_string(i + 1);
  }
  return "INSERT INTO " + std::string(table.name) + " (" + names + ") VALUES (" + values + ")";
}

// Offers the Helmert rows under the name that usage and supersession rows store for them. Without
// the view, a reader that follows such a name would find nothing to select from. The text is a
// literal, so the returned view of it stays valid.
std::string_view create_view_sql() {
  return "CREATE VIEW helmert_transformation AS SELECT * FROM helmert_transformation_table";
}

}  // namespace meridra::crsdb_builder
