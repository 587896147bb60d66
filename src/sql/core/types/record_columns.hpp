// RecordColumns: walks a record payload one column at a time and decodes only the columns asked for.
// An index comparison is nearly always settled by its first column and a row id sits in the last, so
// neither needs the whole record decoded. Values borrow the payload's bytes.
// A damaged header or a body that runs past the payload stops the walk and marks it damaged; the
// caller then asks read_record, which names the damage. Not thread-safe; one walk, one owner.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "sql/core/types/serial_type.hpp"
#include "sql/core/types/value_ref.hpp"
#include "sql/core/types/varint.hpp"

namespace quorl::core {

// The big-endian integer body of serial type t (1 to 6: 1, 2, 3, 4, 6 or 8 bytes), sign-extended.
[[gnu::always_inline]] inline std::int64_t stored_integer(std::uint64_t t, const std::uint8_t* p) noexcept {
  const auto bytes = [p](std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  };
  switch (t) {
    case 1: return static_cast<std::int8_t>(p[0]);
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return static_cast<std::int16_t>(__builtin_bswap16(v));
    }
    case 3: return static_cast<std::int32_t>(bytes(3) << 8) >> 8;
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return static_cast<std::int32_t>(__builtin_bswap32(v));
    }
    case 5: return static_cast<std::int64_t>(bytes(6) << 16) >> 16;
    default: {
      std::uint64_t v;
      std::memcpy(&v, p, sizeof v);
      return static_cast<std::int64_t>(__builtin_bswap64(v));
    }
  }
}

// Decodes the body of one column of serial type `t` (not reserved) that starts at `body`, with
// `remaining` payload bytes from there on, and sets `length` to the body's length (a real stored as a NaN
// decodes as NULL). False when the body is longer than what remains.
[[gnu::always_inline]] inline bool decode_serial_value(std::uint64_t t, const std::uint8_t* body,
                                                       std::uint64_t remaining, ValueRef& out, std::size_t& length) {
  const std::uint64_t need = serial_type::size(t);
  if (remaining < need) return false;
  length = static_cast<std::size_t>(need);
  switch (t) {
    case serial_type::kNull: out = ValueRef::null(); break;
    case serial_type::kZero: out = ValueRef::integer(0); break;
    case serial_type::kOne: out = ValueRef::integer(1); break;
    case 1: case 2: case 3: case 4: case 5: case 6: out = ValueRef::integer(stored_integer(t, body)); break;
    case serial_type::kFloat: {
      std::uint64_t bits;
      std::memcpy(&bits, body, sizeof bits);
      // A NaN (which another program may have written; this engine writes NULL) is no SQL value, neither
      // equal to itself nor NULL: it reads as NULL, as every result that is not a number is.
      const double x = std::bit_cast<double>(__builtin_bswap64(bits));
      out = std::isnan(x) ? ValueRef::null() : ValueRef::real(x);
      break;
    }
    default:
      if (t % 2 == 1) {
        out = ValueRef::text(std::string_view(reinterpret_cast<const char*>(body), length));
      } else {
        out = ValueRef::blob(BlobRef(body, length));
      }
  }
  return true;
}

class RecordColumns {
 public:
  explicit RecordColumns(std::span<const std::uint8_t> payload) noexcept : bytes_(payload) {
    auto h = read_varint(bytes_);
    if (!h || h->value < h->length || h->value > bytes_.size()) {
      damaged_ = true;
      return;
    }
    pos_ = h->length;
    header_end_ = static_cast<std::size_t>(h->value);
    body_ = header_end_;
  }

  // Decodes the next column into `out`; false past the last column or at damage (see damaged()).
  bool next(ValueRef& out) noexcept {
    std::uint64_t t = 0;
    if (!next_type(t)) return false;
    std::size_t length = 0;
    if (!decode_serial_value(t, bytes_.data() + body_, bytes_.size() - body_, out, length)) return fail();
    body_ += length;
    return true;
  }

  // The next column's serial type and body bytes, undecoded; false as next() is.
  bool next_raw(std::uint64_t& t, std::span<const std::uint8_t>& body) noexcept {
    if (!next_type(t)) return false;
    const std::uint64_t need = serial_type::size(t);
    if (bytes_.size() - body_ < need) return fail();
    body = bytes_.subspan(body_, static_cast<std::size_t>(need));
    body_ += static_cast<std::size_t>(need);
    return true;
  }

  // Steps over the next column without decoding its body; false as next() is.
  bool skip() noexcept {
    std::uint64_t t = 0;
    if (!next_type(t)) return false;
    const std::uint64_t need = serial_type::size(t);
    if (bytes_.size() - body_ < need) return fail();
    body_ += static_cast<std::size_t>(need);
    return true;
  }

  // Whether columns remain to be read.
  bool more() const noexcept { return !damaged_ && pos_ < header_end_; }
  bool damaged() const noexcept { return damaged_; }

 private:
  bool fail() noexcept {
    damaged_ = true;
    return false;
  }
  bool next_type(std::uint64_t& t) noexcept {
    if (damaged_ || pos_ >= header_end_) return false;
    auto v = read_varint(bytes_.subspan(pos_, header_end_ - pos_));
    if (!v || serial_type::is_reserved(v->value)) return fail();
    pos_ += v->length;
    t = v->value;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;         // next serial type in the header
  std::size_t header_end_ = 0;  // first body byte
  std::size_t body_ = 0;        // body of the next column
  bool damaged_ = false;
};

}  // namespace quorl::core
