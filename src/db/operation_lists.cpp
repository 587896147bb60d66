/*
 * Answers which operations lead between EPSG CRSs, as decoded records or plain codes, and resolves
 * the steps of concatenated ones. A list query checks its codes, lets list_sql narrow them through
 * the OperationEnds index, runs what is left as SQL and reads the rows; when the index knows of no
 * record, the SQL is skipped and the list is empty. The Helmert queries report a failed query as
 * an error, while the grid, other and concatenated ones return an empty list. Longitude rotations
 * have their own query, since they are asked for by source alone.
 */
#include "db/operation_lists.hpp"

#include <algorithm>

#include "common/ascii_case.hpp"
#include "db/allowed_authorities.hpp"
#include "db/lookup_steps.hpp"
#include "db/operation_ends.hpp"
#include "db/row_texts.hpp"

namespace meridra::db {
namespace {

using engine::OpErrorKind;

// step_of_row reads these by position, so the first six have to match kHelmertStepColumns and the
// two parameter columns must stay last.
constexpr const char* kStepColumns =
    "code, name, accuracy, method_code, source_crs_code, target_crs_code, param1_value, param1_uom_code";
constexpr const char* kHelmertStepColumns = "code, name, accuracy, method_code, source_crs_code, target_crs_code";

// "{select} WHERE source_crs_auth_name='EPSG' AND {source} AND target_crs_auth_name='EPSG' AND {target} AND
// deprecated=0{clause}": every list between EPSG CRSs, from any of the sources to any of the targets.
BoundSql between_sql(const CrsDatabase& db, std::string_view select, const CodeList& sources,
                     const CodeList& targets) {
  BoundSql sql;
  sql << select << " WHERE source_crs_auth_name='EPSG' AND ";
  sql.code_in("source_crs_code", sources) << " AND target_crs_auth_name='EPSG' AND ";
  sql.code_in("target_crs_code", targets) << " AND deprecated=0" << authority_filter_clause(db);
  return sql;
}

BoundSql between_sql(const CrsDatabase& db, std::string_view select, std::string_view source,
                     std::string_view target) {
  return between_sql(db, select, CodeList{std::string(source)}, CodeList{std::string(target)});
}

// between_sql for the list of `table`, over the codes of each side that a record of the image joins to
// the other side; none when no record does, and the list is empty without asking.
std::optional<BoundSql> list_sql(const CrsDatabase& db, OperationEnds::Table table, std::string_view select,
                                 const CodeList& sources, const CodeList& targets) {
  // When the index cannot tell, joined gives both lists back whole, so the SQL then covers
  // everything asked for.
  const std::optional<OperationEnds::Ends> ends = OperationEnds::of(db)->joined(db, table, sources, targets);
  if (!ends) return std::nullopt;
  return between_sql(db, select, ends->sources, ends->targets);
}

// Lets empty lists pass; the first code that is not a name token fails the whole check.
engine::OpStatus check_codes(const CodeList& sources, const CodeList& targets) {
  for (const CodeList* list : {&sources, &targets}) {
    for (const std::string& code : *list) {
      if (!is_name_token(code)) return op_error(OpErrorKind::IllegalArgValue);
    }
  }
  return common::Unit{};
}

// Row columns follow kStepColumns. with_parameter must be false for rows read with
// kHelmertStepColumns, which end at column 5. The code comes from the caller and column 0 is not
// read here, and reverse is left for the caller to set.
OperationStepRecord step_of_row(const SqlRow& row, std::string code, std::string table, bool with_parameter) {
  OperationStepRecord s;
  s.code = std::move(code);
  s.name = column_text(row, 1).value_or("");
  s.accuracy = column_number(row, 2);
  s.method_code = column_text(row, 3).value_or("");
  s.source_crs_code = column_text(row, 4).value_or("");
  s.target_crs_code = column_text(row, 5).value_or("");
  if (with_parameter) {
    // A missing value reads as 0.0 and so cannot be told apart from a stored zero.
    s.param1_value = column_number(row, 6).value_or(0.0);
    s.param1_uom_code = column_text(row, 7).value_or("");
  }
  s.table = std::move(table);
  return s;
}

// A step of a concatenated operation found as an other transformation (looked for first) or as a
// Helmert transformation; grid transformations and nested operations are not steps here.
std::optional<OperationStepRecord> resolve_step(const CrsDatabase& db, const std::string& code) {
  // A failed query and an empty result are treated alike: both go on to the Helmert table.
  if (engine::OpResult<SqlRows> others = db.query_kept(current_epsg_row_sql(kStepColumns, "other_transformation", code)
                                                  << " AND source_crs_auth_name='EPSG'");
      others.ok() && !others->empty()) {
    return step_of_row(others->front(), code, "other_transformation", true);
  }
  engine::OpResult<SqlRows> helmert =
      db.query_kept(current_epsg_row_sql(kHelmertStepColumns, "helmert_transformation_table", code));
  if (!helmert.ok() || helmert->empty()) return std::nullopt;
  // The table name recorded is not the one queried: helmert_transformation here,
  // helmert_transformation_table in the SQL. Code that compares the table field needs the shorter
  // one.
  return step_of_row(helmert->front(), code, "helmert_transformation", false);
}

}  // namespace

// Gives an error for a bad code or a failed query, and success with an empty list when nothing
// joins the two sides. Rows that decode_helmert_row gives no record for are left out, so the list
// may be shorter than the query's result.
engine::OpResult<std::vector<HelmertRecord>> query_helmert_between(const CrsDatabase& db, const CodeList& sources,
                                                                   const CodeList& targets) {
  MERIDRA_CHECK(check_codes(sources, targets));
  const std::string select = std::string("SELECT ") + kHelmertColumns + " FROM helmert_transformation_table";
  const std::optional<BoundSql> sql = list_sql(db, OperationEnds::Table::Helmert, select, sources, targets);
  if (!sql) return std::vector<HelmertRecord>{};
  engine::OpResult<SqlRows> rows = db.query(*sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  std::vector<HelmertRecord> out;
  for (const SqlRow& row : *rows) {
    if (std::optional<HelmertRecord> r = decode_helmert_row(db, row)) out.push_back(std::move(*r));
  }
  return out;
}

// A failed query gives an empty list here, not an error as in query_helmert_between, so a caller
// cannot tell it from having no grid operation.
engine::OpResult<std::vector<GridTransformationRecord>> query_grid_transformations_between(const CrsDatabase& db,
                                                                                           const CodeList& sources,
                                                                                           const CodeList& targets) {
  MERIDRA_CHECK(check_codes(sources, targets));
  std::vector<GridTransformationRecord> out;
  const std::string select = std::string("SELECT ") + kGridTransformationColumns + " FROM grid_transformation";
  const std::optional<BoundSql> sql = list_sql(db, OperationEnds::Table::Grid, select, sources, targets);
  if (!sql) return out;
  engine::OpResult<SqlRows> rows = db.query(*sql);
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) out.push_back(decode_grid_row(db, row));
  return out;
}

// Mixes the two behaviours above: a failed query gives an empty list, and rows that do not decode
// are skipped.
engine::OpResult<std::vector<OtherTransformationRecord>> query_other_transformations_between(
    const CrsDatabase& db, const CodeList& sources, const CodeList& targets) {
  MERIDRA_CHECK(check_codes(sources, targets));
  std::vector<OtherTransformationRecord> out;
  const std::optional<BoundSql> sql =
      list_sql(db, OperationEnds::Table::Other,
               std::string("SELECT ") + kOtherTransformationColumns + " FROM other_transformation", sources, targets);
  if (!sql) return out;
  engine::OpResult<SqlRows> rows = db.query(*sql);
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) {
    if (std::optional<OtherTransformationRecord> r = decode_other_transformation_row(db, row)) {
      out.push_back(std::move(*r));
    }
  }
  return out;
}

engine::OpResult<std::vector<ConcatenatedOperationRecord>> query_concatenated_between(const CrsDatabase& db,
                                                                                      const CodeList& sources,
                                                                                      const CodeList& targets) {
  MERIDRA_CHECK(check_codes(sources, targets));
  std::vector<ConcatenatedOperationRecord> out;
  const std::optional<BoundSql> sql =
      list_sql(db, OperationEnds::Table::Concatenated, concatenated_select(), sources, targets);
  if (!sql) return out;
  engine::OpResult<SqlRows> rows = db.query(*sql);
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) out.push_back(decode_concatenated_row(db, row));
  return out;
}

// Has no error to return, so a code that is not a name token gives an empty list, as does a failed
// query. Each operation asks for its step rows, and each step then asks one or two tables through
// resolve_step.
std::vector<ConcatenatedOperationWithSteps> query_concatenated_with_steps_between(const CrsDatabase& db,
                                                                                  std::string_view source,
                                                                                  std::string_view target) {
  std::vector<ConcatenatedOperationWithSteps> out;
  if (!is_name_token(source) || !is_name_token(target)) return out;
  const std::optional<BoundSql> sql = list_sql(db, OperationEnds::Table::Concatenated, concatenated_select(),
                                               {std::string(source)}, {std::string(target)});
  if (!sql) return out;
  engine::OpResult<SqlRows> rows = db.query(*sql);
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) {
    std::optional<std::string> code = column_text(row, 0);
    // The code goes into the step query below, so an operation whose code is not a name token is
    // passed over.
    if (!code || !is_name_token(*code)) continue;
    ConcatenatedOperationWithSteps op;
    op.code = std::move(*code);
    op.name = column_text(row, 1).value_or("");
    op.accuracy = column_number(row, 2);
    op.extent_code = column_text(row, 5);
    engine::OpResult<SqlRows> steps = db.query_kept(step_rows_sql("step_code, step_direction", op.code));
    // Stands in when the step query fails, so that failure is handled like an operation with no
    // step rows. It has to live as long as the reference bound to it.
    const SqlRows no_steps;
    const SqlRows& step_rows = steps.ok() ? *steps : no_steps;
    // Starts false for an operation without steps; otherwise the loop can only turn it from true
    // to false.
    op.all_steps_resolved = !step_rows.empty();
    for (const SqlRow& step : step_rows) {
      const std::optional<std::string> step_code = column_text(step, 0);
      std::optional<OperationStepRecord> resolved;
      if (step_code && is_name_token(*step_code)) resolved = resolve_step(db, *step_code);
      if (!resolved) {
        // The other steps are still collected. With three steps and the second unresolved, steps
        // holds the first and third and the flag is false, so the flag must be looked at before
        // the steps are chained.
        op.all_steps_resolved = false;
        continue;
      }
      // A direction other than "reverse", in whatever case, counts as forward, and so does a
      // missing one.
      resolved->reverse = common::to_ascii_lower(column_text(step, 1).value_or("")) == "reverse";
      op.steps.push_back(std::move(*resolved));
    }
    out.push_back(std::move(op));
  }
  return out;
}

std::vector<OperationStepRecord> query_longitude_rotations_from(const CrsDatabase& db, std::string_view source) {
  return query_longitude_rotations_from(db, CodeList{std::string(source)});
}

// Narrows in stages: the index says whether a source may start a rotation, the SQL takes the
// current other transformations from the sources, and the loop keeps those of method 9601. The
// target's authority is not checked.
std::vector<OperationStepRecord> query_longitude_rotations_from(const CrsDatabase& db, const CodeList& sources) {
  std::vector<OperationStepRecord> out;
  // The empty list is turned away separately, as check_codes lets it pass. That check takes two
  // lists, so the same one is given twice.
  if (sources.empty() || !check_codes(sources, sources).ok()) return out;
  if (!OperationEnds::of(db)->may_rotate_from(db, sources)) return out;
  BoundSql sql;
  sql << "SELECT " << kStepColumns << " FROM other_transformation WHERE source_crs_auth_name='EPSG' AND ";
  sql.code_in("source_crs_code", sources) << " AND deprecated=0" << authority_filter_clause(db);
  engine::OpResult<SqlRows> rows = db.query(sql);
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) {
    if (row.size() < 4 || column_text(row, 3) != "9601") continue;
    std::optional<std::string> code = column_text(row, 0);
    if (!code) continue;
    OperationStepRecord s = step_of_row(row, std::move(*code), "other_transformation", true);
    s.method_code = "9601";
    out.push_back(std::move(s));
  }
  return out;
}

// Rows are not decoded, so this may name records that query_helmert_between leaves out.
engine::OpResult<std::vector<std::string>> query_helmert_codes_between(const CrsDatabase& db, const CodeList& sources,
                                                                       const CodeList& targets) {
  MERIDRA_CHECK(check_codes(sources, targets));
  const std::optional<BoundSql> sql =
      list_sql(db, OperationEnds::Table::Helmert, "SELECT code FROM helmert_transformation_table", sources, targets);
  if (!sql) return std::vector<std::string>{};
  engine::OpResult<SqlRows> rows = db.query(*sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  return first_column_texts(*rows);
}

// The target is fixed to 4326, the EPSG code of WGS 84, so the source is the one text to check.
// Records stored in the other direction, from WGS 84 to the source, are not found.
engine::OpResult<std::vector<std::string>> query_helmert_codes_to_wgs84(const CrsDatabase& db,
                                                                        std::string_view source) {
  if (!is_name_token(source)) return op_error(OpErrorKind::IllegalArgValue);
  const std::optional<BoundSql> sql = list_sql(db, OperationEnds::Table::Helmert,
                                               "SELECT code FROM helmert_transformation_table", {std::string(source)},
                                               {"4326"});
  if (!sql) return std::vector<std::string>{};
  engine::OpResult<SqlRows> rows = db.query(*sql);
  if (!rows.ok()) return op_error(OpErrorKind::Other);
  return first_column_texts(*rows);
}

}  // namespace meridra::db
