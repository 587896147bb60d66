// Where the names in the text of a stored object are read. A view's SELECT, and a trigger's WHEN clause and
// body, stored in main or an attached database are read by every connection that opens that file, and
// none of them knows this connection's TEMP objects or its other attachments: an unqualified table name in
// such a text names an object of the database that stores it, and nothing else (no other database's
// object stands in where that database lacks one). A TEMP object belongs to this connection alone: its
// names search the databases as a statement's do, the temporary database first, then main, then the
// attached ones. (A CHECK constraint, a column default and an index's key read their own row and name no
// table.) Every path that reads such a text (a query's view, a fired trigger, the checks and rewrites of
// ALTER TABLE, PRAGMA table_info of a view) asks here.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/core/schema/schema.hpp"

namespace quorl::core {

// The database whose objects the unqualified table names of a text stored in the database at `database`
// name; none where they search the databases as a statement's do: a TEMP object's, and any in a schema
// of main alone (whose plain names are main's objects).
std::optional<std::uint32_t> stored_text_database(const Schema& schema, std::uint32_t database);

// The schema a text stored in the database at `database` is translated with: `schema` itself where its
// plain names are already the ones the text reads, else a copy whose plain names are the objects of
// stored_text_database alone. `schema` must outlive it.
class StoredTextSchema {
 public:
  StoredTextSchema(const Schema& schema, std::uint32_t database);
  StoredTextSchema(const StoredTextSchema&) = delete;
  StoredTextSchema& operator=(const StoredTextSchema&) = delete;

  const Schema& get() const noexcept { return narrowed_ ? *narrowed_ : schema_; }

 private:
  const Schema& schema_;
  std::optional<Schema> narrowed_;
};

}  // namespace quorl::core
