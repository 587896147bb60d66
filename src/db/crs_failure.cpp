#include "db/crs_failure.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "db/components.hpp"
#include "db/row_texts.hpp"
#include "db/sql_rows.hpp"

namespace meridra::db {
namespace {

using engine::OpError;
using engine::OpErrorKind;

std::optional<SqlRow> row_of(const CrsDatabase& db, const BoundSql& sql) {
  engine::OpResult<SqlRows> rows = db.query(sql);
  if (!rows.ok() || rows->empty()) return std::nullopt;
  return rows->front();
}

// The name of the CRS of that code in whichever CRS table holds it.
std::optional<std::string> crs_name(const CrsDatabase& db, std::string_view code) {
  for (const char* table : {"geodetic_crs", "projected_crs", "vertical_crs", "compound_crs"}) {
    if (auto row = row_of(db, authority_code_rows_sql("name", table, "EPSG", code))) return column_text(*row, 0);
  }
  return std::nullopt;
}

// "EPSG:3785 (Popular Visualisation CRS / Mercator)".
std::string named(std::string_view code, const std::optional<std::string>& name) {
  std::string out = "EPSG:" + std::string(code);
  if (name && !name->empty()) out += " (" + *name + ")";
  return out;
}

// The codes that replace a deprecated CRS, in code order; none when it is not deprecated, an empty list
// when the dataset names no replacement.
std::optional<std::vector<std::string>> replacements(const CrsDatabase& db, std::string_view code) {
  BoundSql sql;
  sql << "SELECT replacement_auth_name, replacement_code FROM deprecation WHERE deprecated_auth_name=";
  sql.bind("EPSG") << " AND ";
  sql.code_equals("deprecated_code", code);
  engine::OpResult<SqlRows> rows = db.query(sql);
  if (!rows.ok() || rows->empty()) return std::nullopt;
  std::vector<std::pair<long long, std::string>> found;
  for (const SqlRow& row : *rows) {
    std::optional<std::string> authority = column_text(row, 0), replacement = column_text(row, 1);
    if (!authority || !replacement) continue;
    found.emplace_back(std::atoll(replacement->c_str()), *authority + ":" + *replacement);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

std::string deprecation_text(const std::vector<std::string>& by) {
  if (by.empty()) return "is deprecated in the EPSG dataset";
  std::string out = "is deprecated in the EPSG dataset, replaced by ";
  for (std::size_t i = 0; i < by.size(); ++i) out += (i == 0 ? "" : i + 1 == by.size() ? " or " : ", ") + by[i];
  return out;
}

// A CRS of a kind that no CRS table holds ("engineering", "derived"), with its name.
std::optional<std::pair<std::string, std::string>> unsupported_kind(const CrsDatabase& db, std::string_view code) {
  // A few dozen rows, read whole once.
  engine::OpResult<std::shared_ptr<const SqlRows>> rows =
      db.query_list("SELECT auth_name, code, name, kind FROM unsupported_crs");
  if (!rows.ok()) return std::nullopt;
  for (const SqlRow& row : **rows) {
    if (column_text(row, 0) == "EPSG" && column_text(row, 1) == code) {
      return std::pair{column_text(row, 2).value_or(""), column_text(row, 3).value_or("")};
    }
  }
  return std::nullopt;
}

// The first component of a compound CRS that is of a kind no CRS table holds: its code and what
// unsupported_kind gives for it (the dataset's example wellbore CRSs are made of engineering CRSs).
std::optional<std::pair<std::string, std::pair<std::string, std::string>>> unsupported_component(
    const CrsDatabase& db, std::string_view code) {
  BoundSql sql;
  sql << "SELECT horiz_crs_code, vertical_crs_code FROM compound_crs WHERE auth_name=";
  sql.bind("EPSG") << " AND ";
  sql.code_equals("code", code);
  const std::optional<SqlRow> row = row_of(db, sql);
  if (!row) return std::nullopt;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::optional<std::string> component = column_text(*row, i);
    if (!component) continue;
    if (auto kind = unsupported_kind(db, *component)) return std::pair{*component, std::move(*kind)};
  }
  return std::nullopt;
}

// What else the code names in the dataset: "a geodetic datum (World Geodetic System 1984 ensemble)".
std::optional<std::string> other_object(const CrsDatabase& db, std::string_view code) {
  struct Kind {
    const char* table;
    const char* what;
    const char* name_column;
  };
  static constexpr Kind kKinds[] = {
      {"geodetic_datum", "a geodetic datum", "name"},
      {"vertical_datum", "a vertical datum", "name"},
      {"ellipsoid", "an ellipsoid", "name"},
      {"unit_of_measure", "a unit of measure", "name"},
      {"conversion_table", "a map projection or other conversion", "name"},
      {"helmert_transformation_table", "a transformation", "name"},
      {"grid_transformation", "a transformation", "name"},
      {"other_transformation", "a transformation", "name"},
      {"concatenated_operation", "a concatenated operation", "name"},
      {"conversion_method", "an operation method", "name"},
      {"conversion_param", "an operation parameter", "name"},
      {"extent", "an extent", "name"},
      {"scope", "a scope", "scope"},
  };
  for (const Kind& k : kKinds) {
    if (auto row = row_of(db, authority_code_rows_sql(k.name_column, k.table, "EPSG", code))) {
      const std::optional<std::string> name = column_text(*row, 0);
      return std::string(k.what) + (name && !name->empty() ? " (" + *name + ")" : "");
    }
  }
  if (engine::OpResult<PrimeMeridianRecord> pm = query_prime_meridian(db, "EPSG", code); pm.ok()) {
    return "a prime meridian (" + pm->name + ")";
  }
  BoundSql axes;
  axes << "SELECT coordinate_system_code FROM axis WHERE coordinate_system_auth_name=";
  axes.bind("EPSG") << " AND ";
  axes.code_equals("coordinate_system_code", code) << " LIMIT 1";
  if (row_of(db, axes)) return std::string("a coordinate system");
  return std::nullopt;
}

std::string dataset_version(const CrsDatabase& db) {
  engine::OpResult<std::shared_ptr<const SqlRows>> rows = db.query_list("SELECT key, value FROM metadata");
  if (rows.ok()) {
    for (const SqlRow& row : **rows) {
      if (column_text(row, 0) == "EPSG.VERSION") return " (" + column_text(row, 1).value_or("") + ")";
    }
  }
  return "";
}

}  // namespace

OpError explain_crs_failure(const CrsDatabase& db, std::string_view code, const OpError& failure) {
  if (!is_code_token(code)) return failure;
  const std::string epsg = "EPSG:" + std::string(code);
  const std::optional<std::vector<std::string>> replaced = replacements(db, code);
  if (failure.kind() == OpErrorKind::FileNotFoundOrInvalid && failure.message().empty()) {
    if (auto kind = unsupported_kind(db, code)) {
      std::string text = named(code, kind->first) + " is " + (kind->second == "engineering" ? "an " : "a ") +
                         kind->second + " CRS, which meridra does not support";
      if (replaced) text += "; it " + deprecation_text(*replaced);
      return OpError(OpErrorKind::NotSupported, std::move(text));
    }
    if (auto part = unsupported_component(db, code)) {
      const auto& [component, kind] = *part;
      std::string text = named(code, crs_name(db, code)) + " is a compound CRS whose part " +
                         named(component, kind.first) + " is " + (kind.second == "engineering" ? "an " : "a ") +
                         kind.second + " CRS, which meridra does not support";
      if (replaced) text += "; it " + deprecation_text(*replaced);
      return OpError(OpErrorKind::NotSupported, std::move(text));
    }
    // A row of a CRS table that could not be read is not a missing code, nor another object's code
    // (8821 is a compound CRS and an operation parameter's code).
    if (!crs_name(db, code)) {
      if (std::optional<std::string> other = other_object(db, code)) {
        return OpError(failure.kind(), epsg + " is not a CRS in the EPSG dataset: it is the code of " + *other);
      }
      return OpError(failure.kind(), epsg + " is not in the EPSG dataset" + dataset_version(db));
    }
  }
  const std::string head = named(code, crs_name(db, code));
  // The kinds whose text is a prefix and the message keep their prefix in front of the whole.
  const bool prefixed = failure.kind() == OpErrorKind::InvalidCrs || failure.kind() == OpErrorKind::CoordOutOfBounds ||
                        failure.kind() == OpErrorKind::ProjectionFailed;
  const std::string reason = prefixed ? failure.message() : failure.fmt();
  if (replaced) return OpError(failure.kind(), head + " " + deprecation_text(*replaced) + "; " + reason);
  return OpError(failure.kind(), head + ": " + reason);
}

}  // namespace meridra::db
