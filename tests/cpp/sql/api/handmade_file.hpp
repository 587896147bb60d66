// A database file built byte by byte, as another program writes one: the header, the schema on page 1 and
// one leaf page per object's tree, each page 1024 bytes. Small files only: every tree fits one leaf, every
// varint is below 2^14, every integer field fits one byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace quorl::testing::handmade {

using Bytes = std::vector<std::uint8_t>;
using Field = std::variant<std::monostate, std::int64_t, std::string>;  // NULL, an integer, a text
using Entry = std::vector<Field>;

constexpr std::size_t kPageSize = 1024;
constexpr std::uint8_t kTableLeaf = 0x0d;
constexpr std::uint8_t kIndexLeaf = 0x0a;

// A varint of the format for values below 2^14: seven bits a byte, the high bit set on all but the last.
inline void put_varint(Bytes& out, std::uint64_t v) {
  if (v >= 0x80) out.push_back(static_cast<std::uint8_t>(0x80 | (v >> 7)));
  out.push_back(static_cast<std::uint8_t>(v & 0x7f));
}

inline void put_be(Bytes& out, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

// A record: the header's size (itself included), one serial type per field, then the bodies. NULL has
// serial type 0, a one-byte integer 1, a text of n bytes 13 + 2n.
inline Bytes record(const Entry& fields) {
  Bytes types;
  Bytes body;
  for (const Field& f : fields) {
    if (std::holds_alternative<std::monostate>(f)) {
      put_varint(types, 0);
    } else if (const auto* i = std::get_if<std::int64_t>(&f)) {
      put_varint(types, 1);
      body.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(*i)));
    } else {
      const std::string& t = std::get<std::string>(f);
      put_varint(types, 13 + 2 * t.size());
      body.insert(body.end(), t.begin(), t.end());
    }
  }
  Bytes out;
  put_varint(out, types.size() + 1);
  out.insert(out.end(), types.begin(), types.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A cell of an index leaf: the payload's size, then the record.
inline Bytes index_cell(const Entry& entry) {
  const Bytes payload = record(entry);
  Bytes cell;
  put_varint(cell, payload.size());
  cell.insert(cell.end(), payload.begin(), payload.end());
  return cell;
}

// A cell of a table leaf: the payload's size, the rowid, then the record.
inline Bytes table_cell(std::int64_t rowid, const Entry& entry) {
  const Bytes payload = record(entry);
  Bytes cell;
  put_varint(cell, payload.size());
  put_varint(cell, static_cast<std::uint64_t>(rowid));
  cell.insert(cell.end(), payload.begin(), payload.end());
  return cell;
}

// A leaf page of `type` holding `cells` in key order: the page header (after the file header on page 1),
// the cell pointers, and the cells packed at the page's end.
inline void put_leaf(Bytes& file, std::size_t page, std::uint8_t type, const std::vector<Bytes>& cells) {
  const std::size_t base = (page - 1) * kPageSize;
  const std::size_t header = base + (page == 1 ? 100 : 0);
  std::size_t end = base + kPageSize;
  file[header] = type;
  put_be(file, header + 3, static_cast<std::uint32_t>(cells.size()), 2);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    end -= cells[i].size();
    std::copy(cells[i].begin(), cells[i].end(), file.begin() + static_cast<std::ptrdiff_t>(end));
    put_be(file, header + 8 + 2 * i, static_cast<std::uint32_t>(end - base), 2);
  }
  put_be(file, header + 5, static_cast<std::uint32_t>(end - base), 2);
}

// One object of the schema: its schema row's type, name, table name and text, and its tree's one leaf:
// the page type (a table leaf for a rowid table, an index leaf for an index or a WITHOUT ROWID table) and
// the cells (table_cell or index_cell), in key order.
struct SchemaObject {
  std::string type;
  std::string name;
  std::string tbl_name;
  std::string sql;
  std::uint8_t leaf;
  std::vector<Bytes> cells;
};

// The file header of a database of `pages` pages of `page_size` bytes (65536 is stored as 1).
inline void put_header(Bytes& file, std::uint32_t page_size, std::size_t pages) {
  const char magic[] = "SQLite format 3";
  std::memcpy(file.data(), magic, sizeof magic);
  put_be(file, 16, page_size == 65536 ? 1 : page_size, 2);
  file[18] = 1;  // written and read in rollback-journal mode
  file[19] = 1;
  file[21] = 64;
  file[22] = 32;
  file[23] = 32;
  put_be(file, 24, 1, 4);  // change counter
  put_be(file, 28, static_cast<std::uint32_t>(pages), 4);
  put_be(file, 40, 1, 4);  // schema cookie
  put_be(file, 44, 4, 4);  // schema format
  put_be(file, 56, 1, 4);  // UTF-8
  put_be(file, 92, 1, 4);  // version-valid-for: the page count is current
}

// A database of pages of `page_size` bytes with nothing in it: page 1 alone, its schema tree empty (its
// content area starts at the page's end, 65536 stored as 0).
inline Bytes empty_database(std::uint32_t page_size) {
  Bytes file(page_size, 0);
  put_header(file, page_size, 1);
  file[100] = kTableLeaf;
  put_be(file, 100 + 5, page_size, 2);
  return file;
}

// The database: page 1 the schema, page 2 + i the tree of objects[i].
inline Bytes database(const std::vector<SchemaObject>& objects) {
  const std::size_t pages = 1 + objects.size();
  Bytes file(pages * kPageSize, 0);
  put_header(file, kPageSize, pages);
  std::vector<Bytes> schema_cells;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const SchemaObject& o = objects[i];
    schema_cells.push_back(table_cell(static_cast<std::int64_t>(i + 1),
                                      {o.type, o.name, o.tbl_name, static_cast<std::int64_t>(2 + i), o.sql}));
  }
  put_leaf(file, 1, kTableLeaf, schema_cells);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    put_leaf(file, 2 + i, objects[i].leaf, objects[i].cells);
  }
  return file;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quorl::testing::handmade
