/*
 * Turns log headers and frame headers between structs and their big-endian bytes, and computes the
 * running checksum that ties them together. The checksum takes its seed from the caller, so a
 * result passed back in continues the chain over the next bytes. Sealing a header encodes it first
 * and then sums those bytes, so the sum matches what is written. Decoding checks neither length,
 * magic nor checksum; callers do.
 */
#include "sql/core/storage/wal/wal_format.hpp"

#include "common/invariant.hpp"
#include "sql/core/storage/btree_page_layout.hpp"

namespace quorl::core {

WalChecksum wal_checksum(std::span<const std::uint8_t> data, bool big_endian, WalChecksum seed) {
  MERIDRA_INVARIANT(data.size() % 8 == 0, "buffer must be a multiple of 8");
  auto [s0, s1] = seed;
  for (std::size_t i = 0; i < data.size(); i += 8) {
    const std::uint8_t* p = data.data() + i;
    std::uint32_t x0, x1;
    if (big_endian) {
      x0 = get_u32(p);
      x1 = get_u32(p + 4);
    } else {
      x0 = static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
      x1 = static_cast<std::uint32_t>(p[4]) | p[5] << 8 | p[6] << 16 | static_cast<std::uint32_t>(p[7]) << 24;
    }
    // Order matters: s1 takes in the s0 just updated. From seed {0, 0}, words 1, 2 give {1, 3},
    // then 3, 4 give {7, 14}; sums wrap modulo 2^32.
    s0 += x0 + s1;
    s1 += x1 + s0;
  }
  return {s0, s1};
}

std::array<std::uint8_t, kWalHeaderSize> encode_wal_header(const WalHeader& h) {
  std::array<std::uint8_t, kWalHeaderSize> b{};
  const std::uint32_t f[8] = {h.magic, h.file_format, h.page_size, h.checkpoint_seq,
                              h.salt_1, h.salt_2, h.checksum_1, h.checksum_2};
  for (int i = 0; i < 8; ++i) put_u32(b.data() + 4 * i, f[i]);
  return b;
}

WalHeader decode_wal_header(std::span<const std::uint8_t> b) {
  WalHeader h;
  h.magic = get_u32(b.data());
  h.file_format = get_u32(b.data() + 4);
  h.page_size = get_u32(b.data() + 8);
  h.checkpoint_seq = get_u32(b.data() + 12);
  h.salt_1 = get_u32(b.data() + 16);
  h.salt_2 = get_u32(b.data() + 20);
  h.checksum_1 = get_u32(b.data() + 24);
  h.checksum_2 = get_u32(b.data() + 28);
  return h;
}

void seal_wal_header(WalHeader& h) {
  auto bytes = encode_wal_header(h);
  // Stops before the checksum fields at bytes 24 to 31, so their stale values don't affect the
  // result.
  auto [c1, c2] = wal_checksum(std::span<const std::uint8_t>(bytes.data(), 24), h.big_endian_checksum(), {0, 0});
  h.checksum_1 = c1;
  h.checksum_2 = c2;
}

WalFrameHeader decode_wal_frame_header(std::span<const std::uint8_t> b) {
  return WalFrameHeader{get_u32(b.data()),      get_u32(b.data() + 4),  get_u32(b.data() + 8),
                        get_u32(b.data() + 12), get_u32(b.data() + 16), get_u32(b.data() + 20)};
}

}  // namespace quorl::core
