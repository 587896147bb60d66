/*
 * Readers copy a pointer to the current immutable snapshot under a shared lock; writers swap in
 * another under the exclusive lock.
 */
#include "sql/core/api/shared_schema.hpp"

#include <mutex>

namespace quorl {

using meridra::common::Err;

EngineResult<std::shared_ptr<const core::Schema>> SharedSchema::try_read() const {
  std::shared_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return Err{EngineError(EngineError::Kind::SchemaLocked)};
  return schema_;
}

std::shared_ptr<const core::Schema> SharedSchema::read() const {
  std::shared_lock guard(lock_);
  return schema_;
}

namespace {

// requires: the exclusive lock from copy to swap, or two edits could start from one snapshot and
// the later drop the earlier's change.
EngineStatus edit_and_publish(std::shared_ptr<const core::Schema>& published,
                              const std::function<EngineStatus(core::Schema&)>& change) {
  auto copy = std::make_shared<core::Schema>(*published);
  MERIDRA_CHECK(change(*copy));
  published = std::move(copy);
  return meridra::common::Unit{};
}

}  // namespace

EngineStatus SharedSchema::update(const std::function<EngineStatus(core::Schema&)>& change) {
  std::unique_lock guard(lock_);
  return edit_and_publish(schema_, change);
}

// A reader holding the lock makes this fail too, not only another writer.
EngineStatus SharedSchema::try_update(const std::function<EngineStatus(core::Schema&)>& change) {
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard.owns_lock()) return Err{EngineError(EngineError::Kind::SchemaLocked)};
  return edit_and_publish(schema_, change);
}

void SharedSchema::replace(core::Schema schema) {
  // Built before locking, so that readers wait only for the pointer swap.
  auto fresh = std::make_shared<const core::Schema>(std::move(schema));
  std::unique_lock guard(lock_);
  schema_ = std::move(fresh);
}

}  // namespace quorl
