/*
 * Replaces, removes or copies one located element directly on the JSONB bytes. Replacing and
 * removing first change the bytes at the last trail entry, then carry the change in length
 * outwards through the headers of the enclosing containers. The trail must come from a walk of the
 * same buffer, unedited since, because its entries are byte offsets.
 */
#include "sql/core/json/jsonb/located_element.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

EngineError nothing_to_operate_on() { return EngineError::parse("Nothing to operate on!"); }

// The total length of the element at `pos`, checked against the buffer.
EngineResult<std::uint64_t> element_length(JsonbBytes bytes, std::uint64_t pos) {
  MERIDRA_TRY(const std::uint64_t end, jsonb_element_end(bytes, pos));
  return end - pos;
}

// The last entry is the element itself, handled by the caller. On an empty trail size() - 1 would
// wrap, so both callers return an error first.
std::span<const JsonbTrailEntry> ancestors(const std::vector<JsonbTrailEntry>& trail) {
  return std::span<const JsonbTrailEntry>(trail.data(), trail.size() - 1);
}

}  // namespace

EngineStatus replace_located_element(JsonbValue& buf, JsonbBytes value, std::vector<JsonbTrailEntry> trail) {
  if (trail.empty()) return Err{nothing_to_operate_on()};
  const JsonbTrailEntry e = trail.back();
  const std::uint64_t target = e.reached();
  MERIDRA_TRY(const std::uint64_t old_len, element_length(buf, target));
  const auto at = buf.begin() + static_cast<std::ptrdiff_t>(target);
  // Overwrite the common part, then insert or erase the difference.
  const std::uint64_t common = std::min<std::uint64_t>(old_len, value.size());
  // `value` must not view `buf`: this copy could overwrite it and the insert below could
  // reallocate under it. Replacing 1 byte by 3 copies one, inserts two and gives a delta of 2.
  std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(common), at);
  if (value.size() > old_len) {
    buf.insert(at + static_cast<std::ptrdiff_t>(common), value.begin() + static_cast<std::ptrdiff_t>(common),
               value.end());
  } else {
    buf.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(old_len));
  }
  std::int64_t delta = static_cast<std::int64_t>(value.size()) - static_cast<std::int64_t>(old_len);
  // The array of a step that began at a key or the root is in no other entry: its header is rewritten here.
  if (e.in_array && e.step != 2) {
    MERIDRA_TRY(delta, resize_jsonb_container(buf, e.base_pos, delta));
  }
  // `inserted` adds the bytes the walk itself put in, which the outer headers do not count yet.
  return jsonb_adjust_ancestor_sizes(buf, ancestors(trail), delta + e.inserted);
}

EngineStatus remove_located_element(JsonbValue& buf, std::vector<JsonbTrailEntry> trail) {
  if (trail.empty()) return Err{nothing_to_operate_on()};
  const JsonbTrailEntry e = trail.back();
  std::uint64_t start;
  std::uint64_t length;
  if (e.in_array) {
    start = e.element_pos;
    MERIDRA_TRY(length, element_length(buf, start));
  } else if (e.step == 1) {
    buf.assign(1, static_cast<std::uint8_t>(JsonbElementType::Null));
    return Unit{};
  } else {
    // A member: its key and its value, which follows the key.
    start = e.key_pos;
    MERIDRA_TRY(const std::uint64_t value_len, element_length(buf, e.base_pos));
    // Keeps the unsigned `end - start` from wrapping. With the key at 1 and a one-byte value at 3,
    // end is 4 and three bytes go.
    if (e.base_pos < start) return Err{malformed_json()};
    MERIDRA_TRY(const std::uint64_t end, jsonb_checked_end(buf.size(), e.base_pos, value_len));
    length = end - start;
  }
  buf.erase(buf.begin() + static_cast<std::ptrdiff_t>(start),
            buf.begin() + static_cast<std::ptrdiff_t>(start + length));
  std::int64_t delta = -static_cast<std::int64_t>(length);
  if (e.in_array && e.step != 2) {
    // A header can itself change length, so the returned delta replaces the old one.
    MERIDRA_TRY(delta, resize_jsonb_container(buf, e.base_pos, delta));
  }
  return jsonb_adjust_ancestor_sizes(buf, ancestors(trail), delta + e.inserted);
}

EngineStatus copy_jsonb_element(JsonbBytes doc, std::uint64_t pos, JsonbValue& out) {
  MERIDRA_TRY(const std::uint64_t end, jsonb_element_end(doc, pos));
  out.insert(out.end(), doc.begin() + static_cast<std::ptrdiff_t>(pos), doc.begin() + static_cast<std::ptrdiff_t>(end));
  return Unit{};
}

}  // namespace quorl::core
