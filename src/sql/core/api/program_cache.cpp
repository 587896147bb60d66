/*
 * Programs sit in a list ordered by use, indexed by SQL text; one mutex guards both, and each
 * change keeps them in step.
 */
#include "sql/core/api/program_cache.hpp"

#include "common/invariant.hpp"

namespace quorl {

std::shared_ptr<const core::vdbe::Program> ProgramCache::find(std::string_view sql, const core::Schema* schema,
                                                              std::uint32_t cookie) {
  std::lock_guard guard(mutex_);
  auto found = by_text_.find(sql);
  if (found == by_text_.end()) return nullptr;
  const Entry& entry = *found->second;
  // A mismatch leaves the entry in place and unpromoted, until an insert for the same text
  // overwrites it or eviction takes it.
  if (entry.program->schema.get() != schema || entry.cookie != cookie) return nullptr;
  recent_.splice(recent_.begin(), recent_, found->second);
  return entry.program;
}

void ProgramCache::insert(std::string_view sql, std::uint32_t cookie,
                          std::shared_ptr<const core::vdbe::Program> program) {
  MERIDRA_INVARIANT(program && program->schema, "a shared program names the schema it was translated against");
  MERIDRA_INVARIANT(!program->connection, "a shared program holds no connection of its own");
  if (capacity_ == 0) return;
  std::lock_guard guard(mutex_);
  if (auto found = by_text_.find(sql); found != by_text_.end()) {
    Entry& entry = *found->second;
    entry.cookie = cookie;
    entry.program = std::move(program);
    recent_.splice(recent_.begin(), recent_, found->second);
    return;
  }
  if (recent_.size() >= capacity_) {
    // The index key views the text inside the list node, so it must go before the node does.
    by_text_.erase(recent_.back().sql);
    recent_.pop_back();
  }
  recent_.push_front(Entry{std::string(sql), cookie, std::move(program)});
  // The key views the stored copy, since the caller's text may not outlive the call.
  by_text_.emplace(recent_.front().sql, recent_.begin());
}

std::size_t ProgramCache::size() const {
  std::lock_guard guard(mutex_);
  return recent_.size();
}

}  // namespace quorl
