/*
 * Maps normalised datum names to datums through a hash table built in two phases. add collects
 * entries, finish sorts them and gives each distinct key a slot pointing at its run of answers,
 * and named probes those slots. finish has to follow the last add, because slots hold positions in
 * the sorted entries. Answers are indexes into codes_, in the order of the add calls.
 */
#include "db/datum_names.hpp"

#include <algorithm>
#include <set>

#include "common/word_hash.hpp"
#include "crs/datum_name_key.hpp"

namespace meridra::db {
namespace {

// Codes are numbers: the shorter text is the lower code.
bool lower_code(const std::string& x, const std::string& y) {
  // "6326" comes before "10001", which plain text order would reverse. This holds for codes
  // without leading zeros.
  return x.size() != y.size() ? x.size() < y.size() : x < y;
}

constexpr std::string_view kFirstVersion = "v1";

}  // namespace

void DatumNames::add(const std::string& code, const std::vector<std::string>& names, bool ensemble) {
  const auto datum = static_cast<std::uint32_t>(codes_.size());
  codes_.push_back(code);
  std::set<std::string> keys;
  // The set makes names that normalise to one key count once for this datum.
  for (const std::string& name : names) keys.insert(crs::datum_name_key(name));
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    entries_.push_back({key, datum, false, ensemble});
    // A key "abcv1" is also entered as "abc", marked derived. The size test keeps a bare "v1" from
    // giving an empty key.
    if (key.size() > kFirstVersion.size() && key.ends_with(kFirstVersion)) {
      entries_.push_back({key.substr(0, key.size() - kFirstVersion.size()), datum, true, ensemble});
    }
  }
}

std::size_t DatumNames::hash(std::string_view key) { return common::word_hash(key); }

void DatumNames::finish() {
  std::sort(entries_.begin(), entries_.end(), [&](const Entry& x, const Entry& y) {
    if (x.key != y.key) return x.key < y.key;
    if (x.derived != y.derived) return !x.derived;
    return lower_code(codes_[x.datum], codes_[y.datum]);
  });
  std::size_t keys = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) keys += i == 0 || entries_[i].key != entries_[i - 1].key;
  // A power of two lets a mask replace the modulo: 5 keys need 10 slots and get 16. At least half
  // stay empty, which ends every probe.
  std::size_t size = 8;
  while (size < 2 * keys) size *= 2;
  slots_.assign(size, Slot{});
  for (std::size_t at = 0; at < entries_.size();) {
    const auto key = static_cast<std::uint32_t>(at);
    std::vector<const Entry*> found;
    // The own names come first under a key: derived ones count only where there are none.
    for (; at < entries_.size() && entries_[at].key == entries_[key].key; ++at) {
      const Entry& e = entries_[at];
      if (e.derived && !found.empty() && !found.front()->derived) continue;
      if (std::none_of(found.begin(), found.end(), [&](const Entry* f) { return f->datum == e.datum; })) {
        found.push_back(&e);
      }
    }
    const auto ensembles = std::count_if(found.begin(), found.end(), [](const Entry* e) { return e->ensemble; });
    const auto first = static_cast<std::uint32_t>(answers_.size());
    for (const Entry* e : found) {
      // A single ensemble under a key displaces the other datums; with none, or with two or more,
      // all are kept.
      if (ensembles != 1 || e->ensemble) answers_.push_back(e->datum);
    }
    std::sort(answers_.begin() + first, answers_.end(),
              [&](std::uint32_t x, std::uint32_t y) { return lower_code(codes_[x], codes_[y]); });
    const auto count = static_cast<std::uint32_t>(answers_.size()) - first;
    if (count == 0) continue;
    // Keys are distinct here, so the first free slot will do; a count of 0 marks it free.
    std::size_t slot = hash(entries_[key].key) & (size - 1);
    while (slots_[slot].count != 0) slot = (slot + 1) & (size - 1);
    slots_[slot] = Slot{key, first, count};
  }
}

// The key must already be in the form datum_name_key gives. The span points into answers_ and is
// not a copy.
std::span<const std::uint32_t> DatumNames::named(std::string_view key) const {
  if (key.empty() || slots_.empty()) return {};
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash(key) & mask; slots_[at].count != 0; at = (at + 1) & mask) {
    const Slot& s = slots_[at];
    // Different keys can share a probe path, so the text itself is compared.
    if (entries_[s.entry].key == key) {
      return std::span<const std::uint32_t>(answers_).subspan(s.first, s.count);
    }
  }
  return {};
}

}  // namespace meridra::db
