/*
 * Answers small questions about CRSs, datums, operations and extents with short SELECTs, and turns
 * the rows into codes, flags or records. The functions mostly share one shape: check the codes
 * before they enter a statement, run it, then give kind Other for a failed query and an empty
 * answer for no rows. The look-ups of a CRS's datum and of an operation's end CRSs differ, since a
 * failed query there reads as nothing found. The ellipsoid look-up builds on the datum one, which
 * steps from a projected CRS to its base. The two supersession readers take the whole table and
 * filter it row by row.
 */
#include "db/crs_lookups.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "db/lookup_steps.hpp"
#include "db/row_texts.hpp"

namespace meridra::db {
namespace {

using engine::OpErrorKind;

// A failed query, an empty result and a column that gives no text all become the same none, so a
// caller cannot tell them apart. Columns count from 0.
std::optional<std::string> column_of_first_row(const CrsDatabase& db, const BoundSql& sql, std::size_t column) {
  engine::OpResult<SqlRows> rows = db.query_kept(sql);
  if (!rows.ok() || rows->empty()) return std::nullopt;
  return column_text(rows->front(), column);
}

// The index 2 is a position in the select list of geodetic_crs_row_sql and has to move with that
// list; the 1 used for the base of a projected CRS depends on projected_crs_row_sql in the same
// way.
std::optional<std::string> datum_of_geodetic_crs(const CrsDatabase& db, std::string_view code) {
  return column_of_first_row(db, geodetic_crs_row_sql("EPSG", code), 2);
}

}  // namespace

// Tries the code as a geodetic CRS first, then as a projected one whose base is looked up as
// geodetic. For 32632 the first step finds nothing, the projected row gives base 4326, and that
// row gives datum 6326. The base is not followed further, so one that is not itself a geodetic CRS
// ends in none.
engine::OpResult<std::optional<std::string>> query_datum_code_of_crs(const CrsDatabase& db, std::string_view code) {
  if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  if (std::optional<std::string> datum = datum_of_geodetic_crs(db, code)) return datum;
  const std::optional<std::string> base = column_of_first_row(db, projected_crs_row_sql("EPSG", code), 1);
  // The base code comes from a row and goes into another statement, so it passes the same token
  // check as the caller's code; here a bad one means no datum rather than an error.
  if (!base || !is_name_token(*base)) return std::optional<std::string>{};
  return datum_of_geodetic_crs(db, *base);
}

// The first table with a row for the code decides, geodetic before projected. A code that is not a
// token names no CRS, so it gets true without a query.
engine::OpResult<bool> query_crs_is_current(const CrsDatabase& db, std::string_view code) {
  if (!is_name_token(code)) return true;
  bool failed = false;
  for (std::string_view table : {"geodetic_crs", "projected_crs"}) {
    engine::OpResult<SqlRows> rows = db.query_kept(authority_code_rows_sql("deprecated", table, "EPSG", code));
    // A failure is only remembered at this point, because the other table may still hold the row
    // and settle the answer.
    if (!rows.ok()) failed = true;
    // A deprecated column that gives no number counts as 0, that is, as current.
    if (rows.ok() && !rows->empty()) return column_number(rows->front(), 0).value_or(0) == 0;
  }
  // With a failed query and no row found, the CRS may exist unseen, so true would be a guess.
  if (failed) return op_error(OpErrorKind::Other);
  return true;
}

// Goes from CRS to datum to the datum's row, whose column 1 is the ellipsoid code. The error for a
// bad CRS code comes up from the datum look-up. A failed query in that first step shows as none,
// while one on the datum's own row gives kind Other.
engine::OpResult<std::optional<std::string>> query_ellipsoid_code_of_crs(const CrsDatabase& db,
                                                                         std::string_view code) {
  MERIDRA_TRY(std::optional<std::string> datum, query_datum_code_of_crs(db, code));
  if (!datum || !is_name_token(*datum)) return std::optional<std::string>{};
  engine::OpResult<SqlRows> rows = db.query_kept(geodetic_datum_row_sql("EPSG", *datum));
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  if (rows->empty()) return std::optional<std::string>{};
  return column_text(rows->front(), 1);
}

engine::OpResult<std::optional<std::string>> query_lowest_current_crs_of_datum(const CrsDatabase& db,
                                                                               std::string_view datum_code,
                                                                               std::string_view type) {
  if (!is_name_token(datum_code)) return op_error(OpErrorKind::IllegalArgValue);
  BoundSql sql;
  sql << "SELECT code FROM geodetic_crs WHERE auth_name='EPSG' AND ";
  // The type goes into the statement between quotes as it stands, not through code_equals as the
  // datum code does, so it has to be a constant of the program without a quote character in it.
  sql.code_equals("datum_code", datum_code) << " AND type='" << type << "' AND deprecated=0 ORDER BY code LIMIT 1";
  engine::OpResult<SqlRows> rows = db.query_kept(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  if (rows->empty()) return std::optional<std::string>{};
  return column_text(rows->front(), 0);
}

engine::OpResult<std::vector<std::string>> query_geodetic_crs_codes_of_datum(const CrsDatabase& db,
                                                                             std::string_view datum_code) {
  if (!is_name_token(datum_code)) return op_error(OpErrorKind::IllegalArgValue);
  BoundSql sql;
  sql << "SELECT code FROM geodetic_crs WHERE auth_name='EPSG' AND ";
  // There is no ORDER BY here, unlike in the vertical CRS look-ups, so a caller that needs a fixed
  // order has to sort the codes.
  sql.code_equals("datum_code", datum_code) << " AND deprecated=0";
  engine::OpResult<SqlRows> rows = db.query_kept(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  return first_column_texts(*rows);
}

// Joins the table to itself: a is the CRS asked for and b runs over the CRSs whose datum has the
// same authority and code. Only b is tested for deprecation, so a deprecated code still leads to
// the current CRSs on its datum. A row with a null datum matches nothing, not even itself, because
// SQL equality with null is not true.
engine::OpResult<std::vector<std::string>> query_vertical_crs_codes_on_datum_of(const CrsDatabase& db,
                                                                                std::string_view code) {
  if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  BoundSql sql;
  sql << "SELECT b.code FROM vertical_crs a JOIN vertical_crs b ON b.datum_auth_name=a.datum_auth_name AND "
         "b.datum_code=a.datum_code WHERE a.auth_name='EPSG' AND ";
  sql.code_equals("a.code", code) << " AND b.auth_name='EPSG' AND b.deprecated=0 ORDER BY b.code";
  engine::OpResult<SqlRows> rows = db.query_kept(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  return first_column_texts(*rows);
}

// Starts from the datum code itself, so no CRS needs to be known first. The datum's authority is
// tested too, as the code alone does not identify a datum of another authority.
engine::OpResult<std::vector<std::string>> query_vertical_crs_codes_on_datum(const CrsDatabase& db,
                                                                             std::string_view datum_code) {
  if (!is_name_token(datum_code)) return op_error(OpErrorKind::IllegalArgValue);
  BoundSql sql;
  sql << "SELECT code FROM vertical_crs WHERE auth_name='EPSG' AND deprecated=0 AND datum_auth_name='EPSG' AND ";
  sql.code_equals("datum_code", datum_code) << " ORDER BY code";
  engine::OpResult<SqlRows> rows = db.query_kept(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  return first_column_texts(*rows);
}

// The inner join looks for the horizontal part in geodetic_crs alone, so a compound on a projected
// CRS drops out before the type is tested. The join compares authority and code together, and its
// g.datum_code spares the caller a second look-up for each compound.
engine::OpResult<std::vector<CompoundOfHeights>> query_compounds_of_heights(const CrsDatabase& db,
                                                                            std::string_view code) {
  if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  BoundSql sql;
  sql << "SELECT c.code, g.datum_code FROM compound_crs c JOIN geodetic_crs g ON g.auth_name=c.horiz_crs_auth_name "
         "AND g.code=c.horiz_crs_code WHERE c.auth_name='EPSG' AND c.deprecated=0 AND "
         "c.vertical_crs_auth_name='EPSG' AND ";
  sql.code_equals("c.vertical_crs_code", code) << " AND g.type='geographic 2D' ORDER BY c.code";
  engine::OpResult<SqlRows> rows = db.query_kept(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  std::vector<CompoundOfHeights> out;
  for (const SqlRow& row : *rows) {
    std::optional<std::string> compound = column_text(row, 0), datum = column_text(row, 1);
    // Both texts are needed for a record, so a row that lacks either one is left out and the
    // others still count.
    if (compound && datum) out.push_back({std::move(*compound), std::move(*datum)});
  }
  return out;
}

// Both components have to match, each in its own role: swapping the two codes asks a different
// question. An empty list means that no current compound joins them, while a failed query is an
// error.
engine::OpResult<std::vector<crs::CrsCandidate>> query_compound_crss_of(const CrsDatabase& db,
                                                                        std::string_view horizontal_code,
                                                                        std::string_view vertical_code) {
  if (!is_name_token(horizontal_code) || !is_name_token(vertical_code)) return op_error(OpErrorKind::IllegalArgValue);
  BoundSql sql;
  sql << "SELECT code, name FROM compound_crs WHERE auth_name='EPSG' AND deprecated=0 AND "
         "horiz_crs_auth_name='EPSG' AND vertical_crs_auth_name='EPSG' AND ";
  sql.code_equals("horiz_crs_code", horizontal_code) << " AND ";
  sql.code_equals("vertical_crs_code", vertical_code) << " ORDER BY code";
  engine::OpResult<SqlRows> rows = db.query(sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  std::vector<crs::CrsCandidate> out;
  for (const SqlRow& row : *rows) {
    std::optional<std::string> code = column_text(row, 0), name = column_text(row, 1);
    // The code is what identifies a candidate, so a row without one is skipped; a missing name
    // only becomes an empty string.
    if (!code) continue;
    crs::CrsCandidate found;
    found.code = std::move(*code);
    found.name = name.value_or("");
    out.push_back(std::move(found));
  }
  return out;
}

// Gives the source and target codes from the first table that has both. The authorities of the two
// CRSs are not part of the answer.
engine::OpResult<std::optional<crs::OperationEndpoints>> query_operation_endpoints(const CrsDatabase& db,
                                                                                 std::string_view authority,
                                                                                 std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  // The Helmert table itself, not its view: the view is read whole, the table through its key.
  for (const char* table : {"helmert_transformation_table", "grid_transformation", "other_transformation",
                            "concatenated_operation"}) {
    engine::OpResult<SqlRows> rows = db.query_kept(
        authority_code_rows_sql("source_crs_code, target_crs_code", table, authority, code) << " LIMIT 1");
    // A failed query is treated like a table without the code, so the search goes on and this
    // function does not report kind Other.
    if (!rows.ok() || rows->empty()) continue;
    std::optional<std::string> source = column_text(rows->front(), 0), target = column_text(rows->front(), 1);
    // A row with a null end does not stop the search either: the next table is tried, and none is
    // the answer once the last has been passed.
    if (source && target) return std::optional<crs::OperationEndpoints>({std::move(*source), std::move(*target)});
  }
  return std::optional<crs::OperationEndpoints>{};
}

// None stands both for an unknown conversion and for one whose method code is null; only a failed
// query is an error.
engine::OpResult<std::optional<std::string>> query_conversion_method_code(const CrsDatabase& db,
                                                                          std::string_view authority,
                                                                          std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  engine::OpResult<SqlRows> rows =
      db.query_kept(authority_code_rows_sql("method_code", "conversion_table", authority, code) << " LIMIT 1");
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  if (rows->empty()) return std::optional<std::string>{};
  return column_text(rows->front(), 0);
}

// The select list, the column indexes and the fields of DbBbox all follow the order west, south,
// east, north, so a change to one has to be made in the others. West is not compared with east, so
// a box that crosses the 180 degree meridian can come out with west greater than east.
engine::OpResult<std::optional<crs::DbBbox>> query_extent_bbox(const CrsDatabase& db, std::string_view authority,
                                                               std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  engine::OpResult<SqlRows> rows =
      db.query(authority_code_rows_sql("west_lon, south_lat, east_lon, north_lat", "extent", authority, code));
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  if (rows->empty()) return std::optional<crs::DbBbox>{};
  const SqlRow& row = rows->front();
  const std::optional<double> west = column_number(row, 0), south = column_number(row, 1),
                              east = column_number(row, 2), north = column_number(row, 3);
  if (!west || !south || !east || !north) return std::optional<crs::DbBbox>{};
  return std::optional<crs::DbBbox>(crs::DbBbox{*west, *south, *east, *north});
}

engine::OpResult<std::optional<std::string>> query_extent_name(const CrsDatabase& db, std::string_view authority,
                                                               std::string_view code) {
  MERIDRA_CHECK(check_tokens(authority, code));
  engine::OpResult<SqlRows> rows = db.query(authority_code_rows_sql("name", "extent", authority, code));
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  if (rows->empty()) return std::optional<std::string>{};
  return column_text(rows->front(), 0);
}

namespace {

// The rows of every supersession between two EPSG records, with the columns asked for after the two records.
constexpr const char* kSupersessionRows =
    " FROM supersession WHERE superseded_auth_name='EPSG' AND replacement_auth_name='EPSG'";

}  // namespace

// Each usable row becomes a pair of table and code for the superseded record, another for its
// replacement, and the flag for a replacement elsewhere. Codes are kept with their table names
// because the records come from several tables.
engine::OpResult<std::vector<crs::Supersession>> query_superseded_operations(const CrsDatabase& db) {
  // Every supersession, whatever the kinds of the two records and the CRSs they join: a Helmert record
  // succeeded by a grid record (CH1903 to WGS 84 (2) by the CHENyx06 grid), or by a record stated between
  // other CRSs of its datums (LUREF to ETRS89 (5) by LUREF to ETRS89-LUX (7)), is superseded all the same.
  // One whose successor joins other geodetic datums (Segara to WGS 84 (4) by ITRF2014 to Segara (1)) is
  // superseded elsewhere, as the image states (its builder compares the datums the two records join).
  engine::OpResult<std::shared_ptr<const SqlRows>> rows =
      db.query_list(std::string("SELECT superseded_table_name, superseded_code, replacement_table_name, "
                                "replacement_code, replacement_elsewhere") + kSupersessionRows);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  std::vector<crs::Supersession> out;
  for (const SqlRow& row : **rows) {
    std::optional<std::string> table = column_text(row, 0), code = column_text(row, 1),
                               replacement_table = column_text(row, 2), replacement = column_text(row, 3);
    // The four texts are checked before any is moved from; a row lacking one cannot name both
    // records and is skipped. A missing flag, by contrast, reads as false.
    if (!table || !code || !replacement_table || !replacement) continue;
    out.push_back(crs::Supersession{{std::move(*table), std::move(*code)},
                                    {std::move(*replacement_table), std::move(*replacement)},
                                    column_number(row, 4).value_or(0) != 0});
  }
  std::sort(out.begin(), out.end());
  // std::unique removes only equal neighbours, so the sort has to come first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Reads the generation stored with each supersession instead of deriving it from the chain of
// records. The shared FROM text opens with a space, so the select list ahead of it needs none at
// its end.
engine::OpResult<crs::SupersededSet> query_superseded_generations(const CrsDatabase& db) {
  // A record superseded by several has a row for each, all of one generation: the first is kept.
  engine::OpResult<SqlRows> rows =
      db.read_list(std::string("SELECT superseded_table_name, superseded_code, superseded_generation") +
                   kSupersessionRows);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  crs::SupersededSet out;
  for (const SqlRow& row : *rows) {
    std::optional<std::string> table = column_text(row, 0), code = column_text(row, 1);
    const std::optional<double> generation = column_number(row, 2);
    // The range is tested before the cast, since converting a double that std::uint8_t cannot hold
    // is undefined. Written as a negated "within range", the test also rejects NaN, for which both
    // comparisons are false.
    if (!table || !code || !generation || !(*generation >= 0 && *generation <= crs::kLastGeneration)) continue;
    // emplace leaves an entry that is already there unchanged, which is how later rows of the same
    // record are ignored.
    out.emplace(crs::SupersededOperation{std::move(*table), std::move(*code)},
                static_cast<std::uint8_t>(*generation));
  }
  return out;
}

}  // namespace meridra::db
