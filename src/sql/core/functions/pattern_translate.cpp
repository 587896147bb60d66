/*
 * Rewrites LIKE and GLOB patterns as regular-expression text in one left-to-right pass. Both
 * translators draw whole characters from a Chars cursor, turn wildcards into . or .*, and send
 * literal characters through escape_regex_char, so that these carry no regular-expression meaning.
 * The ^ and $ around the result make the match cover the whole text.
 */
#include "sql/core/functions/pattern_translate.hpp"

#include "common/utf8.hpp"

namespace quorl::core {

namespace {

bool is_meta(char c) {
  switch (c) {
    case '\\': case '.': case '+': case '*': case '?': case '(': case ')': case '|': case '[': case ']':
    case '{': case '}': case '^': case '$': case '#': case '&': case '-': case '~': return true;
    default: return false;
  }
}

// The characters of a pattern, each as its bytes (an invalid byte stands alone).
class Chars {
 public:
  explicit Chars(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  // Call only while done() is false; the decoded length is also what moves next() forward.
  std::string_view peek() const { return text_.substr(pos_, meridra::common::decode_utf8(text_, pos_).length); }
  std::string_view next() {
    std::string_view c = peek();
    pos_ += c.size();
    return c;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

void escape_regex_char(std::string& out, std::string_view ch) {
  if (ch.size() == 1 && is_meta(ch[0])) out.push_back('\\');
  out += ch;
}

std::string like_to_regex(std::string_view pattern, std::optional<std::string_view> escape) {
  std::string out = "^";
  Chars chars(pattern);
  while (!chars.done()) {
    std::string_view c = chars.next();
    if (escape && c == *escape) {
      if (!chars.done()) escape_regex_char(out, chars.next());
    } else if (c == "%") {
      out += ".*";
    } else if (c == "_") {
      out += '.';
    } else {
      escape_regex_char(out, c);
    }
  }
  out += '$';
  return out;
}

std::optional<std::string> glob_to_regex(std::string_view pattern) {
  std::string out = "^";
  Chars chars(pattern);
  while (!chars.done()) {
    std::string_view c = chars.next();
    if (c == "*") {
      out += ".*";
    } else if (c == "?") {
      out += '.';
    } else if (c == "[") {
      out += '[';
      if (chars.done()) return std::nullopt;
      if (chars.peek() == "^") {
        out += '^';
        chars.next();
        if (chars.done()) return std::nullopt;
      }
      // A ] right after the opening is a member, and so is a - there (escaped, so not a range).
      if (chars.peek() == "]") {
        out += "\\]";
        chars.next();
      } else {
        escape_regex_char(out, chars.next());
      }
      bool closed = false;
      while (!chars.done()) {
        std::string_view m = chars.next();
        if (m == "]") {
          out += ']';
          closed = true;
          break;
        }
        // Past the first member a - stays bare and can form a range: [a-c]* becomes ^[a-c].*$,
        // whereas [-a] becomes ^[\-a]$.
        if (m == "-") {
          out += '-';
        } else {
          escape_regex_char(out, m);
        }
      }
      // The pattern [] ends here too, since its ] was taken as a member and nothing closes the
      // class.
      if (!closed) return std::nullopt;
    } else {
      escape_regex_char(out, c);
    }
  }
  out += '$';
  return out;
}

}  // namespace quorl::core
