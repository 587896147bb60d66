// TIFF-flavoured LZW decoding: codes packed most significant bit first, width from 9 growing one code
// early up to 12 bits, 256 clears the table and 257 ends the data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace dunmarch {

struct LzwConfig {
  bool clear_code_enabled = true;
  bool early_change = true;
  std::uint8_t initial_width = 9;
  std::uint8_t max_width = 12;
};

class LzwError {
 public:
  enum class Kind : std::uint8_t { InvalidCode, InvalidCodeSize, UnexpectedEof, ClearCodeNotAllowed };
  LzwError(Kind kind, std::uint64_t value) : kind_(kind), value_(value) {}
  Kind kind() const noexcept { return kind_; }
  // The code, the width, or the bits consumed, by kind.
  std::uint64_t value() const noexcept { return value_; }
  std::string debug() const;
  bool operator==(const LzwError&) const = default;

 private:
  Kind kind_;
  std::uint64_t value_;
};

template <class T>
using LzwResult = meridra::common::Result<T, LzwError>;

// One decoding session. The string table holds every code's whole byte string.
class LzwDecoder {
 public:
  static LzwResult<LzwDecoder> create(const LzwConfig& config);

  // Decodes up to `expected` bytes (fewer only when an end code comes first).
  LzwResult<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> input, std::uint64_t expected);

 private:
  explicit LzwDecoder(const LzwConfig& c) : config_(c) {}
  void reset();
  void add_entry(std::vector<std::uint8_t> s);

  LzwConfig config_;
  std::vector<std::vector<std::uint8_t>> table_;
  std::uint16_t next_code_ = 0;
  std::uint8_t width_ = 0;
};

// Decodes a TIFF LZW strip or tile with the TIFF configuration.
LzwResult<std::vector<std::uint8_t>> lzw_decode(std::span<const std::uint8_t> input, std::uint64_t expected);

}  // namespace dunmarch
