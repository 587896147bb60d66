#include "python/kept_text_crs.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/word_hash.hpp"
#include "python/seen_hashes.hpp"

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

// Texts given once that are remembered: as many as are kept. A text given again only after more other
// texts than are kept comes, in a program that goes round them, after as many are kept: kept then, it is
// pushed out before it is given a third time, having cost at every reading a copy of its text and the
// loss of a kept one that would have served.
constexpr std::size_t kSeenCapacity = kKeptTextCapacity;

struct Kept {
  std::mutex mutex;
  // Keyed by views of the texts in `order`, so that a text is looked up as it is given and copied once
  // when kept: a deque's elements stay where they are while others are added at its back and taken from
  // its front, and an entry leaves the map before its text leaves the deque.
  std::unordered_map<KeptTextKey, KeptTextCrs, CarriedHash, SameText> by_text;
  std::deque<KeptText> order;  // oldest first
  // The hashes of the last texts given once: a text is kept the second time it is given. A text read once
  // only (a file opened once, a text made anew for each request) then costs no copy of its text, nor pushes
  // a kept one out. Two texts of one hash make the second kept at its first reading, nothing worse: what is
  // kept is found under the exact text.
  SeenHashes<kSeenCapacity> seen;
};

// A hash of a text 32 bytes a step, in four lanes of word_hash's steps that depend on none of the others
// (a text of kilobytes is hashed at every build from it), joined at the end by word_hash's steps over the
// lanes and the tail.
std::size_t text_hash(std::string_view text) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  std::uint64_t a = 1, b = 2, c = 3, d = 4;
  auto word = [&text](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + at, 8);
    return w;
  };
  std::size_t i = 0;
  for (; i + 32 <= text.size(); i += 32) {
    a = (a ^ word(i)) * kOdd;
    b = (b ^ word(i + 8)) * kOdd;
    c = (c ^ word(i + 16)) * kOdd;
    d = (d ^ word(i + 24)) * kOdd;
  }
  char joined[64];
  const std::uint64_t lanes[4] = {a, b, c, d};
  std::memcpy(joined, lanes, 32);
  const std::size_t tail = text.size() - i;
  std::memcpy(joined + 32, text.data() + i, tail);
  return common::word_hash(std::string_view(joined, 32 + tail)) ^ text.size();
}

Kept& kept() {
  static Kept* k = new Kept();  // never destroyed: transformers may be built while the interpreter exits
  return *k;
}

}  // namespace

KeptTextKey kept_text_key(std::string_view text) {
  if (text.size() > kKeptTextLongest) return KeptTextKey{text, 0};  // neither looked up nor kept
  return KeptTextKey{text, text_hash(text)};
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
  k.seen.note(key.hash);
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
