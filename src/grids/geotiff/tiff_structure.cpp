/*
 * Reads the TIFF container in steps: the header gives the byte order and the first directory's
 * offset, a directory gives its raw entries, and the tag readers interpret single entries. The
 * byte order found in the header has to be passed to each later read. Values of up to four bytes
 * sit inside the entry itself, and longer ones lie elsewhere in the file at an offset stored in
 * their place. Ranges are tested against the file's size before memory is reserved for them.
 */
#include "grids/geotiff/tiff_structure.hpp"

#include <string>

#include "common/utf8.hpp"
#include "grids/byte_order.hpp"
#include "grids/geotiff/tiff_error.hpp"

namespace meridra::grids {

namespace {

using common::Err;

// The error of an entry whose values lie (partly) outside the file.
engine::OpError beyond_file(const TiffEntry& e, std::uint64_t offset, std::uint64_t n) {
  return tiff_invalid("the " + std::to_string(n) + " bytes of the values of its tag " + std::to_string(e.tag) +
                 " at byte " + std::to_string(offset) + " run past the end of the file");
}

// The n bytes of the entry's values at `offset`: a view of the file's bytes in memory, or of `buffer` read
// from the file.
engine::OpResult<Bytes> values_at(const GridInput& file, const TiffEntry& e, std::uint64_t offset, std::uint64_t n,
                                  std::vector<std::uint8_t>& buffer) {
  // Tested apart from the read so that a range outside the file and a failed read give different
  // errors. The returned view may point into buffer, which the caller must keep alive while using
  // it.
  if (!file.holds(offset, n)) return Err{beyond_file(e, offset, n)};
  const std::optional<Bytes> bytes = file.view(offset, n, buffer);
  if (!bytes) {
    return Err{tiff_invalid("the values of its tag " + std::to_string(e.tag) + " at byte " + std::to_string(offset) +
                       " could not be read")};
  }
  return *bytes;
}

// Meaningful only when the values take more than four bytes; otherwise these bytes are the values
// themselves.
std::uint32_t value_offset(const TiffEntry& e, bool big) { return load_u32(e.value_bytes.data(), big); }

}  // namespace

std::uint32_t tiff_type_size(std::uint16_t t) noexcept {
  switch (t) {
    case kTiffByte: case kTiffAscii: return 1;
    case kTiffShort: return 2;
    case kTiffLong: case kTiffFloat: return 4;
    case kTiffRational: case kTiffDouble: return 8;
    // Zero also keeps unknown types from looking like tiny inline values: callers must test for it
    // before multiplying by the count.
    default: return 0;
  }
}

engine::OpResult<TiffHeader> read_tiff_header(const GridInput& file) {
  std::uint8_t b[8];
  if (file.size() < 8) {
    return Err{tiff_invalid("it has " + std::to_string(file.size()) + " bytes, fewer than a TIFF header")};
  }
  if (!file.read(0, b)) return Err{tiff_invalid("its header could not be read")};
  TiffHeader h;
  // The number 42 follows the byte-order letters in that same order, so it reads 2A 00 after II
  // and 00 2A after MM. A mixed pair is refused.
  if (b[0] == 'I' && b[1] == 'I' && b[2] == 0x2A && b[3] == 0x00) {
    h.big_endian = false;
  } else if (b[0] == 'M' && b[1] == 'M' && b[2] == 0x00 && b[3] == 0x2A) {
    h.big_endian = true;
  } else if ((b[0] == 'I' && b[1] == 'I' && b[2] == 0x2B) || (b[0] == 'M' && b[1] == 'M' && b[3] == 0x2B)) {
    return Err{tiff_invalid("it is a BigTIFF file, which is not read")};
  } else {
    return Err{tiff_invalid("it does not begin with a TIFF signature (II*, MM*)")};
  }
  // The offset is not checked here; read_tiff_ifd tests it against the file.
  h.first_ifd = load_u32(b + 4, h.big_endian);
  return h;
}

engine::OpResult<TiffIfd> read_tiff_ifd(const GridInput& file, std::uint32_t offset, bool big) {
  const std::string where = "its image directory at byte " + std::to_string(offset);
  std::uint8_t count[2];
  if (!file.holds(offset, 2)) return Err{tiff_invalid(where + " lies beyond the end of the file")};
  if (!file.read(offset, count)) return Err{tiff_invalid(where + " could not be read")};
  const std::uint16_t n = load_u16(count, big);
  // Computed in 64 bits so that an offset near 4 GiB cannot wrap round to the start of the file.
  // It also limits the allocation below to bytes that exist.
  if (!file.holds(std::uint64_t{offset} + 2, 12ull * n)) {
    return Err{tiff_invalid(where + " declares " + std::to_string(n) + " entries, which run past the end of the file")};
  }
  // The entries and the offset of the next directory, which a file may leave out after its last one.
  const std::uint64_t next_at = std::uint64_t{offset} + 2 + 12ull * n;
  // For a directory at byte 8 with 3 entries, the entries fill bytes 10 to 45 and the next offset
  // would be at 46. Missing it is no error.
  const bool has_next = file.holds(next_at, 4);
  std::vector<std::uint8_t> bytes(12ull * n + (has_next ? 4 : 0));
  if (!file.read(std::uint64_t{offset} + 2, bytes)) return Err{tiff_invalid(where + " could not be read")};
  TiffIfd ifd;
  ifd.entries.reserve(n);
  const std::uint8_t* p = bytes.data();
  for (std::uint16_t i = 0; i < n; ++i, p += 12) {
    TiffEntry e;
    e.tag = load_u16(p, big);
    e.field_type = load_u16(p + 2, big);
    e.count = load_u32(p + 4, big);
    // Kept unswapped, because the right interpretation depends on the type: a SHORT uses the first
    // two bytes in either byte order, a LONG all four.
    for (int k = 0; k < 4; ++k) e.value_bytes[k] = p[8 + k];
    ifd.entries.push_back(e);
  }
  // The loop has left p just behind the last entry, where the next offset was read along. Zero
  // means that the chain ends.
  ifd.next_ifd_offset = has_next ? load_u32(p, big) : 0;
  return ifd;
}

// Duplicates are ignored after the first match. The pointer refers into the vector and is valid
// only while that is unchanged.
const TiffEntry* find_tiff_entry(const std::vector<TiffEntry>& entries, std::uint16_t tag) {
  for (const TiffEntry& e : entries) {
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

engine::OpResult<std::uint32_t> read_tag_u32(const GridInput& file, const TiffEntry& e, bool big) {
  const std::uint32_t size = tiff_type_size(e.field_type);
  if (size == 0) return Err{tiff_invalid()};
  // With several values only the first is returned: three SHORTs take 6 bytes, so the entry holds
  // an offset and just 2 bytes are read there. Beyond four bytes, only SHORT and LONG are
  // accepted.
  if (std::uint64_t{e.count} * size > 4) {
    if (e.field_type != kTiffShort && e.field_type != kTiffLong) return Err{tiff_invalid()};
    std::vector<std::uint8_t> buffer;
    MERIDRA_TRY(Bytes v, values_at(file, e, value_offset(e, big), size, buffer));
    return size == 2 ? std::uint32_t{load_u16(v.data(), big)} : load_u32(v.data(), big);
  }
  switch (e.field_type) {
    case kTiffByte: return std::uint32_t{e.value_bytes[0]};
    case kTiffShort: return std::uint32_t{load_u16(e.value_bytes.data(), big)};
    case kTiffLong:
    // A FLOAT comes back as its raw bit pattern, not converted to an integer.
    case kTiffFloat: return load_u32(e.value_bytes.data(), big);
    default: return Err{tiff_invalid()};
  }
}

engine::OpResult<std::uint16_t> read_tag_u16(const GridInput& file, const TiffEntry& e, bool big) {
  MERIDRA_TRY(std::uint32_t v, read_tag_u32(file, e, big));
  // Keeps the low 16 bits without a range error, so a LONG of 65537 gives 1.
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

engine::OpResult<std::vector<double>> read_tag_f64_array(const GridInput& file, const TiffEntry& e, bool big) {
  const std::uint32_t size = tiff_type_size(e.field_type);
  if (size == 0) return Err{tiff_invalid()};
  const std::uint64_t total = std::uint64_t{e.count} * size;
  // Accepts only values stored outside the entry: one DOUBLE (8 bytes) passes, while a single
  // FLOAT (4 bytes) or an empty array is refused.
  if (total < 5) return Err{tiff_invalid()};
  std::vector<std::uint8_t> buffer;
  MERIDRA_TRY(Bytes values, values_at(file, e, value_offset(e, big), total, buffer));
  std::vector<double> out;
  // The count is bounded by now, as values_at has found all its bytes in the file.
  out.reserve(e.count);
  const std::uint8_t* p = values.data();
  for (std::uint32_t i = 0; i < e.count; ++i, p += size) {
    switch (e.field_type) {
      case kTiffRational: {
        const std::uint32_t num = load_u32(p, big), den = load_u32(p + 4, big);
        // One zero denominator fails the whole array rather than yielding an infinity or NaN.
        if (den == 0) return Err{tiff_invalid()};
        out.push_back(static_cast<double>(num) / static_cast<double>(den));
        break;
      }
      case kTiffFloat: out.push_back(static_cast<double>(load_f32(p, big))); break;
      case kTiffDouble: out.push_back(load_f64(p, big)); break;
      default: return Err{tiff_invalid()};
    }
  }
  return out;
}

engine::OpResult<std::vector<std::uint32_t>> read_tag_u32_array(const GridInput& file, const TiffEntry& e, bool big) {
  if (e.field_type != kTiffShort && e.field_type != kTiffLong) return Err{tiff_invalid()};
  const std::uint32_t size = tiff_type_size(e.field_type);
  const std::uint64_t total = std::uint64_t{e.count} * size;
  const std::uint8_t* p = e.value_bytes.data();
  // Declared outside the branch because p may point into it during the loop. Two SHORTs or one
  // LONG fit in the entry and need no file read.
  std::vector<std::uint8_t> buffer;
  if (total > 4) {
    MERIDRA_TRY(Bytes values, values_at(file, e, value_offset(e, big), total, buffer));
    p = values.data();
  }
  std::vector<std::uint32_t> out;
  out.reserve(e.count);
  for (std::uint32_t i = 0; i < e.count; ++i, p += size) {
    out.push_back(size == 2 ? std::uint32_t{load_u16(p, big)} : load_u32(p, big));
  }
  return out;
}

// Does not look at the field type, so a caller that needs ASCII must check it first. Each byte is
// taken as a Latin-1 character and written as UTF-8: 0xB0 becomes the two bytes C2 B0.
engine::OpResult<std::string> read_tag_ascii(const GridInput& file, const TiffEntry& e, bool big) {
  const std::uint8_t* p = e.value_bytes.data();
  std::vector<std::uint8_t> buffer;
  if (e.count > 4) {
    MERIDRA_TRY(Bytes values, values_at(file, e, value_offset(e, big), e.count, buffer));
    p = values.data();
  }
  std::string out;
  for (std::uint32_t i = 0; i < e.count && p[i] != 0; ++i) common::append_utf8(out, p[i]);  // Latin-1
  return out;
}

}  // namespace meridra::grids
