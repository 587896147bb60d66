#include "python/kept_text_crs.hpp"

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/word_hash.hpp"

namespace meridra::python {

namespace {

// The map hashes a key by the hash it carries, made once per text given.
struct CarriedHash {
  std::size_t operator()(const KeptTextKey& key) const noexcept { return key.hash; }
};

struct SameText {
  bool operator()(const KeptTextKey& a, const KeptTextKey& b) const noexcept {
    return a.hash == b.hash && a.text == b.text;
  }
};

struct KeptText {
  std::string text;
  std::size_t hash;
};

struct Kept {
  std::mutex mutex;
  // Keyed by views of the texts in `order`, so that a text is looked up as it is given and copied once
  // when kept: a deque's elements stay where they are while others are added at its back and taken from
  // its front, and an entry leaves the map before its text leaves the deque.
  std::unordered_map<KeptTextKey, KeptTextCrs, CarriedHash, SameText> by_text;
  std::deque<KeptText> order;  // oldest first
  // The hashes of the last texts given once, oldest first: a text is kept the second time it is given.
  // A text read once only (a file opened once, a text made anew for each request) then costs no copy of
  // its text, nor pushes a kept one out. Two texts of one hash make the second kept at its first reading,
  // nothing worse: what is kept is found under the exact text.
  std::unordered_set<std::size_t> seen;
  std::deque<std::size_t> seen_order;
};

// Texts given once that are remembered: as many as are kept. A text given again only after more other
// texts than are kept comes, in a program that goes round them, after as many are kept: kept then, it is
// pushed out before it is given a third time, having cost at every reading a copy of its text and the
// loss of a kept one that would have served.
constexpr std::size_t kSeenCapacity = kKeptTextCapacity;

Kept& kept() {
  static Kept* k = new Kept();  // never destroyed: transformers may be built while the interpreter exits
  return *k;
}

}  // namespace

KeptTextKey kept_text_key(std::string_view text) {
  if (text.size() > kKeptTextLongest) return KeptTextKey{text, 0};  // neither looked up nor kept
  return KeptTextKey{text, common::word_hash(text)};
}

std::optional<KeptTextCrs> kept_text_crs(const KeptTextKey& key) {
  if (key.text.size() > kKeptTextLongest) return std::nullopt;
  Kept& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  auto it = k.by_text.find(key);
  if (it == k.by_text.end()) return std::nullopt;
  return it->second;
}

bool text_to_keep(const KeptTextKey& key) {
  if (key.text.size() > kKeptTextLongest) return false;
  Kept& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  if (k.by_text.contains(key)) return false;
  if (k.seen.contains(key.hash)) return true;
  if (k.seen_order.size() >= kSeenCapacity) {
    k.seen.erase(k.seen_order.front());
    k.seen_order.pop_front();
  }
  k.seen.insert(key.hash);
  k.seen_order.push_back(key.hash);
  return false;
}

void keep_text_crs(const KeptTextKey& key, const KeptTextCrs& crs) {
  if (key.text.size() > kKeptTextLongest) return;
  Kept& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  if (k.by_text.contains(key)) return;
  while (k.order.size() >= kKeptTextCapacity) {
    k.by_text.erase(KeptTextKey{k.order.front().text, k.order.front().hash});
    k.order.pop_front();
  }
  const KeptText& text = k.order.emplace_back(KeptText{std::string(key.text), key.hash});
  k.by_text.emplace(KeptTextKey{text.text, key.hash}, crs);
}

}  // namespace meridra::python
