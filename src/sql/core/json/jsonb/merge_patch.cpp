/*
 * Works through the patch breadth first and edits the target in place. A queue item pairs a target
 * path with the offset of a patch object; `collect` checks and lists that object's members, and
 * `apply` removes, sets or queues each one. Target places are kept as paths and walked again from
 * the root for each edit, since an edit can shift offsets, while the patch is only read and its
 * offsets stay valid.
 */
#include "sql/core/json/jsonb/merge_patch.hpp"

#include <deque>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "sql/core/json/jsonb/located_element.hpp"
#include "sql/core/json/jsonb/path_walk.hpp"
#include "sql/core/json/jsonb/strings.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;

namespace {

struct PatchItem {
  JsonPath path;           // a place in the target
  std::uint64_t patch_pos; // the patch object to merge there
};

// One member of a patch object, its value given as offsets into the patch with `value_end` one
// past the last byte. The key views the patch or, when it had to be decoded, a string in `keys_`.
struct PatchMember {
  std::string_view key;     // the key's characters
  std::uint64_t value_pos;
  std::uint64_t value_end;
  JsonbElementType value_type;
};

// With the size bits zero, the type byte alone is a complete object with no members.
constexpr std::uint8_t kEmptyObject = static_cast<std::uint8_t>(JsonbElementType::Object);

class Merger {
 public:
  Merger(JsonbValue& target, JsonbBytes patch) : target_(target), patch_(patch) {}

  EngineStatus run() {
    MERIDRA_TRY(const JsonbHeader root, read_jsonb_header(patch_, 0));
    if (root.element_type != JsonbElementType::Object) {
      MERIDRA_TRY(const std::uint64_t end, jsonb_element_end(patch_, 0));
      target_.assign(patch_.begin(), patch_.begin() + static_cast<std::ptrdiff_t>(end));
      return Unit{};
    }
    auto target_root = read_jsonb_header(target_, 0);
    // A target that is no object, or cannot be read, counts as empty: 5 patched with {"a":1} gives
    // {"a":1}.
    if (!target_root.ok() || target_root->element_type != JsonbElementType::Object) target_.assign(1, kEmptyObject);
    std::deque<PatchItem> queue;
    queue.push_back({JsonPath{{PathElement::root()}, nullptr}, 0});
    while (!queue.empty()) {
      PatchItem item = std::move(queue.front());
      queue.pop_front();
      MERIDRA_TRY(const JsonbHeader h, read_jsonb_header(patch_, item.patch_pos));
      if (h.element_type != JsonbElementType::Object) continue;
      // The whole object is checked before its first member is applied. Members then go in stored
      // order, so of two plain values under a repeated key the later one wins.
      MERIDRA_TRY(const std::vector<PatchMember> members, collect(item.patch_pos, h));
      for (const PatchMember& m : members) {
        JsonPath child = item.path;
        // The key is decoded already; `false` marks it unquoted, so the walk does not decode it
        // again.
        child.elements.push_back(PathElement::make_key(m.key, false));
        MERIDRA_CHECK(apply(child, m, queue));
      }
    }
    return Unit{};
  }

 private:
  EngineResult<std::vector<PatchMember>> collect(std::uint64_t pos, const JsonbHeader& h) {
    MERIDRA_TRY(const std::uint64_t end, jsonb_checked_end(patch_.size(), pos + h.header_len, h.payload_size));
    std::vector<PatchMember> members;
    for (std::uint64_t p = pos + h.header_len; p < end;) {
      MERIDRA_TRY(const JsonbHeader kh, read_jsonb_header(patch_, p));
      if (!is_jsonb_text(kh.element_type)) return Err{EngineError::parse("Invalid key type")};
      MERIDRA_TRY(const std::uint64_t value_pos, jsonb_checked_end(patch_.size(), p + kh.header_len, kh.payload_size));
      const std::string_view raw(reinterpret_cast<const char*>(patch_.data()) + p + kh.header_len, kh.payload_size);
      if (value_pos >= end || !meridra::common::is_valid_utf8(raw)) return Err{malformed_json()};
      MERIDRA_TRY(const JsonbHeader vh, read_jsonb_header(patch_, value_pos));
      MERIDRA_TRY(const std::uint64_t value_end, jsonb_element_end(patch_, value_pos));
      if (value_end > end) return Err{malformed_json()};
      std::string_view key = raw;
      if (kh.element_type == JsonbElementType::TextJ || kh.element_type == JsonbElementType::Text5) {
        auto chars = decode_jsonb_text(raw, kh.element_type);
        if (!chars.ok()) return Err{malformed_json()};
        // Growing a deque at the end leaves its strings where they are, so views taken earlier
        // stay valid.
        key = keys_.emplace_back(std::move(chars).value());
      }
      members.push_back({key, value_pos, value_end, vh.element_type});
      p = value_end;
    }
    return members;
  }

  JsonbBytes value_bytes(const PatchMember& m) const {
    return patch_.subspan(m.value_pos, m.value_end - m.value_pos);
  }

  // Sets the member at `path` to `value`, creating it when missing; a walk or store that fails leaves
  // the target as it was.
  void set_member(const JsonPath& path, JsonbBytes value) {
    auto walk = jsonb_navigate_path(target_, path, PathEditMode::Set);
    if (!walk.ok()) return;
    // Set mode leaves a placeholder for a missing member; `before` holds a copy only if the walk
    // inserted one.
    if (!replace_located_element(target_, value, std::move(walk->trail)).ok() && walk->before) {
      target_ = std::move(*walk->before);
    }
  }

  EngineStatus apply(const JsonPath& path, const PatchMember& m, std::deque<PatchItem>& queue) {
    if (m.value_type == JsonbElementType::Null) {
      auto walk = jsonb_navigate_path(target_, path, PathEditMode::Replace);
      // A member that is not there needs no removal.
      if (!walk.ok()) return Unit{};
      return remove_located_element(target_, std::move(walk->trail));
    }
    if (m.value_type != JsonbElementType::Object) {
      set_member(path, value_bytes(m));
      return Unit{};
    }
    auto walk = jsonb_navigate_path(target_, path, PathEditMode::Replace);
    if (!walk.ok()) {
      set_member(path, JsonbBytes(&kEmptyObject, 1));
    } else {
      // The path ends in a key, so `base_pos` is the start of the member's value. With target
      // {"a":5} and patch {"a":{"b":null,"c":1}}, the 5 becomes the patch object, then its queue
      // item removes b and sets c, leaving {"a":{"c":1}}.
      const std::vector<JsonbTrailEntry> trail = walk->trail;
      MERIDRA_TRY(const JsonbElementType existing, jsonb_element_type_at(target_, trail.back().base_pos));
      // The patch object's copy is merged into by the queue like any other object, which drops its nulls.
      if (existing != JsonbElementType::Object) MERIDRA_CHECK(replace_located_element(target_, value_bytes(m), trail));
    }
    queue.push_back({path, m.value_pos});
    return Unit{};
  }

  JsonbValue& target_;
  JsonbBytes patch_;
  std::deque<std::string> keys_;  // decoded keys, borrowed by the queued paths
};

}  // namespace

// `patch` must not view `target`, which is edited while the patch is still being read.
EngineStatus jsonb_merge_patch(JsonbValue& target, JsonbBytes patch) { return Merger(target, patch).run(); }

}  // namespace quorl::core
