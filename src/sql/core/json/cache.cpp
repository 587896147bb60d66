/*
 * Looks a document up among the filled slots and, on a miss, converts and stores it, evicting by
 * age. Ages come from a counter that advances on every hit and insert, so the smallest age marks
 * the least recently used slot.
 */
#include "sql/core/json/cache.hpp"

#include "sql/core/json/conversion.hpp"

namespace quorl::core {

namespace {

// Marks the cache busy for the life of one operation.
class InUse {
 public:
  explicit InUse(bool& flag) : flag_(flag) {
    MERIDRA_INVARIANT(!flag_, "the JSON cache is not entered from inside its own operation");
    flag_ = true;
  }
  // Also runs when a failed conversion returns early, so the cache stays usable.
  ~InUse() { flag_ = false; }
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;

 private:
  bool& flag_;
};

}  // namespace

JsonCache::Slots& JsonCache::slots() {
  if (!slots_) slots_ = std::make_unique<Slots>();
  return *slots_;
}

EngineResult<JsonCache::Document> JsonCache::get_or_convert(const Value& document) {
  InUse guard(in_use_);
  slots();
  if (Document hit = lookup(document)) return hit;
  MERIDRA_TRY(JsonbValue jsonb, jsonb_from_value(document, TextConversion::Parse));
  Document doc = std::make_shared<const JsonbValue>(std::move(jsonb));
  insert(document, doc);
  return doc;
}

JsonCache::Document JsonCache::lookup(const Value& key) {
  if (!slots_) return nullptr;
  Slots& s = *slots_;
  for (std::size_t i = s.used; i-- > 0;) {
    if (s.entries[i] && s.entries[i]->key.eq(key)) {
      s.ages[i] = s.counter++;
      return s.entries[i]->jsonb;
    }
  }
  return nullptr;
}

// Does not check for an equal key; get_or_convert looks it up first.
void JsonCache::insert(const Value& key, Document jsonb) {
  Slots& s = slots();
  std::size_t slot = s.used;
  if (s.used < kSlots) {
    ++s.used;
  } else {
    slot = 0;
    for (std::size_t i = 1; i < kSlots; ++i) {
      // Ages 5, 2, 7, 4 evict slot 1.
      if (s.ages[i] < s.ages[slot]) slot = i;
    }
  }
  s.entries[slot] = Entry{key, std::move(jsonb)};
  s.ages[slot] = s.counter++;
}

void JsonCache::clear() {
  InUse guard(in_use_);
  if (!slots_) return;
  // The old entries stay until overwritten; lookups only scan the filled slots.
  slots_->used = 0;
  slots_->counter = 0;
}

}  // namespace quorl::core
