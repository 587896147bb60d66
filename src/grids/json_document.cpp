#include "grids/json_document.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace meridra::grids {
namespace {

using nlohmann::json;

// Builds the tree from the parser's events. Containers are filled in place: a pointer to an element
// stays valid while it is open, because nothing is added beside it until it closes. The value of a key
// that the rules drop (a repeated key under RepeatedKey::First) is read but stored nowhere, nested
// containers included; they still count towards the nesting limit.
class TreeBuilder {
 public:
  explicit TreeBuilder(JsonRules::RepeatedKey repeated) : repeated_(repeated) {}

  json& document() { return root_; }

  bool null() { return value(nullptr); }
  bool boolean(bool b) { return value(b); }
  bool number_integer(json::number_integer_t v) { return value(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
  bool string(json::string_t& s) { return value(std::move(s)); }
  bool binary(json::binary_t&) { return false; }  // never in JSON text
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& k) {
    json* object = open_.back();
    if (object == nullptr || (repeated_ == JsonRules::RepeatedKey::First && object->contains(k))) {
      slot_ = nullptr;
    } else {
      slot_ = &(*object)[k];
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // Where a new value goes: the document, the end of the open array, or the slot of the last key;
  // nullptr when it is dropped.
  json* place(json v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json* parent = open_.back();
    if (parent == nullptr) return nullptr;
    if (parent->is_array()) {
      parent->push_back(std::move(v));
      return &parent->back();
    }
    json* target = std::exchange(slot_, nullptr);
    if (target != nullptr) *target = std::move(v);
    return target;
  }

  bool value(json v) {
    place(std::move(v));
    return true;
  }

  bool open(json container) {
    if (open_.size() >= kMaxJsonNesting) return false;
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  JsonRules::RepeatedKey repeated_;
  json root_;
  std::vector<json*> open_;  // the open arrays and objects, innermost last; nullptr for a dropped one
  json* slot_ = nullptr;
};

}  // namespace

engine::OpResult<json> read_json_document(std::string_view text, JsonRules rules) {
  // The parser itself skips a byte-order mark at the start; a format that does not allow one refuses it.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (!rules.byte_order_mark && text.starts_with(kByteOrderMark)) return engine::illegal_value();
  TreeBuilder builder(rules.repeated_key);
  // Strict: nothing but whitespace may follow the value. The parser keeps its own nesting on a heap
  // stack, not in recursion, and stops at the first event the builder refuses.
  if (!json::sax_parse(text.begin(), text.end(), &builder)) return engine::illegal_value();
  return std::move(builder.document());
}

}  // namespace meridra::grids
