// ProgramCache: compiled SELECT programs shared by the connections of databases that read one constant
// image with one shared schema (the embedded CRS database), so a text is parsed and translated once per
// process instead of once per connection. An entry is found by its SQL text and serves only the schema
// snapshot and schema cookie it was translated against: a program is never handed to a connection that
// reads another schema. Programs are immutable; each statement runs one with its own ProgramState.
// Bounded: past `capacity` entries the least recently used goes. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/program.hpp"

namespace quorl {

class ProgramCache {
 public:
  static constexpr std::size_t kDefaultCapacity = 512;

  explicit ProgramCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}
  ProgramCache(const ProgramCache&) = delete;
  ProgramCache& operator=(const ProgramCache&) = delete;

  // The program kept for `sql` when it was translated against `schema` with `cookie`; none otherwise.
  std::shared_ptr<const core::vdbe::Program> find(std::string_view sql, const core::Schema* schema,
                                                  std::uint32_t cookie);
  // Keeps `program` for `sql`, replacing what the text held. The program keeps its schema snapshot alive,
  // so the snapshot's address names it for as long as the entry exists. requires: program->schema, and
  // no connection of its own (program->connection is null).
  void insert(std::string_view sql, std::uint32_t cookie, std::shared_ptr<const core::vdbe::Program> program);

  std::size_t size() const;
  std::size_t capacity() const noexcept { return capacity_; }

 private:
  struct Entry {
    std::string sql;
    std::uint32_t cookie = 0;
    std::shared_ptr<const core::vdbe::Program> program;
  };
  using Recency = std::list<Entry>;

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  Recency recent_;  // most recently used first
  // Keys view the text of their entry, whose list node never moves.
  std::unordered_map<std::string_view, Recency::iterator> by_text_;
};

}  // namespace quorl
