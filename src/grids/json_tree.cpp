/*
 * Turns JSON text into a tree of values by recursive descent, and looks members up in that tree.
 * parse_json runs one Reader over the text: value() chooses by the next character which method
 * reads on, and array() and object() call value() again for what they hold. They share one
 * position in the text, which only moves forward. The first error gives an empty optional that is
 * passed up unchanged, so parse_json returns either a whole tree or an error.
 */
#include "grids/json_tree.hpp"

#include <charconv>
#include <optional>
#include <system_error>

#include "common/numbers.hpp"
#include "common/utf8.hpp"

namespace meridra::grids {
namespace {

// Holds a view, so the text must outlive the reader; the strings in the tree are copies and do not
// need it. pos_ never passes the end of the text, which the subtraction in hex4() and the substr
// calls rely on.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<JsonValue> document() {
    auto v = value(0);
    if (!v) return std::nullopt;
    skip_ws();
    // In "1 2" the value ends at position 1 and the whitespace at 2, short of the size 3, so the
    // text is refused.
    if (pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  bool at_end() const { return pos_ >= s_.size(); }
  // The '\0' at the end equals none of the characters the callers test for, so they need no end
  // check of their own.
  char peek() const { return at_end() ? '\0' : s_[pos_]; }
  void skip_ws() {
    while (!at_end() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  // Moves on only when the whole word matches, so value() can try one word after another from the
  // same place. What follows is left to the caller, which refuses the x in "nullx".
  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // `open` arrays and objects enclose this value.
  std::optional<JsonValue> value(std::size_t open) {
    skip_ws();
    const char c = peek();
    if (c == '{' || c == '[') {
      // Tested before the recursion, so it also bounds the depth of the call stack. document()
      // starts at 0: the 64th nested container gets open = 64, the 65th is refused.
      if (open + 1 > kMaxJsonNesting) return std::nullopt;
      return c == '{' ? object(open + 1) : array(open + 1);
    }
    if (c == '"') {
      auto t = string();
      if (!t) return std::nullopt;
      return JsonValue{std::move(*t)};
    }
    if (literal("null")) return JsonValue{nullptr};
    if (literal("true")) return JsonValue{true};
    if (literal("false")) return JsonValue{false};
    return number();
  }

  // Takes the longest piece shaped like a number and lets parse_double judge it. A character that
  // starts no value leaves the piece empty, which is how value() refuses it.
  std::optional<JsonValue> number() {
    const std::size_t start = pos_;
    auto digits = [&] {
      while (!at_end() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    };
    if (peek() == '-') ++pos_;
    digits();
    if (peek() == '.') {
      ++pos_;
      digits();
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      digits();
    }
    const std::string_view piece = s_.substr(start, pos_ - start);
    // parse_double would also take "+1"; the piece can only start with '-' or a digit here.
    if (piece.empty() || piece.front() == '+') return std::nullopt;
    auto v = common::parse_double(piece);
    if (!v) return std::nullopt;
    JsonNumber n{*v, std::nullopt};
    // "7" keeps its digits; "-7" and "7.0" do not. 18446744073709551616 (2^64) overflows in
    // from_chars and keeps only its double.
    if (piece.find_first_not_of("0123456789") == std::string_view::npos) {
      std::uint64_t digits = 0;
      auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), digits);
      if (ec == std::errc() && end == piece.data() + piece.size()) n.digits = digits;
    }
    return JsonValue{n};
  }

  std::optional<unsigned> hex4() {
    if (s_.size() - pos_ < 4) return std::nullopt;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return v;
  }

  std::optional<std::string> string() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      if (at_end()) return std::nullopt;
      const char c = s_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);  // multi-byte sequences and control characters alike
        continue;
      }
      if (at_end()) return std::nullopt;
      const char e = s_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto hi = hex4();
          if (!hi) return std::nullopt;
          char32_t cp = *hi;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;  // a low surrogate alone
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!literal("\\u")) return std::nullopt;
            auto lo = hex4();
            if (!lo || *lo < 0xDC00 || *lo > 0xDFFF) return std::nullopt;
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
          }
          common::append_utf8(out, cp);
          break;
        }
        default: return std::nullopt;
      }
    }
  }

  std::optional<JsonValue> array(std::size_t open) {
    ++pos_;
    JsonValue::Array items;
    skip_ws();
    // An empty array has to be caught here, since value() refuses a ']'. For the same reason
    // "[1,]" is an error.
    if (peek() == ']') {
      ++pos_;
      return JsonValue{std::move(items)};
    }
    while (true) {
      auto v = value(open);
      if (!v) return std::nullopt;
      items.push_back(std::move(*v));
      skip_ws();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() != ']') return std::nullopt;
      ++pos_;
      return JsonValue{std::move(items)};
    }
  }

  std::optional<JsonValue> object(std::size_t open) {
    ++pos_;
    JsonValue::Object members;
    skip_ws();
    if (peek() == '}') {
      ++pos_;
      return JsonValue{std::move(members)};
    }
    while (true) {
      skip_ws();
      if (peek() != '"') return std::nullopt;
      auto key = string();
      if (!key) return std::nullopt;
      skip_ws();
      if (peek() != ':') return std::nullopt;
      ++pos_;
      auto v = value(open);
      if (!v) return std::nullopt;
      // A repeated key is stored again, not merged, so find() and find_last() can differ: for
      // {"a":1,"a":2} they give 1 and 2.
      members.push_back(JsonMember{std::move(*key), std::move(*v)});
      skip_ws();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() != '}') return std::nullopt;
      ++pos_;
      return JsonValue{std::move(members)};
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

const double* JsonValue::number() const noexcept {
  const JsonNumber* n = std::get_if<JsonNumber>(&value);
  return n ? &n->value : nullptr;
}

std::optional<std::uint64_t> JsonValue::digits() const noexcept {
  const JsonNumber* n = std::get_if<JsonNumber>(&value);
  return n ? n->digits : std::nullopt;
}

const JsonValue* JsonValue::find(std::string_view key) const noexcept {
  const Object* o = object();
  if (!o) return nullptr;
  for (const JsonMember& m : *o) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

const JsonValue* JsonValue::find_last(std::string_view key) const noexcept {
  const Object* o = object();
  if (!o) return nullptr;
  for (auto it = o->rbegin(); it != o->rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

engine::OpResult<JsonValue> parse_json(std::string_view text) {
  auto v = Reader(text).document();
  if (!v) return engine::illegal_value();
  return std::move(*v);
}

}  // namespace meridra::grids
