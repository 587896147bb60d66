// A WITHOUT ROWID table whose PRIMARY KEY columns are not declared first: the file format keeps its rows
// in one index tree whose records hold the key columns first (in key order), then the other columns in
// declared order. The records are read here straight from the file's bytes, by the format's rules
// (page header, cell pointers, varints, serial types), not through the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "api_fixture.hpp"
#include "sql/core/io/file_io.hpp"

namespace quorl {
namespace {

using testing::connect;
using testing::query_text;

using Bytes = std::vector<std::uint8_t>;

std::uint64_t read_varint(const Bytes& b, std::size_t& at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 9; ++i) {
    const std::uint8_t byte = b.at(at++);
    if (i == 8) return (v << 8) | byte;
    v = (v << 7) | (byte & 0x7f);
    if (!(byte & 0x80)) break;
  }
  return v;
}

// One record as "v1|v2|..": NULL, 8-bit integers and texts are all these tests store.
std::string decode_record(const Bytes& b, std::size_t at) {
  const std::size_t start = at;
  const std::uint64_t header = read_varint(b, at);
  std::vector<std::uint64_t> types;
  while (at < start + header) types.push_back(read_varint(b, at));
  std::string out;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i) out += '|';
    const std::uint64_t t = types[i];
    if (t == 1) {
      out += std::to_string(static_cast<std::int8_t>(b.at(at++)));
    } else if (t >= 13 && t % 2 == 1) {
      const std::size_t n = (t - 13) / 2;
      out.append(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    } else if (t != 0) {
      out += "?";
    }
  }
  return out;
}

// The records of the index leaf page `page` in cell order, ";"-separated.
std::string leaf_records(const Bytes& file, std::uint64_t page) {
  std::size_t page_size = (static_cast<std::size_t>(file.at(16)) << 8) | file.at(17);
  if (page_size == 1) page_size = 65536;
  const std::size_t base = (page - 1) * page_size;
  const std::size_t header = base + (page == 1 ? 100 : 0);
  if (file.at(header) != 0x0a) return "not an index leaf page";
  const std::size_t cells = (static_cast<std::size_t>(file.at(header + 3)) << 8) | file.at(header + 4);
  std::string out;
  for (std::size_t i = 0; i < cells; ++i) {
    const std::size_t p = header + 8 + 2 * i;
    std::size_t at = base + ((static_cast<std::size_t>(file.at(p)) << 8) | file.at(p + 1));
    read_varint(file, at);  // payload size: the records are small enough to lie on the page whole
    out += (i ? ";" : "") + decode_record(file, at);
  }
  return out;
}

struct FileDb {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quorl_without_rowid_" + std::to_string(::getpid()) + "_" +
                               std::to_string(std::random_device{}()));
  std::string path = (dir / "w.db").string();
  FileDb() { std::filesystem::create_directories(dir); }
  ~FileDb() { std::filesystem::remove_all(dir); }
  std::shared_ptr<Connection> open() const {
    return connect(Database::open_file(std::make_shared<core::FileIo>(), path));
  }
  Bytes bytes() const {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST(WithoutRowidLayout, RecordsHoldTheKeyColumnsFirstWhereverTheyAreDeclared) {
  FileDb db;
  std::uint64_t root = 0;
  {
    auto c = db.open();
    for (const char* sql : {"CREATE TABLE w(a TEXT, b INTEGER, c TEXT, PRIMARY KEY(c DESC, a)) WITHOUT ROWID",
                            "INSERT INTO w VALUES ('x', 7, 'k'), ('y', 8, 'm'), ('z', 9, 'k')"}) {
      ASSERT_EQ(query_text(*c, sql), "") << sql;
    }
    root = std::stoull(query_text(*c, "SELECT rootpage FROM sqlite_schema WHERE name = 'w'"));
    ASSERT_EQ(query_text(*c, "PRAGMA wal_checkpoint").rfind("error", 0), std::string::npos);
  }
  // Key (c DESC, a): m before k, and x before z under k; each record c, a, then b.
  EXPECT_EQ(leaf_records(db.bytes(), root), "m|y|8;k|x|7;k|z|9");

  // Read back, changed through the key, and read from the bytes again.
  auto c = db.open();
  EXPECT_EQ(query_text(*c, "SELECT * FROM w"), "y|8|m\nx|7|k\nz|9|k");
  EXPECT_EQ(query_text(*c, "SELECT b FROM w WHERE c = 'k' AND a = 'z'"), "9");
  for (const char* sql : {"UPDATE w SET c = 'a' WHERE b = 8", "UPDATE w SET b = 5 WHERE a = 'x'",
                          "DELETE FROM w WHERE a = 'z'"}) {
    ASSERT_EQ(query_text(*c, sql), "") << sql;
  }
  EXPECT_EQ(query_text(*c, "PRAGMA integrity_check"), "ok");
  ASSERT_EQ(query_text(*c, "PRAGMA wal_checkpoint").rfind("error", 0), std::string::npos);
  EXPECT_EQ(leaf_records(db.bytes(), root), "k|x|5;a|y|8");
}

}  // namespace
}  // namespace quorl
