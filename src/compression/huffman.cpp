/*
 * Turns a list of code lengths into lookup tables and decodes one symbol at a time from a bit
 * reader. build counts the lengths, derives the first canonical code of each, then fills a primary
 * table indexed by the next stream bits and secondary tables for the codes that do not fit it.
 * decode normally needs one or two lookups. When the entry is empty or needs more bits than the
 * reader holds, it hands over to decode_canonical, which walks the same code from the count,
 * first-code and sorted-symbol arrays, so both sets of data must describe one code.
 */
#include "compression/huffman.hpp"

#include <string>

namespace dunmarch {

namespace {

// Marks a primary entry that points to a secondary table: the start index sits in bits 8 to 23 and
// the index width in the low byte. Symbol entries are symbol << 8 | length, and a 16-bit symbol
// leaves this bit clear.
constexpr std::uint32_t kLinkBit = 0x80000000u;

// Code 110 of length 3 becomes 011: the first bit of the code ends up lowest, where the table
// index expects it.
std::uint32_t reverse_bits(std::uint32_t code, unsigned len) {
  std::uint32_t r = 0;
  for (unsigned i = 0; i < len; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

}  // namespace

DResult<HuffmanTable> HuffmanTable::build(std::span<const std::uint8_t> lengths, bool require_complete) {
  using meridra::common::Err;
  if (lengths.empty()) return Err{DecompressError::invalid_header("Empty code lengths")};
  HuffmanTable t;
  for (std::uint8_t len : lengths) {
    if (len > kMaxBits) {
      return Err{DecompressError::invalid_header("Code length " + std::to_string(len) + " exceeds maximum " +
                                                 std::to_string(kMaxBits))};
    }
    if (len > 0) {
      ++t.count_[len];
      ++t.symbols_;
      if (len > t.longest_) t.longest_ = len;
    }
  }
  // Lengths that are all zero give an empty table, ahead of the completeness check. A block
  // without matches can have such a distance table; decode fails if it is used.
  if (t.longest_ == 0) return t;

  // Each length starts where the previous one ended, with a zero bit appended. Lengths {2,1,3,3}
  // give first codes 0, 2 and 6 for lengths 1 to 3, so the symbols get 10, 0, 110 and 111.
  std::uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    code = (code + t.count_[len - 1]) << 1;
    t.first_code_[len] = code;
  }
  // The end of the longest codes, compared with the number of words of that length, tells whether
  // the code fits. The example above gives 6 + 2 = 8 of 8, which is complete; a single 1-bit code
  // gives 1 of 2.
  const std::uint64_t used = static_cast<std::uint64_t>(t.first_code_[t.longest_]) + t.count_[t.longest_];
  const std::uint64_t space = std::uint64_t{1} << t.longest_;
  if (used > space) return Err{DecompressError::invalid_header("Over-subscribed Huffman tree")};
  if (require_complete && used < space) {
    return Err{DecompressError::invalid_header("Incomplete code-length Huffman code")};
  }

  // Symbols sorted by (length, symbol) and the position of each length's first symbol.
  std::uint16_t pos = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    t.first_pos_[len] = pos;
    pos = static_cast<std::uint16_t>(pos + t.count_[len]);
  }
  t.sorted_.assign(t.symbols_, 0);
  {
    // A working copy, because decode_canonical still needs first_pos_ as it was.
    std::array<std::uint16_t, kMaxBits + 1> next = t.first_pos_;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] != 0) t.sorted_[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }
  }

  t.primary_bits_ = t.longest_ < 10 ? t.longest_ : 10;
  t.primary_mask_ = (1u << t.primary_bits_) - 1;
  t.lookup_.assign(std::size_t{1} << t.primary_bits_, 0);

  // Give each symbol its canonical code (bit-reversed for the LSB-first stream).
  std::vector<std::uint32_t> reversed(lengths.size(), 0);
  {
    std::array<std::uint32_t, kMaxBits + 1> next = t.first_code_;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      const unsigned len = lengths[s];
      if (len != 0) reversed[s] = reverse_bits(next[len]++, len);
    }
  }

  // Secondary tables: per primary slot the longest code that shares it.
  std::vector<std::uint8_t> slot_longest(t.lookup_.size(), 0);
  // Codes with the same low primary bits share a slot, and the longest sets the table size: 12-bit
  // and 13-bit codes under one 10-bit slot need 3 index bits, so 8 entries.
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const unsigned len = lengths[s];
    if (len > t.primary_bits_) {
      const std::uint32_t slot = reversed[s] & t.primary_mask_;
      if (len > slot_longest[slot]) slot_longest[slot] = static_cast<std::uint8_t>(len);
    }
  }
  std::vector<std::uint32_t> slot_start(t.lookup_.size(), 0);
  for (std::size_t slot = 0; slot < slot_longest.size(); ++slot) {
    if (slot_longest[slot] == 0) continue;
    // A link entry has only 16 bits for the start index.
    if (t.lookup_.size() > 65535) return Err{DecompressError::invalid_header("Huffman decode table too large")};
    const unsigned sub_bits = slot_longest[slot] - t.primary_bits_;
    const auto start = static_cast<std::uint32_t>(t.lookup_.size());
    slot_start[slot] = start;
    t.lookup_[slot] = kLinkBit | (start << 8) | sub_bits;
    t.lookup_.resize(t.lookup_.size() + (std::size_t{1} << sub_bits), 0);
  }

  for (std::size_t s = 0; s < lengths.size(); ++s) {
    const unsigned len = lengths[s];
    if (len == 0) continue;
    // The length is at least 1 here, so an entry is never 0 and 0 can stand for an unassigned bit
    // pattern.
    const std::uint32_t entry = (static_cast<std::uint32_t>(s) << 8) | len;
    if (len <= t.primary_bits_) {
      // The bits above a short code belong to whatever follows, so every index ending in the code
      // gets the entry. A 3-bit code in a 10-bit table fills 128 slots, 8 apart.
      for (std::uint32_t i = reversed[s]; i <= t.primary_mask_; i += 1u << len) t.lookup_[i] = entry;
    } else {
      const std::uint32_t slot = reversed[s] & t.primary_mask_;
      const unsigned sub_bits = t.lookup_[slot] & 0xFF;
      const std::uint32_t high = reversed[s] >> t.primary_bits_;
      const unsigned step_bits = len - t.primary_bits_;
      for (std::uint32_t i = high; i < (1u << sub_bits); i += 1u << step_bits) t.lookup_[slot_start[slot] + i] = entry;
    }
  }
  return t;
}

DResult<std::uint16_t> HuffmanTable::decode(BitReader& in) const {
  using meridra::common::Err;
  if (longest_ == 0) return Err{DecompressError::invalid_huffman_code(in.consumed())};
  // Near the end of the input fewer bits than this may remain even after the refill, which is why
  // the length is compared with held() below.
  if (in.held() < longest_) in.refill();
  const std::uint64_t bits = in.peek();
  std::uint32_t e = lookup_[bits & primary_mask_];
  if ((e & kLinkBit) != 0) {
    const std::uint32_t start = (e >> 8) & 0xFFFF;
    const unsigned sub_bits = e & 0xFF;
    e = lookup_[start + ((bits >> primary_bits_) & ((1u << sub_bits) - 1))];
  }
  const unsigned len = e & 0xFF;
  // Nothing has been consumed yet, so the slow path starts at the same bit and can tell a
  // truncated stream from an invalid code.
  if (e != 0 && len <= in.held()) {
    in.consume(len);
    return static_cast<std::uint16_t>((e >> 8) & 0xFFFF);
  }
  return decode_canonical(in);
}

// Appends one stream bit at a time to the code and checks it against the range of each length.
// With lengths {2,1,3,3} and bits 1, 1, 0, the code is 1, then 3, both outside their ranges, then
// 6, which is the first 3-bit code and gives symbol 2.
DResult<std::uint16_t> HuffmanTable::decode_canonical(BitReader& in) const {
  using meridra::common::Err;
  std::uint32_t code = 0;
  for (unsigned len = 1; len <= longest_; ++len) {
    if (in.held() == 0) in.refill();
    if (in.held() == 0) return Err{DecompressError::unexpected_eof(1)};
    code = (code << 1) | static_cast<std::uint32_t>(in.peek() & 1);
    in.consume(1);
    // The first comparison keeps the unsigned subtraction from wrapping.
    if (code >= first_code_[len] && code - first_code_[len] < count_[len]) {
      return sorted_[first_pos_[len] + (code - first_code_[len])];
    }
  }
  return Err{DecompressError::invalid_huffman_code(in.consumed())};
}

}  // namespace dunmarch
