/*
 * Answers lookups on a built plan: the index an access path reads, the CTE a name reaches, the
 * table an internal id stands for. Table lookups walk the vectors of TableReferences linearly and
 * return the first match; where both are searched, joined_tables comes before outer_query_refs.
 * The table pointers they return point into those vectors, so growing or rebuilding a vector
 * invalidates them.
 */
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

const std::shared_ptr<Index>& AccessOperation::index() const noexcept {
  // The function returns a reference, so the null pointer has to outlive the call; RowidEq ends up
  // here.
  static const std::shared_ptr<Index> none;
  if (auto* s = std::get_if<Scan>(&v)) return s->index;
  if (auto* s = std::get_if<Seek>(&v)) return s->index;
  return none;
}

const char* Plan::kind_name() const noexcept {
  // Indexed by variant position: the order must match the alternatives of Plan::v, and a new
  // alternative needs an entry here.
  static const char* const names[] = {"Select", "CompoundSelect", "Delete", "Update"};
  return names[v.index()];
}

// Moving `before` out of a node leaves its link null by the time the node is released, so its own
// destructor has nothing to walk. The loop stops at the first node with another owner, which keeps
// the rest of the chain alive.
CteScope::~CteScope() {
  // Each link whose only owner is the one being released goes now, before the one it reaches, so a chain of
  // thousands of CTEs takes no nesting of destructors.
  std::shared_ptr<const CteScope> next = std::move(before);
  while (next && next.use_count() == 1) next = std::move(next->before);
}

// Names are compared exactly, with no case folding, so `identifier` must be in the form the
// definitions were stored in. The result is borrowed from the chain and lasts only as long as its
// node does.
const CteScope* CteScope::find(const std::shared_ptr<const CteScope>& scope, std::string_view identifier) {
  for (const CteScope* s = scope.get(); s; s = s->before.get()) {
    if (s->definition.identifier == identifier) return s;
  }
  return nullptr;
}

namespace {

// Identity of the schema object behind a table value; null for kinds that are never shared.
const void* shared_object(const Table& t) {
  switch (t.kind()) {
    case Table::Kind::BTree: return t.btree_table().get();
    case Table::Kind::Pseudo: return std::get<1>(t.storage()).get();
    case Table::Kind::Virtual: return t.virtual_table().get();
    default: return nullptr;
  }
}

}  // namespace

bool TableReferences::references_table(const Table& table) const {
  const void* target = shared_object(table);
  // Without this check two tables of unshared kinds, both with a null identity, would count as the
  // same object.
  if (!target) return false;
  for (auto& t : joined_tables) {
    if (shared_object(t.table) == target) return true;
  }
  for (auto& t : outer_query_refs) {
    if (shared_object(t.table) == target) return true;
  }
  return false;
}

EngineStatus TableReferences::set_column_used(TableReferenceId id, std::size_t column) {
  for (auto& t : joined_tables) {
    if (t.internal_id == id) {
      t.col_used_mask.set(column);
      return meridra::common::Unit{};
    }
  }
  for (auto& t : outer_query_refs) {
    if (t.internal_id == id) {
      t.col_used_mask.set(column);
      return meridra::common::Unit{};
    }
  }
  return meridra::common::Err{
      EngineError::internal("table with internal id " + id.display() + " not found in table references")};
}

const JoinedTable* TableReferences::find_joined(TableReferenceId id) const {
  for (auto& t : joined_tables) {
    if (t.internal_id == id) return &t;
  }
  return nullptr;
}

JoinedTable* TableReferences::find_joined(TableReferenceId id) {
  for (auto& t : joined_tables) {
    if (t.internal_id == id) return &t;
  }
  return nullptr;
}

// The index is into joined_tables, not into a plan's join_order; an outer reference has no
// position and gives none.
std::optional<std::size_t> TableReferences::joined_position(TableReferenceId id) const {
  for (std::size_t i = 0; i < joined_tables.size(); ++i) {
    if (joined_tables[i].internal_id == id) return i;
  }
  return std::nullopt;
}

const Table* TableReferences::find_table(TableReferenceId id) const {
  if (auto* t = find_joined(id)) return &t->table;
  for (auto& t : outer_query_refs) {
    if (t.internal_id == id) return &t.table;
  }
  return nullptr;
}

}  // namespace quorl::core
