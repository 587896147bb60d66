// The classic TIFF container: header with its byte order, the chain of image file directories, 12-byte
// entries and the rules for reading an entry's value. Knows nothing of GeoTIFF tags or grids. Every
// failure is kind FileNotFoundOrInvalid; nothing is read beyond the end of the file. A file read by offset
// is read where its directories and the values of the tags asked for lie, and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/op_error.hpp"
#include "grids/grid_input.hpp"

namespace meridra::grids {

using Bytes = std::span<const std::uint8_t>;

struct TiffHeader {
  bool big_endian = false;
  std::uint32_t first_ifd = 0;
};

struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t field_type = 0;
  std::uint32_t count = 0;
  std::array<std::uint8_t, 4> value_bytes{};  // raw, in file order
};

struct TiffIfd {
  std::vector<TiffEntry> entries;
  std::uint32_t next_ifd_offset = 0;
};

enum TiffFieldType : std::uint16_t {
  kTiffByte = 1, kTiffAscii = 2, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5, kTiffFloat = 11, kTiffDouble = 12,
};

engine::OpResult<TiffHeader> read_tiff_header(const GridInput& file);
engine::OpResult<TiffIfd> read_tiff_ifd(const GridInput& file, std::uint32_t offset, bool big_endian);

// The first entry with the tag, or none.
const TiffEntry* find_tiff_entry(const std::vector<TiffEntry>& entries, std::uint16_t tag);

engine::OpResult<std::uint32_t> read_tag_u32(const GridInput& file, const TiffEntry& e, bool big_endian);
engine::OpResult<std::uint16_t> read_tag_u16(const GridInput& file, const TiffEntry& e, bool big_endian);
engine::OpResult<std::vector<double>> read_tag_f64_array(const GridInput& file, const TiffEntry& e, bool big_endian);
engine::OpResult<std::vector<std::uint32_t>> read_tag_u32_array(const GridInput& file, const TiffEntry& e,
                                                                bool big_endian);
// The entry's bytes as Latin-1 text, ending at the first NUL or after `count` bytes.
engine::OpResult<std::string> read_tag_ascii(const GridInput& file, const TiffEntry& e, bool big_endian);

// Size in bytes of a supported field type, 0 for an unsupported one.
std::uint32_t tiff_type_size(std::uint16_t field_type) noexcept;

}  // namespace meridra::grids
