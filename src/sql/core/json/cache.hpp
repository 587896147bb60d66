// JsonCache: the JSONB of the last four distinct document values converted during one execution of a
// program, so that a document reaching JSON functions row after row is parsed once. Held by the
// program state; one execution runs on one thread, so there is no lock. The slots are made on first use;
// a cache that was never used stays empty and costs nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "sql/core/error.hpp"
#include "sql/core/json/jsonb/types.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

class JsonCache {
 public:
  using Document = std::shared_ptr<const JsonbValue>;

  JsonCache() = default;
  JsonCache(const JsonCache&) = delete;
  JsonCache& operator=(const JsonCache&) = delete;
  JsonCache(JsonCache&&) noexcept = default;
  JsonCache& operator=(JsonCache&&) noexcept = default;

  // The JSONB of a document argument (text parsed as JSON, NULL as JSON null): a hit, or a conversion
  // that is stored. The result is shared and read-only; an edit copies it. A failed conversion is
  // returned and not stored.
  EngineResult<Document> get_or_convert(const Value& document);

  // The entry whose key equals `key` (NULL equals NULL, numbers numerically, text and blobs by bytes and
  // never each other); a hit becomes the most recently used.
  Document lookup(const Value& key);

  // Stores the entry, replacing the least recently used one when all four slots are filled.
  void insert(const Value& key, Document jsonb);

  // Forgets every entry (program reset). Entering while an operation of the cache runs is a broken invariant.
  void clear();

  // Whether the slots have been made (by the first get_or_convert or insert).
  bool created() const noexcept { return slots_ != nullptr; }

 private:
  static constexpr std::size_t kSlots = 4;
  struct Entry {
    Value key;
    Document jsonb;
  };
  struct Slots {
    std::array<std::optional<Entry>, kSlots> entries;
    std::array<std::uint64_t, kSlots> ages{};
    std::size_t used = 0;
    std::uint64_t counter = 0;
  };

  Slots& slots();

  std::unique_ptr<Slots> slots_;
  bool in_use_ = false;
};

}  // namespace quorl::core
