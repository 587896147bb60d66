// SharedSchema: the schema of one database behind its read-write lock, shared by the database and its
// connections. Readers take an immutable snapshot; a change copies the schema, edits the copy and
// publishes it, so a snapshot handed out earlier never changes under its holder. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>

#include "sql/core/error.hpp"
#include "sql/core/schema/schema.hpp"

namespace quorl {

class SharedSchema {
 public:
  SharedSchema() : schema_(std::make_shared<const core::Schema>()) {}
  explicit SharedSchema(core::Schema schema) : schema_(std::make_shared<const core::Schema>(std::move(schema))) {}
  // Publishes a snapshot shared with other holders as it is (snapshots are never changed in place).
  explicit SharedSchema(std::shared_ptr<const core::Schema> snapshot) : schema_(std::move(snapshot)) {}

  // The current snapshot without waiting: SchemaLocked while a writer holds the lock.
  EngineResult<std::shared_ptr<const core::Schema>> try_read() const;
  // The current snapshot, waiting for a writer to finish.
  std::shared_ptr<const core::Schema> read() const;
  // Edits a copy under the write lock and publishes it when `change` succeeds; a failed change leaves
  // the published schema as it was.
  EngineStatus update(const std::function<EngineStatus(core::Schema&)>& change);
  // The same, but SchemaLocked instead of waiting when the lock is held.
  EngineStatus try_update(const std::function<EngineStatus(core::Schema&)>& change);
  // Publishes `schema` as it is.
  void replace(core::Schema schema);

 private:
  mutable std::shared_mutex lock_;
  std::shared_ptr<const core::Schema> schema_;
};

}  // namespace quorl
