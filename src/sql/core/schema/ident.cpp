/*
 * Turns names as SQL writes them into lookup keys, and compares them. A single test, is_quoted,
 * decides for every function here whether a name carries enclosing quotes. normalize_ident chains
 * dequote_identifier and ASCII lowering, while identifiers_equal walks both names byte by byte and
 * builds no string. The two ways must undouble quotes alike, or names could compare equal and yet
 * have different keys.
 */
#include "sql/core/schema/ident.hpp"

#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

// The closing character of a quote pair that `open` begins, or 0.
char closing_quote(char open) {
  switch (open) {
    case '`': return '`';
    case '[': return ']';
    case '"': return '"';
    default: return 0;
  }
}

bool is_quoted(std::string_view name) {
  // The size test keeps a lone quote character from counting as both the opening and the closing
  // one.
  return name.size() >= 2 && closing_quote(name.front()) != 0 && name.back() == closing_quote(name.front());
}

}  // namespace

std::string_view strip_identifier_quotes(std::string_view name) noexcept {
  return is_quoted(name) ? name.substr(1, name.size() - 2) : name;
}

bool is_rowid_name(std::string_view normalized) noexcept {
  return equals_ignore_ascii_case(normalized, "rowid") || equals_ignore_ascii_case(normalized, "oid") ||
         equals_ignore_ascii_case(normalized, "_rowid_");
}

std::string normalize_ident(std::string_view name) { return unquoted_name_key(dequote_identifier(name)); }

std::string unquoted_name_key(std::string_view unquoted) { return to_ascii_lower(unquoted); }

std::string dequote_identifier(std::string_view name) {
  if (!is_quoted(name)) return std::string(name);
  const char quote = name.front();
  std::string_view inner = name.substr(1, name.size() - 2);
  if (quote == '[') return std::string(inner);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    // Skips the second of a doubled pair, so that "a""b" gives a"b.
    if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
  }
  return out;
}

namespace {

// The bytes of a name as dequote_identifier gives them, walked without a copy.
class DequotedBytes {
 public:
  // Differing sizes mean that quotes were stripped, so name.front() is read only when the name is
  // not empty.
  explicit DequotedBytes(std::string_view name) noexcept
      : inner_(strip_identifier_quotes(name)),
        escape_(inner_.size() != name.size() && name.front() != '[' ? name.front() : '\0') {}
  // The next byte, or -1 at the end.
  int next() noexcept {
    if (at_ >= inner_.size()) return -1;
    const char c = inner_[at_++];
    if (escape_ != '\0' && c == escape_ && at_ < inner_.size() && inner_[at_] == escape_) ++at_;
    // The cast keeps bytes from 0x80 up from being negative and mistaken for the end mark.
    return static_cast<unsigned char>(c);
  }

 private:
  std::string_view inner_;
  char escape_;
  std::size_t at_ = 0;
};

}  // namespace

bool identifiers_equal(std::string_view left, std::string_view right) noexcept {
  DequotedBytes a(left), b(right);
  for (;;) {
    const int x = a.next(), y = b.next();
    // The sign tests come before the casts, which would turn the end mark into a byte.
    if (x != y && (x < 0 || y < 0 || ascii_lower(static_cast<char>(x)) != ascii_lower(static_cast<char>(y)))) {
      return false;
    }
    if (x < 0) return true;
  }
}

std::vector<std::string> collect_unquoted_names(const std::vector<parser::IndexedColumn>& columns) {
  std::vector<std::string> out;
  out.reserve(columns.size());
  for (const parser::IndexedColumn& c : columns) out.push_back(normalize_ident(c.col_name.text));
  return out;
}

std::vector<std::string> collect_unquoted_name_list(const std::vector<parser::Name>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const parser::Name& n : names) out.push_back(normalize_ident(n.text));
  return out;
}

}  // namespace quorl::core
