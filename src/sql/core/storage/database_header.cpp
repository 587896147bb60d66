/*
 * Converts the 100 header bytes to and from DatabaseHeaderFields, checks the fields, and works out
 * how many pages a file holds. Decoding judges nothing beyond the length, so
 * validate_database_header has to run before size_held_by_file, which divides by the page size and
 * would divide by zero on a stored 0. Decoding and encoding mirror each other offset by offset, so
 * a change to one needs the same change in the other.
 */
#include "sql/core/storage/database_header.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sql/core/storage/database_storage.hpp"
#include "sql/core/storage/btree_page_layout.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

EngineStatus decode_database_header(std::span<const std::uint8_t> b, DatabaseHeaderFields& h) {
  if (b.size() < kDatabaseHeaderSize) return Err{EngineError::corrupt("database header is shorter than 100 bytes")};
  const std::uint8_t* p = b.data();
  std::copy(p, p + 16, h.magic.begin());
  h.page_size = get_u16(p + 16);
  h.write_version = p[18];
  h.read_version = p[19];
  h.reserved_space = p[20];
  h.max_payload_fraction = p[21];
  h.min_payload_fraction = p[22];
  h.leaf_payload_fraction = p[23];
  h.change_counter = get_u32(p + 24);
  h.database_size = get_u32(p + 28);
  h.freelist_trunk_page = get_u32(p + 32);
  h.freelist_pages = get_u32(p + 36);
  h.schema_cookie = get_u32(p + 40);
  h.schema_format = get_u32(p + 44);
  // The stored word is reinterpreted as signed: -2000 sits in the file as 4294965296 and survives
  // a round trip.
  h.default_page_cache_size = static_cast<std::int32_t>(get_u32(p + 48));
  h.vacuum_mode_largest_root_page = get_u32(p + 52);
  h.text_encoding = get_u32(p + 56);
  h.user_version = get_u32(p + 60);
  h.incremental_vacuum_enabled = get_u32(p + 64);
  h.application_id = get_u32(p + 68);
  std::copy(p + 72, p + 92, h.reserved_for_expansion.begin());
  h.version_valid_for = get_u32(p + 92);
  h.version_number = get_u32(p + 96);
  return Unit{};
}

void encode_database_header(std::span<std::uint8_t> page, const DatabaseHeaderFields& h) {
  MERIDRA_INVARIANT(page.size() >= kDatabaseHeaderSize, "page 1 buffer shorter than the database header");
  std::uint8_t* p = page.data();
  std::copy(h.magic.begin(), h.magic.end(), p);
  put_u16(p + 16, h.page_size);
  p[18] = h.write_version;
  p[19] = h.read_version;
  p[20] = h.reserved_space;
  p[21] = h.max_payload_fraction;
  p[22] = h.min_payload_fraction;
  p[23] = h.leaf_payload_fraction;
  put_u32(p + 24, h.change_counter);
  put_u32(p + 28, h.database_size);
  put_u32(p + 32, h.freelist_trunk_page);
  put_u32(p + 36, h.freelist_pages);
  put_u32(p + 40, h.schema_cookie);
  put_u32(p + 44, h.schema_format);
  put_u32(p + 48, static_cast<std::uint32_t>(h.default_page_cache_size));
  put_u32(p + 52, h.vacuum_mode_largest_root_page);
  put_u32(p + 56, h.text_encoding);
  put_u32(p + 60, h.user_version);
  put_u32(p + 64, h.incremental_vacuum_enabled);
  put_u32(p + 68, h.application_id);
  std::copy(h.reserved_for_expansion.begin(), h.reserved_for_expansion.end(), p + 72);
  put_u32(p + 92, h.version_valid_for);
  put_u32(p + 96, h.version_number);
}

// Goes through a local copy so that two threads copying in opposite directions cannot deadlock on
// the two locks.
void copy_header_fields(DatabaseHeader& to, DatabaseHeader& from) {
  if (&to == &from) return;
  DatabaseHeaderFields fields;
  {
    std::lock_guard<std::mutex> guard(from.lock);
    fields = from;
  }
  std::lock_guard<std::mutex> guard(to.lock);
  static_cast<DatabaseHeaderFields&>(to) = fields;
}

EngineStatus validate_database_header(const DatabaseHeaderFields& h) {
  std::uint32_t ps = h.page_size_bytes();
  // ps & (ps - 1) clears the lowest set bit, so only a power of two gives 0: 4096 & 4095 is 0,
  // 1000 & 999 is 992. No upper bound is tested because a 16-bit field, with 1 read as 65536, goes
  // no higher.
  if (ps < 512 || (ps & (ps - 1)) != 0) {
    return Err{EngineError::corrupt("invalid page size " + std::to_string(ps) + " in database header")};
  }
  // With 512-byte pages, 32 reserved bytes leave 480 and pass; 33 leave 479 and fail.
  if (h.usable_space() < kMinUsableSpace) {
    return Err{EngineError::corrupt("reserved space " + std::to_string(h.reserved_space) +
                                    " leaves a usable page size below 480 in database header")};
  }
  if (h.text_encoding > 1) {
    const char* const names[] = {"UTF-16le", "UTF-16be"};
    // 0 and 1 have passed already, so 2 and 3 index the table at 0 and 1; larger values are
    // printed as numbers.
    const std::string name = h.text_encoding <= 3 ? names[h.text_encoding - 2] : std::to_string(h.text_encoding);
    return Err{EngineError::invalid_argument("unsupported text encoding " + name +
                                             ": only UTF-8 databases are read and written")};
  }
  if (h.schema_format > kSchemaFormat) {
    return Err{
        EngineError::invalid_argument("unsupported file format: schema format " + std::to_string(h.schema_format))};
  }
  return Unit{};
}

EngineResult<std::uint32_t> size_held_by_file(const DatabaseHeaderFields& h, std::uint64_t file_size) {
  // Whole pages only: 10000 bytes at 4096 a page give 2, and the last 1808 bytes do not count.
  const std::uint64_t pages = file_size / h.page_size_bytes();
  if (h.database_size == 0 || h.version_valid_for != h.change_counter) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, UINT32_MAX));
  }
  // A count below the file's pages is the file's: a file may keep pages past its database's end.
  if (h.database_size > pages) {
    return Err{EngineError::corrupt("the database header counts " + std::to_string(h.database_size) +
                                    " pages but the file holds " + std::to_string(pages))};
  }
  return h.database_size;
}

EngineResult<std::shared_ptr<DatabaseHeader>> begin_read_database_header(DatabaseStorage& storage) {
  auto header = std::make_shared<DatabaseHeader>();
  // Page 1 starts at byte 0 whatever the page size, so the smallest length read_page_raw accepts
  // will do before the real size is known.
  std::vector<std::uint8_t> buf(512, 0);
  MERIDRA_TRY(std::size_t n, storage.read_page_raw(1, buf));
  // Passes on just the `n` bytes read, so a file under 100 bytes fails in the decoder instead of
  // yielding fields from the buffer's zeros.
  MERIDRA_CHECK(decode_database_header(std::span<const std::uint8_t>(buf.data(), n), *header));
  return header;
}

}  // namespace quorl::core
