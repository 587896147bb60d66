/*
 * Decodes LZW codes into bytes while rebuilding the string table the codes refer to. create checks
 * the widths, and each decode begins with a reset, so one decoder can be used for several inputs
 * in turn. After nearly every code, decode adds the previous string extended by the first byte of
 * the current one. The table, the next code and the code width advance together in add_entry, and
 * the next code equals the table size, so a code is directly an index.
 */
#include "compression/lzw/decoder.hpp"

#include <algorithm>

namespace dunmarch {

using meridra::common::Err;

std::string LzwError::debug() const {
  switch (kind_) {
    case Kind::InvalidCode: return "InvalidCode(" + std::to_string(value_) + ")";
    case Kind::InvalidCodeSize: return "InvalidCodeSize(" + std::to_string(value_) + ")";
    case Kind::UnexpectedEof: return "UnexpectedEof { bits_consumed: " + std::to_string(value_) + " }";
    case Kind::ClearCodeNotAllowed: return "ClearCodeNotAllowed { bits_consumed: " + std::to_string(value_) + " }";
  }
  return "Unknown";
}

LzwResult<LzwDecoder> LzwDecoder::create(const LzwConfig& config) {
  // Nine bits is the least that holds 256 byte values and the two control codes.
  if (config.initial_width < 9 || config.max_width < config.initial_width) {
    return Err{LzwError(LzwError::Kind::InvalidCodeSize, config.initial_width)};
  }
  if (config.max_width > 12) return Err{LzwError(LzwError::Kind::InvalidCodeSize, config.max_width)};
  LzwDecoder d(config);
  d.table_.reserve(std::size_t{1} << config.max_width);
  d.reset();
  return d;
}

void LzwDecoder::reset() {
  table_.clear();
  const unsigned literals = 1u << (config_.initial_width - 1);
  for (unsigned c = 0; c < literals; ++c) table_.push_back({static_cast<std::uint8_t>(c & 0xFF)});
  // The two empty strings keep index and code equal: with width 9 they occupy 256 and 257, and the
  // first new string becomes 258.
  table_.emplace_back();  // clear code
  table_.emplace_back();  // end code
  next_code_ = static_cast<std::uint16_t>(literals + 2);
  width_ = config_.initial_width;
}

void LzwDecoder::add_entry(std::vector<std::uint8_t> s) {
  table_.push_back(std::move(s));
  ++next_code_;
  // With early change, 9-bit codes end once the next code reaches 511, otherwise at 512. At the
  // maximum width the width stays put.
  const std::uint32_t threshold = config_.early_change ? (1u << width_) - 1 : (1u << width_);
  if (width_ < config_.max_width && next_code_ >= threshold) ++width_;
}

LzwResult<std::vector<std::uint8_t>> LzwDecoder::decode(std::span<const std::uint8_t> input, std::uint64_t expected) {
  reset();
  std::vector<std::uint8_t> out;
  // The reservation is capped at 64 KiB, so a large expected size costs no memory until the data
  // delivers it.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, 65536)));
  if (expected == 0) return out;

  const std::uint32_t clear_code = 1u << (config_.initial_width - 1);
  const std::uint32_t end_code = clear_code + 1;
  const std::uint32_t table_limit = 1u << config_.max_width;
  std::uint32_t acc = 0;
  unsigned held = 0;
  std::size_t pos = 0;
  std::uint64_t consumed = 0;
  bool have_prev = false;
  std::uint32_t prev = 0;

  while (out.size() < expected) {
    // At most 11 bits are left over before a byte is added, so the 32-bit accumulator has ample
    // room.
    while (held < width_) {
      if (pos >= input.size()) return Err{LzwError(LzwError::Kind::UnexpectedEof, consumed)};
      acc = (acc << 8) | input[pos++];
      held += 8;
    }
    const std::uint32_t code = (acc >> (held - width_)) & ((1u << width_) - 1);
    held -= width_;
    // Clears the bits just used, leaving only unread ones for the next shift.
    acc &= (held == 0) ? 0u : ((1u << held) - 1);
    consumed += width_;

    if (code == clear_code) {
      if (!config_.clear_code_enabled) return Err{LzwError(LzwError::Kind::ClearCodeNotAllowed, consumed)};
      reset();
      // The first code after a clear has no predecessor in the new table, so it must not add an
      // entry.
      have_prev = false;
      continue;
    }
    if (code == end_code) break;
    if (code < next_code_) {
      const std::vector<std::uint8_t>& s = table_[code];
      out.insert(out.end(), s.begin(), s.end());
      // Once the table is full, decoding goes on with the existing strings until a clear code.
      if (have_prev && next_code_ < table_limit) {
        std::vector<std::uint8_t> entry = table_[prev];
        // s refers into the table, so its first byte is taken before add_entry changes that table.
        entry.push_back(s.front());
        add_entry(std::move(entry));
      }
    } else if (code == next_code_ && have_prev) {
      // The code names the string about to be added, which must be the previous one plus its own
      // first byte: after "ab" it is "aba".
      std::vector<std::uint8_t> s = table_[prev];
      s.push_back(s.front());
      out.insert(out.end(), s.begin(), s.end());
      if (next_code_ < table_limit) add_entry(std::move(s));
    } else {
      return Err{LzwError(LzwError::Kind::InvalidCode, code)};
    }
    have_prev = true;
    prev = code;
  }
  // The last string may run past the requested size, and the excess is cut off.
  if (out.size() > expected) out.resize(static_cast<std::size_t>(expected));
  return out;
}

LzwResult<std::vector<std::uint8_t>> lzw_decode(std::span<const std::uint8_t> input, std::uint64_t expected) {
  MERIDRA_TRY(LzwDecoder d, LzwDecoder::create(LzwConfig{}));
  return d.decode(input, expected);
}

}  // namespace dunmarch
