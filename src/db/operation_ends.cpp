/*
 * Keeps an in-memory index of which EPSG codes the operation tables join, so that look-ups can be
 * narrowed or dropped before their own SQL runs. A table is read whole on first need and turned
 * into a map from source code to target codes; reading the other transformations also collects
 * where longitude rotations start. The look-ups take the mutex and reach the maps through
 * Tables::table, comparing codes as integers. Where the index cannot tell, the narrowing look-ups
 * say so or hand back the whole lists, so the database is still asked.
 */
#include "db/operation_ends.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "db/allowed_authorities.hpp"
#include "db/crs_database_handle.hpp"
#include "db/sql_rows.hpp"

namespace meridra::db {
namespace {

using Code = std::int64_t;

constexpr std::size_t kTables = 4;
// Indexed by the value of OperationEnds::Table, so the order has to follow the enumerators:
// Helmert 0, Grid 1, Other 2, Concatenated 3.
constexpr const char* kTableNames[kTables] = {"helmert_transformation_table", "grid_transformation",
                                              "other_transformation", "concatenated_operation"};

// The code a look-up compares the code columns with: an all-digit code is cast to an integer, the form
// codes are stored in. None for any other code (or one too long for the cast to be plain), which the
// index cannot answer for.
std::optional<Code> integer_code(const std::string& code) {
  // Eighteen digits stay below the 64-bit limit of about 9.22e18, so the conversion below cannot
  // overflow and its result need not be looked at.
  if (code.empty() || code.size() > 18) return std::nullopt;
  for (char c : code) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Code n = 0;
  std::from_chars(code.data(), code.data() + code.size(), n);
  return n;
}

// A stored code as the integer it compares equal to; none for a text, which no integer equals.
std::optional<Code> stored_code(const SqlRow& row, std::size_t index) {
  if (index >= row.size()) return std::nullopt;
  if (row[index].is<strellum::sql_value::I64>()) return row[index].as<strellum::sql_value::I64>().value;
  if (row[index].is<strellum::sql_value::F64>()) {
    const double v = row[index].as<strellum::sql_value::F64>().value;
    // 4326.0 gives 4326 and 4326.5 gives none. The bound also turns away infinity, which equals
    // its own truncation, and keeps the cast in range.
    if (v == std::trunc(v) && std::fabs(v) < 1e18) return static_cast<Code>(v);
  }
  return std::nullopt;
}

bool is_epsg(const SqlRow& row, std::size_t index) { return column_text(row, index) == "EPSG"; }

// Tables::table reads these columns by position: 0 and 1 are the source, 2 and 3 the target, and 4
// is the method, selected for the other transformations alone.
std::string ends_sql(const CrsDatabase& db, std::size_t table) {
  return std::string("SELECT source_crs_auth_name, source_crs_code, target_crs_auth_name, target_crs_code") +
         (table == static_cast<std::size_t>(OperationEnds::Table::Other) ? ", method_code" : "") + " FROM " +
         kTableNames[table] + " WHERE deprecated=0" + authority_filter_clause(db);
}

}  // namespace

struct OperationEnds::Tables {
  // The targets of each source code, per table; none until the table is read, and none for good when it
  // could not be read.
  struct Ends {
    bool read = false;
    bool readable = false;
    std::unordered_map<Code, std::vector<Code>> targets_of;
  };
  std::array<Ends, kTables> ends;
  std::unordered_set<Code> rotation_sources;  // read with the other transformations

  // Gives the index of one table, reading it on the first call. The caller must hold mutex_ for as
  // long as it uses the reference, since this fills shared maps without a lock of its own.
  Ends& table(const CrsDatabase& db, std::size_t t) {
    Ends& e = ends[t];
    if (e.read) return e;
    // Set before the query, so a failed read is remembered and not tried again; readable stays
    // false then.
    e.read = true;
    engine::OpResult<SqlRows> rows = db.read_whole(ends_sql(db, t));
    if (!rows.ok()) return e;
    e.readable = true;
    for (const SqlRow& row : *rows) {
      const std::optional<Code> source = stored_code(row, 1), target = stored_code(row, 3);
      if (!source || !is_epsg(row, 0)) continue;
      // Taken before the target is checked, so a rotation counts even when its target is not an
      // EPSG CRS.
      if (t == static_cast<std::size_t>(Table::Other) && column_text(row, 4) == "9601") {
        rotation_sources.insert(*source);
      }
      if (target && is_epsg(row, 2)) e.targets_of[*source].push_back(*target);
    }
    return e;
  }
};

OperationEnds::OperationEnds() : tables_(std::make_unique<Tables>()) {}
// Defined here, where Tables is complete, as the unique_ptr needs the full type to delete it.
OperationEnds::~OperationEnds() = default;

std::shared_ptr<OperationEnds> OperationEnds::of(const CrsDatabase& db) { return db.per_image<OperationEnds>(); }

std::vector<std::string> OperationEnds::statements(const CrsDatabase& db) {
  std::vector<std::string> out;
  for (std::size_t t = 0; t < kTables; ++t) out.push_back(ends_sql(db, t));
  return out;
}

namespace {

// One code that is not plain digits spoils the whole list; an empty list gives an empty vector,
// not none.
std::optional<std::vector<Code>> integer_codes(const std::vector<std::string>& codes) {
  std::vector<Code> out;
  for (const std::string& c : codes) {
    const std::optional<Code> code = integer_code(c);
    if (!code) return std::nullopt;
    out.push_back(*code);
  }
  return out;
}

}  // namespace

// Which of the sources and of the targets a record joins; none when the index cannot tell.
std::optional<std::pair<std::vector<bool>, std::vector<bool>>> OperationEnds::joining(
    const CrsDatabase& db, Table table, const std::vector<std::string>& sources,
    const std::vector<std::string>& targets) {
  const std::optional<std::vector<Code>> starts = integer_codes(sources), ends_wanted = integer_codes(targets);
  if (!starts || !ends_wanted) return std::nullopt;
  // Flags go by position. With sources 10 and 20, target 30 and a single record from 20 to 30,
  // first becomes {false, true} and second {true}.
  std::pair<std::vector<bool>, std::vector<bool>> out{std::vector<bool>(starts->size()),
                                                      std::vector<bool>(ends_wanted->size())};
  std::lock_guard lock(mutex_);
  const Tables::Ends& ends = tables_->table(db, static_cast<std::size_t>(table));
  if (!ends.readable) return std::nullopt;
  for (std::size_t i = 0; i < starts->size(); ++i) {
    const auto found = ends.targets_of.find((*starts)[i]);
    if (found == ends.targets_of.end()) continue;
    for (Code t : found->second) {
      for (std::size_t j = 0; j < ends_wanted->size(); ++j) {
        // The loop goes on after a match, so a target given twice is flagged at both places.
        if (t != (*ends_wanted)[j]) continue;
        out.first[i] = true;
        out.second[j] = true;
      }
    }
  }
  return out;
}

std::optional<bool> OperationEnds::join(const CrsDatabase& db, Table table, const std::vector<std::string>& sources,
                                       const std::vector<std::string>& targets) {
  const auto found = joining(db, table, sources, targets);
  if (!found) return std::nullopt;
  return std::find(found->first.begin(), found->first.end(), true) != found->first.end();
}

std::optional<OperationEnds::Ends> OperationEnds::joined(const CrsDatabase& db, Table table,
                                                         const std::vector<std::string>& sources,
                                                         const std::vector<std::string>& targets) {
  const auto found = joining(db, table, sources, targets);
  // Not knowing must not shrink the list, so both sides go back whole; none is kept for the case
  // where no record joins them.
  if (!found) return Ends{sources, targets};
  Ends out;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (found->first[i]) out.sources.push_back(sources[i]);
  }
  for (std::size_t j = 0; j < targets.size(); ++j) {
    if (found->second[j]) out.targets.push_back(targets[j]);
  }
  if (out.sources.empty()) return std::nullopt;
  return out;
}

std::vector<std::string> OperationEnds::joined_to(const CrsDatabase& db, const std::string& code) {
  const std::optional<Code> wanted = integer_code(code);
  if (!wanted) return {};
  std::vector<Code> found;
  std::lock_guard lock(mutex_);
  // Helmert records are left out. The maps are keyed by source, so finding records that end at the
  // code takes a walk over every pair.
  for (Table t : {Table::Grid, Table::Other, Table::Concatenated}) {
    const Tables::Ends& ends = tables_->table(db, static_cast<std::size_t>(t));
    for (const auto& [source, targets] : ends.targets_of) {
      for (Code target : targets) {
        if (source == *wanted) found.push_back(target);
        if (target == *wanted) found.push_back(source);
      }
    }
  }
  // Sorted as numbers, which puts 900 before 4326 and brings equal codes side by side for unique.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<std::string> out;
  for (Code c : found) {
    if (c != *wanted) out.push_back(std::to_string(c));
  }
  return out;
}

bool OperationEnds::may_rotate_from(const CrsDatabase& db, const std::vector<std::string>& sources) {
  std::lock_guard lock(mutex_);
  // This call also fills rotation_sources, so it has to come before the loop. An unreadable table
  // answers true, which leaves the question to a query.
  if (!tables_->table(db, static_cast<std::size_t>(Table::Other)).readable) return true;
  for (const std::string& s : sources) {
    const std::optional<Code> code = integer_code(s);
    if (!code || tables_->rotation_sources.count(*code)) return true;
  }
  return false;
}

}  // namespace meridra::db
