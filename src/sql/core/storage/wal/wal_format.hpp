// The write-ahead log file format: a 32-byte header, then frames of a 24-byte header and one page,
// all integers big-endian, chained by a running checksum whose word order the magic selects.
// A frame whose database-size field is non-zero is a commit frame: it ends a transaction.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace quorl::core {

inline constexpr std::uint32_t kWalMagicLittleEndian = 0x377f0682;
inline constexpr std::uint32_t kWalMagicBigEndian = 0x377f0683;
inline constexpr std::uint32_t kWalFormatVersion = 3007000;
inline constexpr std::size_t kWalHeaderSize = 32;
inline constexpr std::size_t kWalFrameHeaderSize = 24;
// The header is always written as a 512-byte block.
inline constexpr std::size_t kWalHeaderBlock = 512;

using WalChecksum = std::pair<std::uint32_t, std::uint32_t>;

struct WalHeader {
  std::uint32_t magic = kWalMagicLittleEndian;
  std::uint32_t file_format = kWalFormatVersion;
  std::uint32_t page_size = 0;
  std::uint32_t checkpoint_seq = 0;
  std::uint32_t salt_1 = 0;
  std::uint32_t salt_2 = 0;
  std::uint32_t checksum_1 = 0;
  std::uint32_t checksum_2 = 0;

  bool big_endian_checksum() const { return (magic & 1) != 0; }
};

struct WalFrameHeader {
  std::uint32_t page_number = 0;
  std::uint32_t db_size = 0;  // non-zero on a commit frame
  std::uint32_t salt_1 = 0;
  std::uint32_t salt_2 = 0;
  std::uint32_t checksum_1 = 0;
  std::uint32_t checksum_2 = 0;
};

// Continues `seed` over `data` (a multiple of 8 bytes), words little- or big-endian.
WalChecksum wal_checksum(std::span<const std::uint8_t> data, bool big_endian, WalChecksum seed);

std::array<std::uint8_t, kWalHeaderSize> encode_wal_header(const WalHeader& h);
WalHeader decode_wal_header(std::span<const std::uint8_t> bytes);  // needs 32 bytes
// Fills the header checksum over bytes 0..23.
void seal_wal_header(WalHeader& h);
WalFrameHeader decode_wal_frame_header(std::span<const std::uint8_t> bytes);  // needs 24 bytes

// Offsets of frame n (1-based) and of its page data.
inline std::uint64_t wal_frame_offset(std::uint64_t frame, std::uint32_t page_size) {
  return kWalHeaderSize + (frame - 1) * (std::uint64_t{page_size} + kWalFrameHeaderSize);
}

}  // namespace quorl::core
