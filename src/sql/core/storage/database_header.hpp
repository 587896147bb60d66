// The 100-byte database header at the start of page 1, in memory. An opened database keeps the header
// of its last commit, and each connection's pager a copy of its own; the pager changes the size and
// free-list fields in its copy and writes the whole header into page 1 with Pager::write_database_header.
// Thread-safety: the committed header of a database is shared by its connections on any threads: its
// fields are read and written under `lock` (the log publishes it with each commit). A pager's own copy
// belongs to the pager's thread, which takes the lock too, as copy_header_fields does.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "sql/core/error.hpp"

namespace quorl::core {

class DatabaseStorage;

struct DatabaseHeaderFields {
  std::array<std::uint8_t, 16> magic{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};
  std::uint16_t page_size = 4096;  // raw: 1 stands for 65536
  std::uint8_t write_version = 2;
  std::uint8_t read_version = 2;
  std::uint8_t reserved_space = 0;
  std::uint8_t max_payload_fraction = 64;
  std::uint8_t min_payload_fraction = 32;
  std::uint8_t leaf_payload_fraction = 32;
  std::uint32_t change_counter = 1;
  std::uint32_t database_size = 1;
  std::uint32_t freelist_trunk_page = 0;
  std::uint32_t freelist_pages = 0;
  std::uint32_t schema_cookie = 0;
  std::uint32_t schema_format = 4;
  std::int32_t default_page_cache_size = -2000;  // as stored: 0 means no suggestion
  std::uint32_t vacuum_mode_largest_root_page = 0;
  std::uint32_t text_encoding = 1;
  std::uint32_t user_version = 0;
  std::uint32_t incremental_vacuum_enabled = 0;
  std::uint32_t application_id = 0;
  std::array<std::uint8_t, 20> reserved_for_expansion{};
  // The change counter as of the header's last write: a reader trusts `database_size` only while the two
  // are equal, so every write of the header sets it (Pager::write_database_header).
  std::uint32_t version_valid_for = 1;
  std::uint32_t version_number = 3047000;

  // The page size with the 1 = 65536 rule applied.
  std::uint32_t page_size_bytes() const { return page_size == 1 ? 65536u : page_size; }
  // Page size minus the reserved bytes at the end of every page.
  std::size_t usable_space() const { return page_size_bytes() - reserved_space; }
};

struct DatabaseHeader : DatabaseHeaderFields {
  std::mutex lock;
};

inline constexpr std::size_t kDatabaseHeaderSize = 100;
// The schema format this engine writes (DESC index order, the serial types of 0 and 1), and the newest
// the file format knows.
inline constexpr std::uint32_t kSchemaFormat = 4;
// The file format write and read versions (bytes 18 and 19) of a database in write-ahead-log mode, the
// only mode this engine writes in; rollback-journal mode has 1.
inline constexpr std::uint8_t kLogModeFileVersion = 2;
// The smallest usable size the cell format allows (the local-payload limits underflow below it).
inline constexpr std::size_t kMinUsableSpace = 480;

// Copies every field of `from` into `to`, each under its lock (never both at once).
void copy_header_fields(DatabaseHeader& to, DatabaseHeader& from);
// Fills every field from the first 100 bytes as stored, so that writing the header back keeps every field
// no change asked for. Corrupt "database header is shorter than 100 bytes" for a shorter slice. Nothing
// else is checked.
EngineStatus decode_database_header(std::span<const std::uint8_t> bytes, DatabaseHeaderFields& header);
// Writes the 100 header bytes at positions 0..99 of `page` (never beyond).
void encode_database_header(std::span<std::uint8_t> page, const DatabaseHeaderFields& header);
// The checks an opened header must pass before any page is read: the page size (a power of two from
// 512 to 65536), a usable size of at least 480 bytes, the UTF-8 text encoding (1, or 0 in a file that
// has not set one yet: a UTF-16 database is refused, since its text would be read and written as UTF-8)
// and a schema format of at most 4 ("unsupported file format").
EngineStatus validate_database_header(const DatabaseHeaderFields& header);
// The size in pages of the database that a file of `file_size` bytes holds alone (no log adds to it):
// the header's count where the writer that last changed the file kept it current (not 0, and the
// version-valid-for number equal to the change counter), else the file's whole pages. A count kept current
// that claims more pages than the file holds is Corrupt: the file lost pages, or the count a byte, and the
// two cannot be told apart (pages given out past the file's end could be ones a b-tree still names).
EngineResult<std::uint32_t> size_held_by_file(const DatabaseHeaderFields& header, std::uint64_t file_size);
// Reads and decodes page 1's header from the storage; a short file gives Corrupt.
EngineResult<std::shared_ptr<DatabaseHeader>> begin_read_database_header(DatabaseStorage& storage);

}  // namespace quorl::core
