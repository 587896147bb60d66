#include "python/kept_text_crs.hpp"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace meridra::python {

namespace {

struct Kept {
  std::mutex mutex;
  std::unordered_map<std::string, KeptTextCrs> by_text;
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
  auto it = k.by_text.find(std::string(text));
  if (it == k.by_text.end()) return std::nullopt;
  return it->second;
}

void keep_text_crs(std::string_view text, const KeptTextCrs& crs) {
  if (text.size() > kKeptTextLongest) return;
  Kept& k = kept();
  std::lock_guard<std::mutex> lock(k.mutex);
  std::string key(text);
  if (k.by_text.contains(key)) return;
  while (k.order.size() >= kKeptTextCapacity) {
    k.by_text.erase(k.order.front());
    k.order.pop_front();
  }
  k.by_text.emplace(key, crs);
  k.order.push_back(std::move(key));
}

}  // namespace meridra::python
