// Identifiers of the syntax tree. A name keeps the exact text the user wrote, quotes included, so that SQL
// regenerated from a tree shows names as written; whether two names denote the same object is decided by
// names_equal, which ignores the quoting style and ASCII letter case. Comparison and hashing walk the stored
// text through QuotedIterator and never allocate. Nothing here shares state except the per-thread key source
// of DistinctNames; a set built on one thread may be read on another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii_case.hpp"

namespace quorl::parser {

struct ParseFailure;

// One identifier exactly as written ("a b", [x], `y`, 'z' or bare). Display of an empty name is "".
struct Name {
  std::string text;
  Name() = default;
  explicit Name(std::string t) : text(std::move(t)) {}
  std::string display() const;
};

// Unqualified identifier inside an expression and function names; compared byte for byte.
struct Id {
  std::string text;
  Id() = default;
  explicit Id(std::string t) : text(std::move(t)) {}
};

// schema.name [AS alias]
struct QualifiedName {
  std::optional<Name> db_name;
  Name name;
  std::optional<Name> alias;
  static QualifiedName single(Name n) { return QualifiedName{std::nullopt, std::move(n), std::nullopt}; }
  std::string display() const;
};

// Alias of a result column or FROM item: written with AS, or elided.
struct Alias {
  enum class Kind : uint8_t { As, Elided };
  Kind kind;
  Name name;
  std::string display() const;
};

// Number of one table reference within a statement (assigned by the planner); shown as t{n}.
struct TableReferenceId {
  size_t value = 0;
  bool operator==(const TableReferenceId&) const = default;
  std::string display() const { return "t" + std::to_string(value); }
};

// Cursor over the unescaped inner bytes of a name; borrows the text.
class QuotedIterator {
 public:
  QuotedIterator(const char* pos, const char* end, std::optional<uint8_t> escape)
      : pos_(pos), end_(end), escape_(escape) {}
  // The next unescaped byte, or none at the end. A lone escape byte is malformed (internal error).
  std::optional<uint8_t> next();

 private:
  const char* pos_;
  const char* end_;
  std::optional<uint8_t> escape_;
};

QuotedIterator unquote(std::string_view text);
inline QuotedIterator unquote(const Name& n) { return unquote(std::string_view(n.text)); }
bool names_equal(const Name& a, const Name& b);
bool name_eq_text(const Name& n, std::string_view text);
uint64_t hash_name(uint64_t k0, uint64_t k1, const Name& n);
std::vector<uint8_t> collect_unquoted_bytes(QuotedIterator it);
std::string unquoted_name_text(const Name& n);
// Plain texts equal with ASCII letters folded (keywords, option words).
using meridra::common::equals_ignore_ascii_case;

// Insertion-ordered set of names, unique under names_equal, hashed with per-set random keys.
class DistinctNames {
 public:
  static DistinctNames single(Name n);
  static DistinctNames with_first(Name n);
  // Fails with 'column "{}" specified more than once' when an equal name is present.
  [[nodiscard]] std::optional<ParseFailure> insert(Name n);
  bool contains(const Name& n) const;
  size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const std::vector<Name>& names() const { return names_; }
  auto begin() const { return names_.begin(); }
  auto end() const { return names_.end(); }

 private:
  DistinctNames();
  std::optional<size_t> find(const Name& n, uint64_t h) const;
  uint64_t k0_ = 0, k1_ = 0;
  std::vector<Name> names_;
  std::vector<uint64_t> hashes_;
};

}  // namespace quorl::parser
