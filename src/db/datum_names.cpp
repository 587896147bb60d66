#include "db/datum_names.hpp"

#include <algorithm>
#include <set>

#include "crs/datum_name_key.hpp"

namespace meridra::db {
namespace {

// Codes are numbers: the shorter text is the lower code.
bool lower_code(const std::string& x, const std::string& y) {
  return x.size() != y.size() ? x.size() < y.size() : x < y;
}

constexpr std::string_view kFirstVersion = "v1";

}  // namespace

void DatumNames::add(const std::string& code, const std::vector<std::string>& names, bool ensemble) {
  std::set<std::string> keys;
  for (const std::string& name : names) keys.insert(crs::datum_name_key(name));
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    entries_.push_back({key, code, false, ensemble});
    if (key.size() > kFirstVersion.size() && key.ends_with(kFirstVersion)) {
      entries_.push_back({key.substr(0, key.size() - kFirstVersion.size()), code, true, ensemble});
    }
  }
}

void DatumNames::finish() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
    if (x.key != y.key) return x.key < y.key;
    if (x.derived != y.derived) return !x.derived;
    return lower_code(x.code, y.code);
  });
}

std::vector<std::string> DatumNames::named(const std::string& key) const {
  auto first = std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const Entry& e, const std::string& k) { return e.key < k; });
  std::vector<const Entry*> found;
  // The own names come first under a key: derived ones count only where there are none.
  for (auto it = first; it != entries_.end() && it->key == key; ++it) {
    if (it->derived && !found.empty() && !found.front()->derived) break;
    if (std::none_of(found.begin(), found.end(), [&](const Entry* e) { return e->code == it->code; })) {
      found.push_back(&*it);
    }
  }
  const auto ensembles = std::count_if(found.begin(), found.end(), [](const Entry* e) { return e->ensemble; });
  std::vector<std::string> out;
  for (const Entry* e : found) {
    if (ensembles != 1 || e->ensemble) out.push_back(e->code);
  }
  std::sort(out.begin(), out.end(), lower_code);
  return out;
}

}  // namespace meridra::db
