#include "engine/core/param_list.hpp"

#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "engine/core/dms.hpp"
#include "engine/core/param_value.hpp"

namespace meridra::engine {

namespace {

// Whether the bytes between the first and the last of two keys of length n agree. Keys are a few bytes
// long: compared here rather than by a call.
bool same_middle(const char* a, const char* b, std::size_t n) noexcept {
  if (n > 16) return std::string_view(a, n) == std::string_view(b, n);
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

const ParamEntry* ParamList::find(std::string_view key) const noexcept {
  // Asked for a hundred times and more while a text is read, most often for a key the text does not hold,
  // which the marks of its keys tell at once. Keys of one length mostly differ in their first or last
  // letter ("lat_0", "lon_0", "lat_1"), which are compared before the whole key.
  if (!may_be_among(keys_seen_, key)) return nullptr;
  const std::size_t n = key.size();
  for (const ParamEntry& e : entries_) {
    if (e.key.size() != n) continue;
    if (n == 0) return &e;
    const char* a = e.key.data();
    if (a[0] != key.front() || a[n - 1] != key.back()) continue;
    if (same_middle(a, key.data(), n)) return &e;
  }
  return nullptr;
}

std::optional<double> ParamList::get_angle(std::string_view key) const {
  const ParamEntry* e = find(key);
  if (e == nullptr || !e->value) return std::nullopt;
  return param_value_angle(*e->value);
}

std::optional<double> ParamList::get_f64(std::string_view key) const {
  const ParamEntry* e = find(key);
  if (e == nullptr || !e->value) return std::nullopt;
  return param_value_f64(*e->value);
}

std::optional<std::int64_t> ParamList::get_i64(std::string_view key) const {
  const ParamEntry* e = find(key);
  if (e == nullptr || !e->value) return std::nullopt;
  return param_value_i64(*e->value);
}

std::optional<std::string> ParamList::get_str(std::string_view key) const {
  const ParamEntry* e = find(key);
  if (e == nullptr) return std::nullopt;
  return e->value.value_or(std::string());
}

bool param_flag(const ParamEntry* entry) noexcept {
  if (entry == nullptr) return false;
  if (!entry->value) return true;
  const std::string& v = *entry->value;
  return !(v == "false" || v == "f" || v == "F");
}

bool ParamList::get_bool(std::string_view key) const { return param_flag(find(key)); }

bool ParamList::has(std::string_view key) const { return find(key) != nullptr; }

std::string written_param(const ParamList& list, std::string_view key) {
  std::string text = "+" + std::string(key);
  const ParamEntry* e = list.find(key);
  if (e != nullptr && e->value.has_value()) text += "=" + *e->value;
  return common::quoted(text);
}

}  // namespace meridra::engine
