/*
 * Compares, hashes and prints identifiers that are stored as written, and keeps sets of distinct
 * ones. Equality and hashing both read a name through unquote and QuotedIterator::next and fold
 * ASCII case, so equal names hash alike under the same keys. DistinctNames depends on that: it
 * hashes a name with its own keys, scans the stored hashes, and lets names_equal confirm a match.
 * Its names and hashes are parallel vectors that must grow together.
 */
#include "sql/parser/ast/name.hpp"

#include <random>

#include "common/invariant.hpp"
#include "common/utf8.hpp"
#include "sql/parser/errors.hpp"

namespace quorl::parser {

std::string Name::display() const { return text.empty() ? std::string("\"\"") : text; }

std::string QualifiedName::display() const {
  std::string out;
  if (db_name) out = db_name->display() + ".";
  out += name.display();
  if (alias) out += " AS " + alias->display();
  return out;
}

std::string Alias::display() const { return kind == Kind::As ? "AS " + name.display() : name.display(); }

// Only the first byte selects the quoting style, and the last byte is dropped without being
// compared with it, so the caller must pass a complete token. The iterator borrows the text, which
// must outlive it.
QuotedIterator unquote(std::string_view text) {
  if (text.empty()) return QuotedIterator(text.data(), text.data(), std::nullopt);
  const char* b = text.data();
  const char* e = b + text.size();
  auto first = static_cast<uint8_t>(text[0]);
  switch (first) {
    case '"':
    case '\'':
    case '`':
      MERIDRA_INVARIANT(text.size() >= 2, "Malformed string literal: lone opening quote");
      return QuotedIterator(b + 1, e - 1, first);
    case '[':
      MERIDRA_INVARIANT(text.size() >= 2, "Malformed string literal: lone opening bracket");
      // Brackets have no escape byte, so each byte between them is returned as it stands.
      return QuotedIterator(b + 1, e - 1, std::nullopt);
    default:
      return QuotedIterator(b, e, std::nullopt);
  }
}

std::optional<uint8_t> QuotedIterator::next() {
  if (pos_ >= end_) return std::nullopt;
  auto b = static_cast<uint8_t>(*pos_++);
  // For "a""b" the range is a""b with escape ": the calls return a, then one quote with its twin
  // skipped, then b.
  if (!escape_ || b != *escape_) return b;
  // A quote character inside the quotes is always doubled.
  MERIDRA_INVARIANT(pos_ < end_ && static_cast<uint8_t>(*pos_) == b,
                    "Malformed string literal: lone quote inside a quoted name");
  ++pos_;
  return b;
}

namespace {
using meridra::common::ascii_lower;

bool walk_equal(QuotedIterator a, QuotedIterator b) {
  for (;;) {
    auto x = a.next();
    auto y = b.next();
    // Stored lengths can't be compared up front, since quotes and doubled quotes count in them;
    // the names are equal only if both walks end together.
    if (!x || !y) return !x && !y;
    if (ascii_lower(*x) != ascii_lower(*y)) return false;
  }
}

// SipHash-1-3 fed one byte at a time.
class SipHasher13 {
 public:
  SipHasher13(uint64_t k0, uint64_t k1)
      : v0_(k0 ^ 0x736f6d6570736575ULL), v1_(k1 ^ 0x646f72616e646f6dULL), v2_(k0 ^ 0x6c7967656e657261ULL),
        v3_(k1 ^ 0x7465646279746573ULL) {}
  void write(uint8_t b) {
    // Bytes fill the word from the low end, and each eighth one triggers a compress: after 9
    // bytes, one word is mixed in and the ninth byte waits in tail_.
    tail_ |= static_cast<uint64_t>(b) << (8 * (len_ & 7));
    ++len_;
    if ((len_ & 7) == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
  uint64_t finish() {
    // The tail holds at most 7 bytes, leaving the top byte free for the length, which tells inputs
    // apart that differ only in trailing zero bytes. Finishing alters the state, so call it once.
    uint64_t last = tail_ | (static_cast<uint64_t>(len_ & 0xff) << 56);
    compress(last);
    v2_ ^= 0xff;
    for (int i = 0; i < 3; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
  void round() {
    v0_ += v1_; v1_ = rotl(v1_, 13); v1_ ^= v0_; v0_ = rotl(v0_, 32);
    v2_ += v3_; v3_ = rotl(v3_, 16); v3_ ^= v2_;
    v0_ += v3_; v3_ = rotl(v3_, 21); v3_ ^= v0_;
    v2_ += v1_; v1_ = rotl(v1_, 17); v1_ ^= v2_; v2_ = rotl(v2_, 32);
  }
  void compress(uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }
  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;
  uint64_t len_ = 0;
};

struct KeySource {
  uint64_t k0, k1;
  KeySource() {
    std::random_device rd;
    // The cast comes before the shift because rd() returns unsigned int, and shifting a 32-bit
    // value by 32 is undefined.
    k0 = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    k1 = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  }
};
}  // namespace

bool names_equal(const Name& a, const Name& b) { return walk_equal(unquote(a), unquote(b)); }

// The text is taken as plain: quotes in it count as ordinary bytes, while those around the name
// are removed.
bool name_eq_text(const Name& n, std::string_view text) {
  return walk_equal(unquote(n), QuotedIterator(text.data(), text.data() + text.size(), std::nullopt));
}

uint64_t hash_name(uint64_t k0, uint64_t k1, const Name& n) {
  SipHasher13 h(k0, k1);
  auto it = unquote(n);
  while (auto b = it.next()) h.write(ascii_lower(*b));
  return h.finish();
}

std::vector<uint8_t> collect_unquoted_bytes(QuotedIterator it) {
  std::vector<uint8_t> out;
  while (auto b = it.next()) out.push_back(*b);
  return out;
}

std::string unquoted_name_text(const Name& n) {
  auto bytes = collect_unquoted_bytes(unquote(n));
  std::string s(bytes.begin(), bytes.end());
  // Bytes that are not valid UTF-8 give back the name as written, quotes included.
  return meridra::common::is_valid_utf8(s) ? s : n.text;
}

DistinctNames::DistinctNames() {
  thread_local KeySource keys;
  // Random keys are drawn once per thread; the increment gives its next set a different k0, so
  // hashes from separate sets must not be compared.
  k0_ = keys.k0++;
  k1_ = keys.k1;
}

DistinctNames DistinctNames::single(Name n) {
  DistinctNames s;
  // Hash before the move below, which gives away the name's text.
  s.hashes_.push_back(hash_name(s.k0_, s.k1_, n));
  s.names_.push_back(std::move(n));
  return s;
}

DistinctNames DistinctNames::with_first(Name n) {
  DistinctNames s;
  s.names_.reserve(1);
  s.hashes_.reserve(1);
  s.hashes_.push_back(hash_name(s.k0_, s.k1_, n));
  s.names_.push_back(std::move(n));
  return s;
}

std::optional<size_t> DistinctNames::find(const Name& n, uint64_t h) const {
  // The hash test spares most byte walks, but different names may share a hash, so names_equal
  // decides.
  for (size_t i = 0; i < names_.size(); ++i)
    if (hashes_[i] == h && names_equal(names_[i], n)) return i;
  return std::nullopt;
}

std::optional<ParseFailure> DistinctNames::insert(Name n) {
  uint64_t h = hash_name(k0_, k1_, n);
  // On a duplicate the set is unchanged; with a stored, inserting "A" fails. An empty result means
  // success.
  if (find(n, h)) return ParseFailure::custom("column \"" + n.display() + "\" specified more than once");
  names_.push_back(std::move(n));
  hashes_.push_back(h);
  return std::nullopt;
}

bool DistinctNames::contains(const Name& n) const { return find(n, hash_name(k0_, k1_, n)).has_value(); }

}  // namespace quorl::parser
