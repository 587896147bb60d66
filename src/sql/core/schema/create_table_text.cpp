/*
 * Edits and writes CREATE TABLE text without building a syntax tree. For the two ALTER edits,
 * split_body scans the text once and records byte ranges, first_token and is_table_constraint tell
 * columns from table constraints, and the result is spliced from slices of the input, so bytes
 * outside the edited range stay as they were. Segments hold offsets rather than text, so they are
 * only meaningful with the same sql they were cut from. create_table_sql does no scanning: it
 * returns the stored text or writes a definition from the table's fields.
 */
#include "sql/core/schema/create_table_text.hpp"

#include <vector>

#include "sql/core/schema/ident.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

// One top-level item of the column list: [start, end) up to the separating comma or the closing
// parenthesis, and the end of its last code byte (so text inserted there lands before trailing comments).
struct Segment {
  std::size_t start;
  std::size_t end;
  // These two leave out whitespace and comments at either end of the item; an item with no code
  // gets both set to the position of its closing comma or parenthesis, giving an empty token.
  std::size_t code_start;
  std::size_t code_end;
};

// Splits the parenthesised body of a CREATE TABLE text at its top-level commas, skipping string
// literals, quoted identifiers and comments. None when there is no balanced body.
std::optional<std::vector<Segment>> split_body(std::string_view sql) {
  std::vector<Segment> segments;
  // Counts parentheses outside quotes and comments. Only a comma at depth 1 separates items, so
  // the one in DECIMAL(10,2), met at depth 2, stays inside its column.
  int depth = 0;
  std::size_t seg_start = 0;
  // npos means that the current item has shown no code yet; it is set again whenever a new item
  // begins.
  std::size_t code_start = std::string_view::npos;
  std::size_t code_end = 0;
  for (std::size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    std::size_t next = i + 1;
    bool code = true;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      std::size_t j = i + 1;
      for (;;) {
        // An unclosed quote leaves no way to tell where the list ends, so the whole split fails.
        if (j >= sql.size()) return std::nullopt;
        if (sql[j] == close) {
          // A doubled quote stands for one quote character and does not close the token. Brackets
          // have no such escape: the first ] closes them.
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      next = j + 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      next = j == std::string_view::npos ? sql.size() : j + 1;
      code = false;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      next = j == std::string_view::npos ? sql.size() : j + 2;
      code = false;
    } else if (is_ascii_whitespace(c)) {
      code = false;
    } else if (c == '(') {
      // The parenthesis that opens the list belongs to no item, so the loop continues past the
      // bookkeeping below; deeper ones fall through and count as code.
      if (++depth == 1) {
        seg_start = i + 1;
        code_start = std::string_view::npos;
        i = next;
        continue;
      }
    } else if (c == ')' || (c == ',' && depth == 1)) {
      if (depth == 1) {
        segments.push_back({seg_start, i, code_start == std::string_view::npos ? i : code_start,
                            code_start == std::string_view::npos ? i : code_end});
        seg_start = i + 1;
        code_start = std::string_view::npos;
        // Stops at the end of the column list, so table options after it, such as WITHOUT ROWID,
        // never become a segment.
        if (c == ')') return segments;
        i = next;
        continue;
      }
      if (c == ')') --depth;
    }
    if (code && depth >= 1) {
      if (code_start == std::string_view::npos) code_start = i;
      code_end = next;
    }
    i = next;
  }
  return std::nullopt;
}

// The first token of a segment: a quoted identifier whole, or a run of identifier characters.
std::string_view first_token(std::string_view sql, const Segment& s) {
  std::string_view text = sql.substr(s.code_start, s.code_end - s.code_start);
  if (text.empty()) return text;
  const char c = text.front();
  // The quotes are kept in the token, so a column written "check" does not compare equal to the
  // keyword CHECK.
  if (c == '"' || c == '`' || c == '[') {
    const char close = c == '[' ? ']' : c;
    for (std::size_t j = 1; j < text.size(); ++j) {
      if (text[j] == close) {
        if (close != ']' && j + 1 < text.size() && text[j + 1] == close) {
          ++j;
          continue;
        }
        return text.substr(0, j + 1);
      }
    }
    return text;
  }
  // Stopping at an opening parenthesis makes CHECK(a > 0) yield CHECK even with no space between
  // them.
  std::size_t n = 0;
  while (n < text.size() && !is_ascii_whitespace(text[n]) && text[n] != '(' && text[n] != ',') ++n;
  return text.substr(0, n);
}

bool is_table_constraint(std::string_view sql, const Segment& s) {
  std::string_view word = first_token(sql, s);
  for (const char* keyword : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"}) {
    if (equals_ignore_ascii_case(word, keyword)) return true;
  }
  return false;
}

void append_conflict(std::string& out, ResolveType r) {
  // ABORT is what SQL applies when no ON CONFLICT clause is given, so writing it would add
  // nothing.
  if (r == resolve::Abort) return;
  out += " ON CONFLICT ";
  out += resolve_type_keyword(r);
}

void append_names(std::string& out, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += names[i];
  }
}

}  // namespace

std::string create_table_sql(const BTreeTable& table) {
  if (!table.sql.empty()) return table.sql;
  std::string out = "CREATE TABLE " + table.name + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const Column& c = table.columns[i];
    if (i) out += ",";
    out += " " + c.name.value_or(std::string());
    out += " ";
    out += c.ty_str.empty() ? column_type_name(c.ty) : c.ty_str;
    if (c.unique) {
      out += " UNIQUE";
      append_conflict(out, c.unique_conflict);
    }
    if (c.primary_key) {
      out += " PRIMARY KEY";
      append_conflict(out, table.primary_key_conflict);
    }
    if (c.notnull) {
      out += " NOT NULL";
      append_conflict(out, c.notnull_conflict);
    }
    if (c.collation) {
      out += " COLLATE ";
      out += collation_name(*c.collation);
    }
    if (c.default_expr) out += " DEFAULT " + c.default_expr->display();
  }
  for (const ForeignKeyDef& fk : table.foreign_keys) {
    out += ", FOREIGN KEY (";
    append_names(out, fk.from_cols);
    out += ") REFERENCES " + fk.to_table;
    if (!fk.to_cols.empty()) {
      out += " (";
      append_names(out, fk.to_cols);
      out += ")";
    }
    // The default actions and match are stored as the words NO ACTION and NONE, not as empty
    // strings, so those exact spellings are what gets left out.
    if (fk.on_delete != "NO ACTION") out += " ON DELETE " + fk.on_delete;
    if (fk.on_update != "NO ACTION") out += " ON UPDATE " + fk.on_update;
    if (fk.match_clause != "NONE") out += " MATCH " + fk.match_clause;
  }
  out += " )";
  if (!table.has_rowid) out += " WITHOUT ROWID";
  // Table options are separated by commas, so STRICT needs one only when WITHOUT ROWID was written
  // just before it.
  if (table.is_strict) out += table.has_rowid ? " STRICT" : ", STRICT";
  return out;
}

std::optional<std::string> add_column_to_create_sql(std::string_view sql, std::string_view column_definition) {
  auto segments = split_body(sql);
  if (!segments || segments->empty()) return std::nullopt;
  const Segment* last_column = nullptr;
  for (const Segment& s : *segments) {
    // Table constraints follow all columns in SQL, so the first one ends the search for the last
    // column.
    if (is_table_constraint(sql, s)) break;
    last_column = &s;
  }
  if (!last_column) return std::nullopt;
  // Splicing at code_end puts the new text ahead of a trailing "-- note" comment; placed after it
  // on the same line, the column would become part of the comment.
  std::string out(sql.substr(0, last_column->code_end));
  out += ", ";
  out += column_definition;
  out += sql.substr(last_column->code_end);
  return out;
}

std::optional<std::string> drop_column_from_create_sql(std::string_view sql, std::string_view column_name) {
  auto segments = split_body(sql);
  if (!segments) return std::nullopt;
  const std::string wanted = normalize_ident(dequote_identifier(column_name));
  std::size_t columns = 0;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < segments->size(); ++i) {
    const Segment& s = (*segments)[i];
    if (is_table_constraint(sql, s)) continue;
    // Counting goes on after a match because the total decides below whether another column would
    // remain.
    ++columns;
    if (!found && normalize_ident(dequote_identifier(first_token(sql, s))) == wanted) found = i;
  }
  // At least two columns also means at least two segments, which the access to segment 1 below
  // relies on.
  if (!found || columns < 2) return std::nullopt;
  const Segment& s = (*segments)[*found];
  // Remove the segment with the comma before it; the first segment takes the comma after it instead.
  std::size_t from;
  std::size_t to;
  // In "CREATE TABLE t(a, b, c)", dropping b cuts bytes 16 to 19 and leaves "t(a, c)"; dropping a
  // cuts 15 to 18 and leaves "t(b, c)".
  if (*found > 0) {
    from = (*segments)[*found - 1].code_end;
    to = s.code_end;
  } else {
    from = s.code_start;
    to = (*segments)[1].code_start;
  }
  std::string out(sql.substr(0, from));
  out += sql.substr(to);
  return out;
}

}  // namespace quorl::core
