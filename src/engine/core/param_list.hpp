// Parameters of an operation text: the ordered list of (key, optional value) entries, and the read-only
// typed access that constructors use. The first entry with a key decides every lookup (keys compared
// byte for byte); a bare key (no "=") differs from an empty value. None of the accessors fails: "none"
// leaves the default or the error to the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/key_marks.hpp"

namespace meridra::engine {

struct ParamEntry {
  std::string key;
  std::optional<std::string> value;  // absent for a bare key
  bool operator==(const ParamEntry&) const = default;
};

// What constructors hold. Thread-safe for concurrent reads.
class ParamSource {
 public:
  virtual ~ParamSource() = default;
  // The value read as an angle (dms_to_rad), radians; none when absent, bare or unreadable.
  virtual std::optional<double> get_angle(std::string_view key) const = 0;
  // The trimmed value as a decimal number, else the leading number of the untrimmed value.
  virtual std::optional<double> get_f64(std::string_view key) const = 0;
  // The trimmed value as an optionally signed decimal integer that fits 64 bits.
  virtual std::optional<std::int64_t> get_i64(std::string_view key) const = 0;
  // The value as stored; the empty text for a bare key; none when absent.
  virtual std::optional<std::string> get_str(std::string_view key) const = 0;
  // Absent: false; bare: true; "false", "f" or "F": false; anything else: true.
  virtual bool get_bool(std::string_view key) const = 0;
  // Any entry with the key, bare or not.
  virtual bool has(std::string_view key) const = 0;
};

class ParamList final : public ParamSource {
 public:
  ParamList() = default;
  explicit ParamList(std::vector<ParamEntry> entries) : entries_(std::move(entries)) {
    for (const ParamEntry& e : entries_) keys_seen_ |= engine::key_mark(e.key);
  }

  const std::vector<ParamEntry>& entries() const noexcept { return entries_; }
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  void add(std::string key, std::optional<std::string> value) {
    keys_seen_ |= engine::key_mark(key);
    entries_.push_back(ParamEntry{std::move(key), std::move(value)});
  }
  void add(const ParamEntry& e) {
    keys_seen_ |= engine::key_mark(e.key);
    entries_.push_back(e);
  }

  // The first entry with the key, or nullptr.
  const ParamEntry* find(std::string_view key) const noexcept;

  std::optional<double> get_angle(std::string_view key) const override;
  std::optional<double> get_f64(std::string_view key) const override;
  std::optional<std::int64_t> get_i64(std::string_view key) const override;
  std::optional<std::string> get_str(std::string_view key) const override;
  bool get_bool(std::string_view key) const override;
  bool has(std::string_view key) const override;

  bool operator==(const ParamList& o) const { return entries_ == o.entries_; }

 private:
  std::vector<ParamEntry> entries_;
  // The marks of the entries' keys (engine/core/key_marks.hpp): a key asked for whose mark none has is
  // absent without a look at the entries, as most keys asked for are.
  std::uint64_t keys_seen_ = 0;
};

// The flag rule of get_bool applied to one entry (nullptr: absent).
bool param_flag(const ParamEntry* entry) noexcept;

// The first entry with the key as the text wrote it, quoted for a message: "+rf=0.5", or "+rf" for a bare
// or absent key.
std::string written_param(const ParamList& list, std::string_view key);

}  // namespace meridra::engine
