// Helpers of the engine API tests: the EPSG fixture opened as a database, and a statement run to its end.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"

namespace quorl::testing {

inline const std::vector<std::uint8_t>& epsg_image() {
  static const std::vector<std::uint8_t> image = [] {
    std::ifstream in(MERIDRA_EPSG_SOURCE, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return image;
}

inline std::shared_ptr<Connection> connect(const EngineResult<std::shared_ptr<Database>>& db,
                                           std::span<const core::BuiltinExtension> extensions = {}) {
  if (!db.ok()) throw std::runtime_error(db.error().to_string());
  auto c = (*db)->connect(extensions);
  if (!c.ok()) throw std::runtime_error(c.error().to_string());
  return *c;
}

inline std::shared_ptr<Connection> memory_connection() { return connect(Database::open_memory()); }
inline std::shared_ptr<Connection> epsg_connection() { return connect(Database::open_from_memory(epsg_image())); }

// Databases over the EPSG fixture's bytes that share one schema snapshot and one program cache, as the
// handles on the embedded CRS database do.
struct SharedImage {
  std::shared_ptr<const core::Schema> schema =
      connect(Database::open_over_image(epsg_image()))->database()->schema().read();
  std::shared_ptr<ProgramCache> programs = std::make_shared<ProgramCache>();

  std::shared_ptr<Connection> connection() const {
    return connect(Database::open_over_image(epsg_image(), schema, programs));
  }
};

// A fresh directory under /tmp, removed with everything in it at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char pattern[] = "/tmp/quorl_api_test.XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every row of the statement, each value in its text form ("" for NULL), columns joined by '|'.
inline EngineResult<std::vector<std::string>> rows_of(Statement& s) {
  std::vector<std::string> rows;
  for (;;) {
    MERIDRA_TRY(StepResult r, s.step());
    if (r == StepResult::IO) {
      MERIDRA_CHECK(s.run_once());
      continue;
    }
    // A statement refused as busy did not run: an error, not an empty success.
    if (r == StepResult::Busy) return meridra::common::Err{EngineError::busy()};
    if (r != StepResult::Row) break;
    std::string line;
    for (std::size_t i = 0; i < s.column_count(); ++i) {
      if (i) line += '|';
      if (!s.row_value(i).is_null()) line += s.row_value(i).display_text();
    }
    rows.push_back(std::move(line));
  }
  return rows;
}

// One step of a statement: its row's values joined by '|', "done", or "error: " and the error's text.
inline std::string step_text(Statement& s) {
  for (;;) {
    auto r = s.step();
    if (!r.ok()) return "error: " + r.error().to_string();
    if (*r == StepResult::IO) {
      if (auto io = s.run_once(); !io.ok()) return "error: " + io.error().to_string();
      continue;
    }
    if (*r != StepResult::Row) return *r == StepResult::Done ? "done" : "not a row";
    std::string line;
    for (std::size_t i = 0; i < s.column_count(); ++i) line += (i ? "|" : "") + s.row_value(i).display_text();
    return line;
  }
}

// The rows a statement stepped part of the way gives after `rows` (those read so far), each in step_text's
// form; an error ends them, as its last.
inline std::vector<std::string> rest_of(Statement& s, std::vector<std::string> rows = {}) {
  for (;;) {
    std::string row = step_text(s);
    if (row == "done") return rows;
    rows.push_back(row);
    if (row.starts_with("error: ") || rows.size() > 100000) return rows;
  }
}

// The rows of the first statement of `sql`, prepared on the connection.
inline EngineResult<std::vector<std::string>> query_rows(Connection& c, std::string_view sql) {
  MERIDRA_TRY(std::unique_ptr<Statement> s, c.prepare(sql));
  return rows_of(*s);
}

// The big-endian 32-bit number at byte `offset` of a closed file (a header field, a page's link).
inline std::uint32_t read_u32(const std::string& path, std::size_t offset) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  unsigned char b[4] = {};
  f.read(reinterpret_cast<char*>(b), 4);
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// Writes `v` big-endian at byte `offset` of a closed file, as another program would change it.
inline void write_u32(const std::string& path, std::size_t offset, std::uint32_t v) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  f.write(b, 4);
}

// What query_text gives for a statement refused as busy.
inline std::string busy_text() { return "error: " + EngineError::busy().to_string(); }

// The rows of a query as one text, one line per row, or "error: " and the error's display text.
inline std::string query_text(Connection& c, std::string_view sql) {
  auto r = query_rows(c, sql);
  if (!r.ok()) return "error: " + r.error().to_string();
  std::string out;
  for (const std::string& row : *r) out += (out.empty() ? "" : "\n") + row;
  return out;
}

}  // namespace quorl::testing
