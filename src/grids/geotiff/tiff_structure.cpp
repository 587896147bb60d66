#include "grids/geotiff/tiff_structure.hpp"

#include <string>

#include "common/utf8.hpp"
#include "grids/byte_order.hpp"

namespace meridra::grids {

namespace {

using common::Err;
engine::OpError invalid() { return engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid); }
engine::OpError invalid(std::string why) {
  return engine::OpError(engine::OpErrorKind::FileNotFoundOrInvalid, std::move(why));
}

// The error of an entry whose values lie (partly) outside the file.
engine::OpError beyond_file(const TiffEntry& e, std::uint64_t offset, std::uint64_t n) {
  return invalid("the " + std::to_string(n) + " bytes of the values of its tag " + std::to_string(e.tag) +
                 " at byte " + std::to_string(offset) + " run past the end of the file");
}

// True when [offset, offset + n) lies inside the file (no overflow: computed in 64 bits).
bool inside(Bytes file, std::uint64_t offset, std::uint64_t n) { return offset + n <= file.size(); }

std::uint32_t value_offset(const TiffEntry& e, bool big) { return load_u32(e.value_bytes.data(), big); }

}  // namespace

std::uint32_t tiff_type_size(std::uint16_t t) noexcept {
  switch (t) {
    case kTiffByte: case kTiffAscii: return 1;
    case kTiffShort: return 2;
    case kTiffLong: case kTiffFloat: return 4;
    case kTiffRational: case kTiffDouble: return 8;
    default: return 0;
  }
}

engine::OpResult<TiffHeader> read_tiff_header(Bytes file) {
  if (file.size() < 8) {
    return Err{invalid("it has " + std::to_string(file.size()) + " bytes, fewer than a TIFF header")};
  }
  TiffHeader h;
  if (file[0] == 'I' && file[1] == 'I' && file[2] == 0x2A && file[3] == 0x00) {
    h.big_endian = false;
  } else if (file[0] == 'M' && file[1] == 'M' && file[2] == 0x00 && file[3] == 0x2A) {
    h.big_endian = true;
  } else if ((file[0] == 'I' && file[1] == 'I' && file[2] == 0x2B) ||
             (file[0] == 'M' && file[1] == 'M' && file[3] == 0x2B)) {
    return Err{invalid("it is a BigTIFF file, which is not read")};
  } else {
    return Err{invalid("it does not begin with a TIFF signature (II*, MM*)")};
  }
  h.first_ifd = load_u32(file.data() + 4, h.big_endian);
  return h;
}

engine::OpResult<TiffIfd> read_tiff_ifd(Bytes file, std::uint32_t offset, bool big) {
  if (!inside(file, offset, 2)) {
    return Err{invalid("its image directory at byte " + std::to_string(offset) + " lies beyond the end of the file")};
  }
  const std::uint16_t n = load_u16(file.data() + offset, big);
  if (!inside(file, std::uint64_t{offset} + 2, 12ull * n)) {
    return Err{invalid("its image directory at byte " + std::to_string(offset) + " declares " + std::to_string(n) +
                       " entries, which run past the end of the file")};
  }
  TiffIfd ifd;
  ifd.entries.reserve(n);
  const std::uint8_t* p = file.data() + offset + 2;
  for (std::uint16_t i = 0; i < n; ++i, p += 12) {
    TiffEntry e;
    e.tag = load_u16(p, big);
    e.field_type = load_u16(p + 2, big);
    e.count = load_u32(p + 4, big);
    for (int k = 0; k < 4; ++k) e.value_bytes[k] = p[8 + k];
    ifd.entries.push_back(e);
  }
  const std::uint64_t next_at = std::uint64_t{offset} + 2 + 12ull * n;
  ifd.next_ifd_offset = inside(file, next_at, 4) ? load_u32(file.data() + next_at, big) : 0;
  return ifd;
}

const TiffEntry* find_tiff_entry(const std::vector<TiffEntry>& entries, std::uint16_t tag) {
  for (const TiffEntry& e : entries) {
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

engine::OpResult<std::uint32_t> read_tag_u32(Bytes file, const TiffEntry& e, bool big) {
  const std::uint32_t size = tiff_type_size(e.field_type);
  if (size == 0) return Err{invalid()};
  if (std::uint64_t{e.count} * size > 4) {
    const std::uint32_t off = value_offset(e, big);
    if (e.field_type == kTiffShort) {
      if (!inside(file, off, 2)) return Err{beyond_file(e, off, 2)};
      return std::uint32_t{load_u16(file.data() + off, big)};
    }
    if (e.field_type == kTiffLong) {
      if (!inside(file, off, 4)) return Err{beyond_file(e, off, 4)};
      return load_u32(file.data() + off, big);
    }
    return Err{invalid()};
  }
  switch (e.field_type) {
    case kTiffByte: return std::uint32_t{e.value_bytes[0]};
    case kTiffShort: return std::uint32_t{load_u16(e.value_bytes.data(), big)};
    case kTiffLong:
    case kTiffFloat: return load_u32(e.value_bytes.data(), big);
    default: return Err{invalid()};
  }
}

engine::OpResult<std::uint16_t> read_tag_u16(Bytes file, const TiffEntry& e, bool big) {
  MERIDRA_TRY(std::uint32_t v, read_tag_u32(file, e, big));
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

engine::OpResult<std::vector<double>> read_tag_f64_array(Bytes file, const TiffEntry& e, bool big) {
  const std::uint32_t size = tiff_type_size(e.field_type);
  if (size == 0) return Err{invalid()};
  const std::uint64_t total = std::uint64_t{e.count} * size;
  const std::uint32_t off = value_offset(e, big);
  if (total < 5) return Err{invalid()};
  if (!inside(file, off, total)) return Err{beyond_file(e, off, total)};
  std::vector<double> out;
  out.reserve(e.count);
  const std::uint8_t* p = file.data() + off;
  for (std::uint32_t i = 0; i < e.count; ++i, p += size) {
    switch (e.field_type) {
      case kTiffRational: {
        const std::uint32_t num = load_u32(p, big), den = load_u32(p + 4, big);
        if (den == 0) return Err{invalid()};
        out.push_back(static_cast<double>(num) / static_cast<double>(den));
        break;
      }
      case kTiffFloat: out.push_back(static_cast<double>(load_f32(p, big))); break;
      case kTiffDouble: out.push_back(load_f64(p, big)); break;
      default: return Err{invalid()};
    }
  }
  return out;
}

engine::OpResult<std::vector<std::uint32_t>> read_tag_u32_array(Bytes file, const TiffEntry& e, bool big) {
  if (e.field_type != kTiffShort && e.field_type != kTiffLong) return Err{invalid()};
  const std::uint32_t size = tiff_type_size(e.field_type);
  const std::uint64_t total = std::uint64_t{e.count} * size;
  const std::uint8_t* p = e.value_bytes.data();
  if (total > 4) {
    const std::uint32_t off = value_offset(e, big);
    if (!inside(file, off, total)) return Err{beyond_file(e, off, total)};
    p = file.data() + off;
  }
  std::vector<std::uint32_t> out;
  out.reserve(e.count);
  for (std::uint32_t i = 0; i < e.count; ++i, p += size) {
    out.push_back(size == 2 ? std::uint32_t{load_u16(p, big)} : load_u32(p, big));
  }
  return out;
}

engine::OpResult<std::string> read_tag_ascii(Bytes file, const TiffEntry& e, bool big) {
  const std::uint8_t* p = e.value_bytes.data();
  if (e.count > 4) {
    const std::uint32_t off = value_offset(e, big);
    if (!inside(file, off, e.count)) return Err{beyond_file(e, off, e.count)};
    p = file.data() + off;
  }
  std::string out;
  for (std::uint32_t i = 0; i < e.count && p[i] != 0; ++i) common::append_utf8(out, p[i]);  // Latin-1
  return out;
}

}  // namespace meridra::grids
