/*
 * Decodes raw deflate data and its zlib wrapping into one output vector. An Inflater reads block
 * after block until one carries the final flag, and stored bytes, literals and matches are all
 * appended to the same vector. That vector is also the match history, so a distance may reach back
 * into earlier blocks. Each append is preceded by a check against the output limit, and the first
 * error abandons the whole result. zlib_decompress checks the header, inflates what lies between
 * it and the trailer, then compares the checksum of the output.
 */
#include "compression/inflate.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "compression/huffman.hpp"
#include "compression/tables.hpp"

namespace dunmarch {

namespace {

using meridra::common::Err;
using Status = DResult<bool>;

// Serves one run only: the reader position and the output carry over from block to block, and run
// moves the output out at the end.
class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> data, std::uint64_t max_output) : in_(data), max_output_(max_output) {
    out_.reserve(65536);
  }

  DResult<std::vector<std::uint8_t>> run() {
    bool final_block = false;
    while (!final_block) {
      MERIDRA_TRY(std::uint32_t fin, in_.bits(1));
      MERIDRA_TRY(std::uint32_t type, in_.bits(2));
      // The flag is read before the block but only ends the loop after that block has been
      // decoded.
      final_block = fin != 0;
      switch (type) {
        case 0: MERIDRA_CHECK(stored_block()); break;
        case 1: MERIDRA_CHECK(compressed_block(fixed_litlen_table(), fixed_distance_table())); break;
        case 2: MERIDRA_CHECK(dynamic_block()); break;
        default: return Err{DecompressError::invalid_header("Reserved block type 3")};
      }
    }
    return std::move(out_);
  }

 private:
  std::uint64_t byte_offset() const { return in_.consumed() / 8; }

  Status stored_block() {
    // The lengths of a stored block start on a byte boundary, so the bits left in the current byte
    // are skipped first.
    in_.align_to_byte();
    MERIDRA_TRY(std::uint32_t len, in_.bits(16));
    MERIDRA_TRY(std::uint32_t nlen, in_.bits(16));
    // The second field is the ones' complement of the first: a length of 5 comes with 0xFFFA,
    // which inverts back to 5.
    const std::uint32_t ncomp = (~nlen) & 0xFFFF;
    if (len != ncomp) {
      return Err{DecompressError::corrupted(
          byte_offset(), "LEN/NLEN mismatch: " + std::to_string(len) + " vs " + std::to_string(ncomp))};
    }
    // The limit is checked before the resize, so a refused block allocates nothing.
    MERIDRA_CHECK(room_for(len));
    const std::size_t at = out_.size();
    out_.resize(at + len);
    if (!in_.take_bytes(len, out_.data() + at)) {
      return Err{DecompressError::io("unexpected end of file: failed to fill whole buffer")};
    }
    return true;
  }

  // Reads a small code first, uses it to decode the code lengths of the two real tables, then
  // decodes the block with those.
  Status dynamic_block() {
    MERIDRA_TRY(std::uint32_t hlit, in_.bits(5));
    MERIDRA_TRY(std::uint32_t hdist, in_.bits(5));
    MERIDRA_TRY(std::uint32_t hclen, in_.bits(4));
    std::array<std::uint8_t, 19> cl_lengths{};
    // At most 15 + 4 = 19 lengths are sent, the size of the array. Those not sent stay 0, meaning
    // the symbol is unused.
    for (std::uint32_t i = 0; i < hclen + 4; ++i) {
      MERIDRA_TRY(std::uint32_t v, in_.bits(3));
      cl_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(v);
    }
    MERIDRA_TRY(HuffmanTable cl_table, HuffmanTable::build(cl_lengths, true));

    // Between 258 and 320 lengths. Literal and distance lengths are read as one list because a
    // repeat may run from the first group into the second.
    const std::size_t total = hlit + 257 + hdist + 1;
    std::vector<std::uint8_t> lengths;
    lengths.reserve(total);
    while (lengths.size() < total) {
      MERIDRA_TRY(std::uint16_t sym, cl_table.decode(in_));
      if (sym < 16) {
        lengths.push_back(static_cast<std::uint8_t>(sym));
        continue;
      }
      // Codes 17 and 18 repeat this zero; only code 16 replaces it with the previous length. Code
      // 18 with extra bits of value 5 adds 16 zeros.
      std::uint8_t value = 0;
      std::uint32_t repeat = 0;
      if (sym == 16) {
        if (lengths.empty()) return Err{DecompressError::corrupted(byte_offset(), "Code 16 at start of lengths")};
        value = lengths.back();
        MERIDRA_TRY(std::uint32_t extra, in_.bits(2));
        repeat = 3 + extra;
      } else if (sym == 17) {
        MERIDRA_TRY(std::uint32_t extra, in_.bits(3));
        repeat = 3 + extra;
      } else {
        MERIDRA_TRY(std::uint32_t extra, in_.bits(7));
        repeat = 11 + extra;
      }
      // A repeat must end within the announced total, or the split into two tables below would no
      // longer match the header.
      if (lengths.size() + repeat > total)
        return Err{DecompressError::corrupted(byte_offset(), "Code length overflow")};
      lengths.insert(lengths.end(), repeat, value);
    }
    MERIDRA_TRY(HuffmanTable lit, HuffmanTable::build(std::span(lengths).first(hlit + 257), false));
    // At least one length is left for the distances, so build does not see an empty list here.
    MERIDRA_TRY(HuffmanTable dist, HuffmanTable::build(std::span(lengths).subspan(hlit + 257), false));
    return compressed_block(lit, dist);
  }

  // Decodes symbols until 256 ends the block. A symbol above 256 starts a match, whose parts must
  // be read in stream order: length extra bits, distance symbol, distance extra bits.
  Status compressed_block(const HuffmanTable& lit, const HuffmanTable& dist) {
    for (;;) {
      MERIDRA_TRY(std::uint16_t sym, lit.decode(in_));
      if (sym < 256) {
        MERIDRA_CHECK(room_for(1));
        out_.push_back(static_cast<std::uint8_t>(sym));
        continue;
      }
      if (sym == 256) return true;
      // The fixed table also assigns codes to 286 and 287, which have no entry in the 29-element
      // length tables.
      if (sym > 285) {
        return Err{DecompressError::corrupted(byte_offset(), "Invalid literal/length code: " + std::to_string(sym))};
      }
      const unsigned li = sym - 257;
      MERIDRA_TRY(std::uint32_t lextra, in_.bits(kLengthExtra[li]));
      // Symbol 266 has index 9, base 13 and one extra bit, so it means 13 or 14 bytes.
      const std::uint64_t length = kLengthBase[li] + lextra;
      MERIDRA_TRY(std::uint16_t dsym, dist.decode(in_));
      if (dsym > 29) {
        return Err{DecompressError::corrupted(byte_offset(), "Invalid distance code: " + std::to_string(dsym))};
      }
      MERIDRA_TRY(std::uint32_t dextra, in_.bits(kDistExtra[dsym]));
      // Distance symbol 6 has base 9 and two extra bits, so it covers 9 to 12.
      const std::uint64_t distance = kDistBase[dsym] + dextra;
      MERIDRA_CHECK(copy_match(length, distance));
    }
  }

  // LZ77 copy from the output itself (there is no preset dictionary); overlapping copies repeat the
  // period, which the byte-by-byte loop gives naturally.
  Status copy_match(std::uint64_t length, std::uint64_t distance) {
    // A match can only start at a byte already written; this also keeps the subtraction below from
    // wrapping.
    if (distance == 0 || distance > out_.size()) {
      return Err{DecompressError::invalid_distance(distance, out_.size())};
    }
    if (length > kMatchBudget) return Err{DecompressError::memory_budget_exceeded(kMatchBudget, length)};
    MERIDRA_CHECK(room_for(length));
    std::size_t from = out_.size() - static_cast<std::size_t>(distance);
    // Indexes rather than iterators, since push_back may move the storage. With "ab" written,
    // distance 2 and length 5 append "ababa".
    for (std::uint64_t i = 0; i < length; ++i) out_.push_back(out_[from++]);
    return true;
  }

  // Compares with the room left instead of adding to the size, so a large n cannot overflow; the
  // min keeps the remainder at 0 or more. With a limit of 10 and 8 bytes written, 2 more pass and
  // 3 fail.
  Status room_for(std::uint64_t n) {
    if (n > max_output_ - std::min<std::uint64_t>(max_output_, out_.size())) {
      return Err{DecompressError::memory_budget_exceeded(max_output_, out_.size() + n)};
    }
    return true;
  }

  BitReader in_;
  std::uint64_t max_output_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

// Decoding stops after the final block; input beyond it is not reported.
DResult<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> data, std::uint64_t max_output) {
  return Inflater(data, max_output).run();
}

// The low half is 1 plus the sum of the bytes, the high half the sum of the low half after each
// byte. The single byte 97 gives 98 in both, 0x00620062; empty data gives 1.
std::uint32_t adler32(std::span<const std::uint8_t> data) {
  constexpr std::uint32_t kMod = 65521;
  std::uint32_t a = 1, b = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    // 5536 bytes keep both sums below 2^32 before the reduction.
    const std::size_t end = std::min(data.size(), i + 5536);
    for (; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= kMod;
    b %= kMod;
  }
  return (b << 16) | a;
}

DResult<std::vector<std::uint8_t>> zlib_decompress(std::span<const std::uint8_t> data, std::uint64_t max_output) {
  // Two header bytes and four trailer bytes are the minimum, which also keeps size() - 6 from
  // wrapping.
  if (data.size() < 6) return Err{DecompressError::invalid_header("zlib data too short")};
  const std::uint8_t cmf = data[0], flg = data[1];
  if ((cmf & 0x0F) != 8) return Err{DecompressError::invalid_header("unsupported compression method")};
  if ((cmf & 0x80) != 0) return Err{DecompressError::invalid_header("invalid window size")};
  // The two bytes, read as one big-endian number, must be a multiple of 31: 0x789C is 30876, or 31
  // * 996.
  if (((static_cast<unsigned>(cmf) << 8) | flg) % 31 != 0) {
    return Err{DecompressError::invalid_header("zlib header check failed")};
  }
  if ((flg & 0x20) != 0) {
    return Err{DecompressError::unsupported_method("preset dictionary required - use zlib_decompress_with_dict")};
  }
  MERIDRA_TRY(std::vector<std::uint8_t> out, inflate(data.subspan(2, data.size() - 6), max_output));
  // The trailer is found from the end of the buffer, so the caller must pass the stream without
  // anything after it. Its bytes are big-endian, unlike the deflate fields.
  const std::size_t t = data.size() - 4;
  const std::uint32_t expected = (static_cast<std::uint32_t>(data[t]) << 24) |
                                 (static_cast<std::uint32_t>(data[t + 1]) << 16) |
                                 (static_cast<std::uint32_t>(data[t + 2]) << 8) | data[t + 3];
  const std::uint32_t computed = adler32(out);
  if (computed != expected) return Err{DecompressError::crc_mismatch(expected, computed)};
  return out;
}

}  // namespace dunmarch
