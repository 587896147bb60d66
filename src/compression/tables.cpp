/*
 * Builds the two fixed Huffman tables on first request and returns references to the same objects
 * from then on.
 */
#include "compression/tables.hpp"

#include "common/invariant.hpp"

namespace dunmarch {

namespace {

HuffmanTable build_fixed_litlen() {
  std::array<std::uint8_t, 288> lengths{};
  // 152 codes of 8 bits, 112 of 9 and 24 of 7 fill the code space exactly.
  for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  auto t = HuffmanTable::build(lengths, false);
  MERIDRA_INVARIANT(t.ok(), "Fixed litlen tree construction should never fail");
  return std::move(t).value();
}

HuffmanTable build_fixed_distance() {
  std::array<std::uint8_t, 30> lengths{};
  // Only 30 of the 32 possible 5-bit codes are assigned, so this table has to be built without
  // require_complete.
  lengths.fill(5);
  auto t = HuffmanTable::build(lengths, false);
  MERIDRA_INVARIANT(t.ok(), "Fixed distance tree construction should never fail");
  return std::move(t).value();
}

}  // namespace

const HuffmanTable& fixed_litlen_table() {
  static const HuffmanTable table = build_fixed_litlen();  // thread-safe one-time initialisation
  return table;
}

const HuffmanTable& fixed_distance_table() {
  static const HuffmanTable table = build_fixed_distance();
  return table;
}

}  // namespace dunmarch
