#include "sql/core/types/record.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/invariant.hpp"
#include "sql/core/types/record_columns.hpp"
#include "sql/core/types/serial_type.hpp"
#include "sql/core/types/varint.hpp"

namespace quorl::core {

namespace {

// Width in bytes of the big-endian integer bodies of serial types 1..6.
constexpr std::size_t kIntWidth[7] = {0, 1, 2, 3, 4, 6, 8};

// The header size counts its own varint: grow the guess until the length of H's varint is stable.
std::size_t header_size(std::size_t serial_bytes) {
  if (serial_bytes <= 126) return serial_bytes + 1;
  std::size_t n = varint_len(serial_bytes);
  for (;;) {
    std::size_t h = serial_bytes + n;
    std::size_t len = varint_len(h);
    if (len == n) return h;
    n = len;
  }
}

void write_be(std::uint8_t* out, std::uint64_t bits, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * (width - 1 - i)));
}

const char* int_error(std::uint64_t t) {
  switch (t) {
    case 1: return "Invalid UInt8 value";
    case 2: return "Invalid BEInt16 value";
    case 3: return "Invalid BEInt24 value";
    case 4: return "Invalid BEInt32 value";
    case 5: return "Invalid BEInt48 value";
    default: return "Invalid BEInt64 value";
  }
}

EngineStatus corrupt(std::string message) { return meridra::common::Err{EngineError::corrupt(std::move(message))}; }

}  // namespace

template <class Get>
void ImmutableRecord::build_into(ImmutableRecord& rec, std::size_t count, Get get) {
  // The serial types of a record of a few columns are kept on the stack: records are built for every
  // row an INSERT writes or a sorter takes.
  constexpr std::size_t kFew = 32;
  std::uint64_t few[kFew];
  std::vector<std::uint64_t> many(count > kFew ? count : 0);
  std::uint64_t* const types = count > kFew ? many.data() : few;
  std::size_t serial_bytes = 0;
  std::size_t body_bytes = 0;
  for (std::size_t i = 0; i < count; ++i) {
    types[i] = serial_type::of_value(get(i));
    serial_bytes += varint_len(types[i]);
    body_bytes += static_cast<std::size_t>(serial_type::size(types[i]));
  }
  const std::size_t h = header_size(serial_bytes);

  // The record's storage is reused: its capacity stays from the records built in it before.
  rec.recreating_ = false;
  rec.payload_.assign(h + body_bytes, 0);
  rec.values_.resize(count);
  ValueRef* const out = rec.values_.data();
  std::uint8_t* const base = rec.payload_.data();
  std::size_t pos = write_varint_to_slice(std::span(base, rec.payload_.size()), h);
  for (std::size_t i = 0; i < count; ++i) {
    pos += write_varint_to_slice(std::span(base + pos, rec.payload_.size() - pos), types[i]);
  }

  std::size_t body = h;
  for (std::size_t i = 0; i < count; ++i) {
    const Value& v = get(i);
    const std::uint64_t t = types[i];
    switch (v.kind()) {
      case ValueKind::Null:
        out[i] = ValueRef::null();
        break;
      case ValueKind::Integer: {
        if (t >= 1 && t <= 6) {
          write_be(base + body, static_cast<std::uint64_t>(v.as_integer()), kIntWidth[t]);
          body += kIntWidth[t];
        }
        out[i] = ValueRef::integer(v.as_integer());
        break;
      }
      case ValueKind::Float:
        write_be(base + body, std::bit_cast<std::uint64_t>(v.as_float()), 8);
        body += 8;
        out[i] = ValueRef::real(v.as_float());
        break;
      case ValueKind::Text: {
        std::string_view bytes = v.text_bytes();
        if (!bytes.empty()) std::memcpy(base + body, bytes.data(), bytes.size());
        out[i] = ValueRef::text(std::string_view(reinterpret_cast<const char*>(base + body), bytes.size()),
                                v.as_text().subtype);
        body += bytes.size();
        break;
      }
      case ValueKind::Blob: {
        const Blob& bytes = v.as_blob();
        if (!bytes.empty()) std::memcpy(base + body, bytes.data(), bytes.size());
        out[i] = ValueRef::blob(BlobRef(base + body, bytes.size()));
        body += bytes.size();
        break;
      }
    }
  }
  MERIDRA_INVARIANT(body == rec.payload_.size() && rec.payload_.data() == base,
                    "record payload sized once and never moved");
}

ImmutableRecord ImmutableRecord::from_values(std::span<const Value> values) {
  ImmutableRecord rec;
  build_into(rec, values.size(), [&](std::size_t i) -> const Value& { return values[i]; });
  return rec;
}

ImmutableRecord ImmutableRecord::from_values(std::span<const Value* const> values) {
  ImmutableRecord rec;
  rec.assign_values(values);
  return rec;
}

void ImmutableRecord::assign_values(std::span<const Value* const> values) {
  build_into(*this, values.size(), [&](std::size_t i) -> const Value& { return *values[i]; });
}

ImmutableRecord ImmutableRecord::with_capacity(std::size_t payload_capacity, std::size_t value_capacity) {
  ImmutableRecord rec;
  rec.payload_.reserve(payload_capacity);
  rec.values_.reserve(value_capacity);
  return rec;
}

ValueRef rebased_value(const ValueRef& v, const std::uint8_t* from, const std::uint8_t* to) {
  switch (v.kind()) {
    case ValueKind::Text: {
      const auto offset = reinterpret_cast<const std::uint8_t*>(v.as_text().bytes.data()) - from;
      return ValueRef::text(std::string_view(reinterpret_cast<const char*>(to + offset), v.as_text().bytes.size()),
                            v.as_text().subtype);
    }
    case ValueKind::Blob: return ValueRef::blob(BlobRef(to + (v.as_blob().data() - from), v.as_blob().size()));
    default: return v;
  }
}

void ImmutableRecord::assign_copy(std::span<const std::uint8_t> payload, std::span<const ValueRef> values) {
  payload_.assign(payload.begin(), payload.end());
  recreating_ = false;
  values_.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    values_[i] = rebased_value(values[i], payload.data(), payload_.data());
  }
}

void ImmutableRecord::repoint_from(const ImmutableRecord& source) {
  assign_copy(source.payload_, source.values_);
  recreating_ = source.recreating_;
}

ImmutableRecord::ImmutableRecord(const ImmutableRecord& other) { repoint_from(other); }

ImmutableRecord& ImmutableRecord::operator=(const ImmutableRecord& other) {
  if (this != &other) repoint_from(other);
  return *this;
}

std::string ImmutableRecord::debug() const {
  std::string out = "ImmutableRecord { values: [";
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (i) out += ", ";
    out += values_[i].debug();
  }
  out += "], recreating: ";
  out += recreating_ ? "true" : "false";
  out += " }";
  return out;
}

namespace {

// The columns of a sound record, decoded in one pass with the header checked once as a whole: false,
// with the record partly decoded, at the first sign of damage, which the careful pass then names.
bool read_sound_record(std::span<const std::uint8_t> bytes, std::size_t pos, std::size_t header_end,
                       std::vector<ValueRef>& values) {
  if (header_end > bytes.size()) return false;
  const std::uint8_t* const base = bytes.data();
  std::size_t body = header_end;
  values.reserve(header_end - pos);
  while (pos < header_end) {
    std::uint64_t t = base[pos];
    if (t < 0x80) {
      ++pos;
    } else {
      auto serial = read_varint(bytes.subspan(pos, header_end - pos));
      if (!serial) return false;
      t = serial->value;
      pos += serial->length;
    }
    std::size_t length = 0;
    if (serial_type::is_reserved(t) ||
        !decode_serial_value(t, base + body, bytes.size() - body, values.emplace_back(), length)) {
      return false;
    }
    body += length;
  }
  return true;
}

// The common record: a header shorter than 128 bytes whose serial types are one byte each (every
// column shorter than 57 bytes), so that the header byte count is the column count plus one. The
// values array is sized once (a scan's rows mostly keep the previous row's size) and filled in
// place. False at anything else or at damage, with the values left unspecified: the general passes
// then decode or name it.
bool read_short_header_record(std::span<const std::uint8_t> bytes, std::vector<ValueRef>& values) {
  const std::size_t size = bytes.size();
  if (size == 0) return false;
  const std::uint8_t* const base = bytes.data();
  const std::size_t header_end = base[0];
  if (header_end == 0 || header_end >= 0x80 || header_end > size) return false;
  const std::size_t n = header_end - 1;
  values.resize(n);
  ValueRef* const out = values.data();
  std::size_t body = header_end;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t t = base[1 + i];
    std::size_t length = 0;
    if (t >= 12 && t < 0x80) {
      // Text (odd) or blob (even) of (t - 12) / 2 bytes: the most common columns, decoded inline.
      length = static_cast<std::size_t>(t - 12) >> 1;
      if (length > size - body) return false;
      if (t & 1) {
        out[i] = ValueRef::text(std::string_view(reinterpret_cast<const char*>(base + body), length));
      } else {
        out[i] = ValueRef::blob(BlobRef(base + body, length));
      }
    } else if (t >= 0x80 || serial_type::is_reserved(t) ||
               !decode_serial_value(t, base + body, size - body, out[i], length)) {
      return false;
    }
    body += length;
  }
  return true;
}

}  // namespace

EngineStatus read_record(std::span<const std::uint8_t> payload, ImmutableRecord& record) {
  record.recreating_ = true;
  record.payload_.assign(payload.begin(), payload.end());
  const std::span<const std::uint8_t> bytes(record.payload_);
  if (read_short_header_record(bytes, record.values_)) return meridra::common::Unit{};
  record.values_.clear();

  auto h = read_varint(bytes);
  if (!h) return corrupt("Invalid varint");
  if (h->value < h->length) return corrupt("Invalid record header size");
  const std::uint64_t header_end = h->value;
  if (read_sound_record(bytes, h->length,
                        static_cast<std::size_t>(std::min<std::uint64_t>(header_end, bytes.size() + 1)),
                        record.values_)) {
    return meridra::common::Unit{};
  }
  record.values_.clear();

  // A damaged header is reported as such even when a body before the damage is short too: a short
  // body stops the decoding, but the rest of the header is still checked before its error is given.
  std::size_t body = static_cast<std::size_t>(header_end);
  const std::uint8_t* const base = record.payload_.data();
  std::uint64_t short_type = 0;
  std::uint64_t short_remaining = 0;
  // A header that says it ends past the payload has no body to decode (its first offset is already out
  // of bounds): the header alone is checked, and the payload ends inside it ("Invalid varint").
  bool body_short = header_end > bytes.size();
  for (std::size_t pos = h->length; pos < header_end;) {
    if (pos >= bytes.size()) return corrupt("Invalid varint");
    std::uint64_t t = bytes[pos];
    if (t < 0x80) {
      // A one-byte serial type (every column shorter than 57 bytes) ends before header_end.
      if (serial_type::is_reserved(t)) return corrupt("Invalid serial type: " + std::to_string(t));
      ++pos;
    } else {
      auto serial = read_varint(bytes.subspan(pos));
      if (!serial) return corrupt("Invalid varint");
      t = serial->value;
      if (serial_type::is_reserved(t)) return corrupt("Invalid serial type: " + std::to_string(t));
      if (pos + serial->length > header_end) return corrupt("Invalid record header size");
      pos += serial->length;
    }
    if (body_short) continue;
    // Decoded in place: a value built aside and copied in would be read back before its stores land.
    std::size_t length = 0;
    if (!decode_serial_value(t, base + body, bytes.size() - body, record.values_.emplace_back(), length)) {
      record.values_.pop_back();
      body_short = true, short_type = t, short_remaining = bytes.size() - body;
      continue;
    }
    body += length;
  }
  if (body_short) {
    const std::uint64_t t = short_type;
    if (t <= 6) return corrupt(int_error(t));
    if (t == serial_type::kFloat) return corrupt("Invalid BEFloat64 value");
    if (t % 2 == 1) {
      return corrupt("Invalid String value, length " + std::to_string(short_remaining) + " < expected length " +
                     std::to_string(serial_type::size(t)));
    }
    return corrupt("Invalid Blob value");
  }
  return meridra::common::Unit{};
}

}  // namespace quorl::core
