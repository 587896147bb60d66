#include "sql/core/json/jsonb/path_walk.hpp"

#include <string>

#include "common/utf8.hpp"
#include "sql/core/json/jsonb/strings.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

constexpr std::uint8_t kPlaceholder = static_cast<std::uint8_t>(JsonbElementType::Object);
// An array holding one placeholder.
constexpr std::uint8_t kArrayOfOne[] = {0x1B, kPlaceholder};

EngineError walk_error(const char* m) { return EngineError::parse(m); }

struct Member {
  std::uint64_t key_pos;
  std::uint64_t value_pos;
};

struct ArrayScan {
  std::uint64_t end;    // the array's payload end
  std::uint64_t count;  // children counted (all of them unless the wanted one was found)
  std::optional<std::uint64_t> found;
};

// The characters a path key names: a quoted key is decoded, an unquoted key is taken as written.
std::string path_key_chars(const PathElement& el) {
  return el.quoted ? unescape_json_text(el.key) : std::string(el.key);
}

class Walker {
 public:
  Walker(JsonbValue* buf, JsonbBytes view, PathEditMode mode) : buf_(buf), view_(view), mode_(mode) {}

  EngineResult<std::vector<JsonbTrailEntry>> walk(const JsonPath& path) {
    std::vector<JsonbTrailEntry> trail;
    trail.reserve(path.elements.size());
    std::uint64_t pos = 0;
    const auto& els = path.elements;
    for (std::size_t i = 0; i < els.size();) {
      const PathElement& el = els[i];
      const bool combined = el.kind != PathElement::Kind::ArrayPosition && i + 1 < els.size() &&
                            els[i + 1].kind == PathElement::Kind::ArrayPosition;
      JsonbTrailEntry entry;
      // Insert refuses an existing target, not the existing containers on the way to it.
      refuse_existing_ = mode_ == PathEditMode::Insert && i + (combined ? 2 : 1) == els.size();
      if (combined) {
        MERIDRA_TRY(entry, el.kind == PathElement::Kind::Root ? root_position_step(els[i + 1], pos)
                                                               : key_position_step(el, els[i + 1], pos));
        i += 2;
      } else {
        switch (el.kind) {
          case PathElement::Kind::Root: {
            // The document always exists: inserting at '$' itself leaves it as it is.
            if (refuse_existing_) return Err{walk_error("Cant replace")};
            MERIDRA_CHECK(read_jsonb_header(bytes(), pos));
            entry.step = 1;
            entry.base_pos = pos;
            break;
          }
          case PathElement::Kind::Key: {
            MERIDRA_TRY(entry, key_step(el, pos));
            break;
          }
          case PathElement::Kind::ArrayPosition: {
            MERIDRA_TRY(entry, array_step(el, pos));
            break;
          }
        }
        i += 1;
      }
      trail.push_back(entry);
      pos = entry.reached();
      // Every step that creates ends on the placeholder it made.
      at_placeholder_ = entry.inserted > 0;
    }
    return trail;
  }

  std::optional<JsonbValue> before;

 private:
  JsonbBytes bytes() const { return buf_ ? JsonbBytes(*buf_) : view_; }
  bool creates() const { return mode_ != PathEditMode::Replace; }

  void insert_at(std::uint64_t at, std::span<const std::uint8_t> data) {
    if (!before) before = *buf_;
    buf_->insert(buf_->begin() + static_cast<std::ptrdiff_t>(at), data.begin(), data.end());
  }

  EngineResult<std::uint64_t> payload_end(std::uint64_t pos, const JsonbHeader& h) const {
    return jsonb_checked_end(bytes().size(), pos + h.header_len, h.payload_size);
  }

  // The member of the object at `pos` whose key stands for `target`; none when absent.
  EngineResult<std::optional<Member>> find_member(std::uint64_t pos, const JsonbHeader& h, std::string_view target,
                                                  std::uint64_t& end) const {
    const JsonbBytes b = bytes();
    MERIDRA_TRY(end, payload_end(pos, h));
    for (std::uint64_t p = pos + h.header_len; p < end;) {
      MERIDRA_TRY(const JsonbHeader kh, read_jsonb_header(b, p));
      if (!is_jsonb_text(kh.element_type)) return Err{walk_error("Key should be string")};
      MERIDRA_TRY(const std::uint64_t value_pos, jsonb_checked_end(b.size(), p + kh.header_len, kh.payload_size));
      const std::string_view key(reinterpret_cast<const char*>(b.data()) + p + kh.header_len, kh.payload_size);
      if (value_pos >= end || !meridra::common::is_valid_utf8(key)) return Err{malformed_json()};
      MERIDRA_TRY(const std::uint64_t value_end, jsonb_element_end(b, value_pos));
      if (value_end > end) return Err{malformed_json()};
      bool match;
      if (kh.element_type == JsonbElementType::Text || kh.element_type == JsonbElementType::TextRaw) {
        match = key == target;
      } else {
        auto chars = decode_jsonb_text(key, kh.element_type);
        if (!chars.ok()) return Err{malformed_json()};
        match = *chars == target;
      }
      if (match) return std::optional<Member>(Member{p, value_pos});
      p = value_end;
    }
    return std::optional<Member>();
  }

  // Walks the children of the array at `pos`, stopping at ordinal `want` when given.
  EngineResult<ArrayScan> scan_array(std::uint64_t pos, const JsonbHeader& h, std::optional<std::uint64_t> want) const {
    ArrayScan s{};
    MERIDRA_TRY(s.end, payload_end(pos, h));
    for (std::uint64_t p = pos + h.header_len; p < s.end; ++s.count) {
      const std::uint64_t child = p;
      MERIDRA_TRY(p, jsonb_element_end(bytes(), p));
      if (p > s.end) return Err{malformed_json()};
      if (want && s.count == *want) {
        s.found = child;
        return s;
      }
    }
    return s;
  }

  // The child at `index` counted from the end (index < 0), or the error `missing`.
  EngineResult<std::uint64_t> child_from_end(std::uint64_t pos, const JsonbHeader& h, std::int64_t index,
                                             const std::string& missing) const {
    MERIDRA_TRY(const ArrayScan all, scan_array(pos, h, std::nullopt));
    // count <= buffer size, so neither the sum nor its comparison can overflow.
    const std::int64_t ordinal = static_cast<std::int64_t>(all.count) + index;
    if (ordinal < 0) return Err{EngineError::parse(missing)};
    MERIDRA_TRY(const ArrayScan at, scan_array(pos, h, static_cast<std::uint64_t>(ordinal)));
    return *at.found;
  }

  // Appends a placeholder to the array at `pos` and counts it in the array's header at once.
  EngineResult<JsonbTrailEntry> append_counted(std::uint64_t pos, const JsonbHeader& h, std::uint64_t end,
                                               std::uint64_t step, std::uint64_t key_pos) {
    insert_at(end, std::span<const std::uint8_t>(&kPlaceholder, 1));
    MERIDRA_TRY(const std::size_t n, place_jsonb_header(*buf_, pos, JsonbElementType::Array, h.payload_size + 1, true));
    const std::int64_t growth = static_cast<std::int64_t>(n) - h.header_len;
    JsonbTrailEntry e{1, end + static_cast<std::uint64_t>(growth), step, key_pos, pos, 1 + growth};
    return e;
  }

  // Appends a member named `chars` with the value bytes `value` at the object's payload end `end`.
  EngineResult<JsonbTrailEntry> create_member(std::uint64_t end, std::string_view chars,
                                              std::span<const std::uint8_t> value) {
    // Keys whose characters JSON must escape are stored raw, so that they are escaped when written.
    const JsonbElementType type = needs_json_escape(chars) ? JsonbElementType::TextRaw : JsonbElementType::Text;
    MERIDRA_TRY(const EncodedJsonbHeader kh, write_jsonb_header(chars.size(), type));
    std::vector<std::uint8_t> member(kh.bytes.begin(), kh.bytes.begin() + kh.len);
    member.insert(member.end(), chars.begin(), chars.end());
    member.insert(member.end(), value.begin(), value.end());
    insert_at(end, member);
    JsonbTrailEntry e;
    e.key_pos = end;
    e.base_pos = end + kh.len + chars.size();
    e.inserted = static_cast<std::int64_t>(member.size());
    return e;
  }

  EngineResult<JsonbTrailEntry> key_step(const PathElement& el, std::uint64_t pos) {
    MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(bytes(), pos));
    if (h.element_type != JsonbElementType::Object) return Err{walk_error("Looks like this is noop")};
    const std::string target = path_key_chars(el);
    std::uint64_t end = 0;
    MERIDRA_TRY(const std::optional<Member> m, find_member(pos, h, target, end));
    if (m) {
      if (refuse_existing_) return Err{walk_error("Cant replace")};
      JsonbTrailEntry e;
      e.key_pos = m->key_pos;
      e.base_pos = m->value_pos;
      return e;
    }
    if (!creates()) return Err{walk_error("Mode does not allow insert cannot create new key!")};
    return create_member(end, target, std::span<const std::uint8_t>(&kPlaceholder, 1));
  }

  // The existing child of the array at `pos` that position `n` names, as the entry of a step of kind
  // `step`; none when `n` names the place right after the last child and the mode creates, with that
  // place in `append_at`.
  EngineResult<std::optional<JsonbTrailEntry>> child_step(std::uint64_t pos, const JsonbHeader& h,
                                                         std::optional<std::int64_t> n, std::uint64_t step,
                                                         std::uint64_t key_pos, const std::string& negative_missing,
                                                         std::uint64_t& append_at) const {
    std::optional<std::uint64_t> child;
    if (n && *n < 0) {
      MERIDRA_TRY(child, child_from_end(pos, h, *n, negative_missing));
    } else {
      MERIDRA_TRY(const ArrayScan s, scan_array(pos, h, n ? std::optional<std::uint64_t>(*n) : std::nullopt));
      child = s.found;
      // Only the place right after the last element can be created.
      if (!child && (!creates() || (n && static_cast<std::uint64_t>(*n) != s.count))) {
        return Err{walk_error("Not found!")};
      }
      append_at = s.end;
    }
    if (!child) return std::optional<JsonbTrailEntry>();
    if (refuse_existing_) return Err{walk_error("Not found!")};
    return std::optional<JsonbTrailEntry>(JsonbTrailEntry{1, *child, step, key_pos, pos, 0});
  }

  EngineResult<JsonbTrailEntry> array_step(const PathElement& el, std::uint64_t pos) {
    MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(bytes(), pos));
    const std::optional<std::int64_t> n = el.position;
    if (h.element_type == JsonbElementType::Array) {
      std::uint64_t end = 0;
      MERIDRA_TRY(const auto existing, child_step(pos, h, n, 2, 0, "Element with negative index not found", end));
      if (existing) return *existing;
      // The array is the previous entry's element: its header is rewritten with that entry.
      insert_at(end, std::span<const std::uint8_t>(&kPlaceholder, 1));
      return JsonbTrailEntry{1, end, 2, 0, pos, 1};
    }
    if (h.element_type == JsonbElementType::Object && h.payload_size == 0 && at_placeholder_ && (!n || *n == 0)) {
      // The placeholder the previous step made becomes an array holding the new element. An empty object
      // that was in the document is a value like any other: an edit never replaces it on the way. The
      // header keeps its length, so the element lands right after it.
      if (!before) before = *buf_;
      (*buf_)[pos] =
          static_cast<std::uint8_t>(((*buf_)[pos] & 0xF0) | static_cast<std::uint8_t>(JsonbElementType::Array));
      insert_at(pos + h.header_len, std::span<const std::uint8_t>(&kPlaceholder, 1));
      return JsonbTrailEntry{1, pos + h.header_len, 2, 0, pos, 1};
    }
    return Err{walk_error("Key should be string")};
  }

  EngineResult<JsonbTrailEntry> root_position_step(const PathElement& el, std::uint64_t pos) {
    MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(bytes(), pos));
    if (h.element_type != JsonbElementType::Array) return Err{walk_error("Root is not an array")};
    std::uint64_t end = 0;
    MERIDRA_TRY(const auto existing,
                child_step(pos, h, el.position, 1, 0, "Element with negative index not found", end));
    if (existing) return *existing;
    return append_counted(pos, h, end, 1, 0);
  }

  EngineResult<JsonbTrailEntry> key_position_step(const PathElement& key, const PathElement& el, std::uint64_t pos) {
    MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(bytes(), pos));
    if (h.element_type != JsonbElementType::Object) return Err{walk_error("Not an object")};
    const std::optional<std::int64_t> n = el.position;
    const std::string target = path_key_chars(key);
    std::uint64_t end = 0;
    MERIDRA_TRY(const std::optional<Member> m, find_member(pos, h, target, end));
    if (!m) {
      if (!creates()) return Err{walk_error("Not found")};
      if (n && *n != 0) return Err{walk_error("cant create new arr with idx")};
      MERIDRA_TRY(JsonbTrailEntry e, create_member(end, target, kArrayOfOne));
      e.in_array = 1;
      e.element_pos = e.base_pos + 1;
      return e;
    }
    MERIDRA_TRY(const JsonbHeader vh, read_jsonb_header(bytes(), m->value_pos));
    if (vh.element_type != JsonbElementType::Array) return Err{walk_error("Should be array")};
    if (!n && !creates()) return Err{walk_error("Cant insert")};
    const std::string negative_missing =
        n && *n < 0 ? "ERROR: Element at negative index " + std::to_string(*n) + " not found" : "";
    std::uint64_t arr_end = 0;
    MERIDRA_TRY(const auto existing, child_step(m->value_pos, vh, n, 0, m->key_pos, negative_missing, arr_end));
    if (existing) return *existing;
    return append_counted(m->value_pos, vh, arr_end, 0, m->key_pos);
  }

  JsonbValue* buf_;
  JsonbBytes view_;
  PathEditMode mode_;
  bool refuse_existing_ = false;
  // The element the walk stands on is a placeholder this walk created (only in the modes that create).
  bool at_placeholder_ = false;
};

}  // namespace

EngineResult<JsonbWalk> jsonb_navigate_path(JsonbValue& buf, const JsonPath& path, PathEditMode mode) {
  Walker w(&buf, {}, mode);
  auto trail = w.walk(path);
  if (!trail.ok()) {
    if (w.before) buf = std::move(*w.before);
    return Err{std::move(trail).error()};
  }
  return JsonbWalk{std::move(trail).value(), std::move(w.before)};
}

EngineResult<std::uint64_t> jsonb_locate_path(JsonbBytes bytes, const JsonPath& path) {
  Walker w(nullptr, bytes, PathEditMode::Replace);
  MERIDRA_TRY(const auto trail, w.walk(path));
  if (trail.empty()) return Err{malformed_json()};
  return trail.back().reached();
}

EngineStatus jsonb_adjust_ancestor_sizes(JsonbValue& buf, std::span<const JsonbTrailEntry> trail, std::int64_t delta) {
  for (auto it = trail.rbegin(); it != trail.rend(); ++it) {
    MERIDRA_TRY(delta, resize_jsonb_container(buf, it->reached(), delta));
    // For a step that began at a key or the root the array is in no other entry; for an array position
    // alone it is the element of the previous entry and is rewritten there.
    if (it->in_array && it->step != 2) {
      MERIDRA_TRY(delta, resize_jsonb_container(buf, it->base_pos, delta));
    }
    delta += it->inserted;
  }
  return Unit{};
}

}  // namespace quorl::core
