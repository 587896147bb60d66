#include "python/kept_text_crs.hpp"

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace meridra::python {

namespace {

struct Kept {
  std::mutex mutex;
  // Keyed by views of the texts in `order`, so that a text is looked up as it is given and copied once
  // when kept: a deque's elements stay where they are while others are added at its back and taken from
  // its front, and an entry leaves the map before its text leaves the deque.
  std::unordered_map<std::string_view, KeptTextCrs> by_text;
  std::deque<std::string> order;  // oldest first
};

Kept& kept() {
  static Kept* k = new Kept();  // never destroyed: transformers may be built while the interpreter exits
  return *k;
}

}  // namespace

std::optional<KeptTextCrs> kept_text_crs(std::string_view text) {
  if (text.size() > kKeptTextLongest) return std::nullopt;
  Kept& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  auto it = k.by_text.find(text);
  if (it == k.by_text.end()) return std::nullopt;
  return it->second;
}

void keep_text_crs(std::string_view text, const KeptTextCrs& crs) {
  if (text.size() > kKeptTextLongest) return;
  Kept& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  if (k.by_text.contains(text)) return;
  while (k.order.size() >= kKeptTextCapacity) {
    k.by_text.erase(std::string_view(k.order.front()));
    k.order.pop_front();
  }
  const std::string& key = k.order.emplace_back(text);
  k.by_text.emplace(std::string_view(key), crs);
}

}  // namespace meridra::python
