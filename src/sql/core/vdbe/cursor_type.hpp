// What the builder records for every cursor id: the optional key under which a query finds its cursor
// again (the table reference and, for an index cursor, the index) and the kind of cursor with the schema
// object it is opened for. The program keeps the list; EXPLAIN and the open handlers read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sql/core/schema/btree_table.hpp"
#include "sql/core/schema/index.hpp"
#include "sql/core/schema/virtual_table.hpp"
#include "sql/parser/ast/name.hpp"

namespace quorl::core::vdbe {

using TableReferenceId = parser::TableReferenceId;

struct CursorKey {
  TableReferenceId table_reference_id;
  std::shared_ptr<Index> index;  // null for a table cursor

  static CursorKey table(TableReferenceId id) { return {id, nullptr}; }
  static CursorKey index_of(TableReferenceId id, std::shared_ptr<Index> index) { return {id, std::move(index)}; }
  // Same table reference, and either both without an index or both with indexes of the same name.
  bool matches(const CursorKey& other) const noexcept;
  // "CursorKey { table_reference_id: t1, index: Some(\"idx\") }"
  std::string debug() const;
};

struct CursorType {
  enum class Kind : std::uint8_t { BTreeTable = 0, BTreeIndex = 1, Pseudo = 2, Sorter = 3, VirtualTable = 4 };

  Kind kind = Kind::Sorter;
  std::shared_ptr<BTreeTable> table;           // BTreeTable
  std::shared_ptr<Index> index;                // BTreeIndex
  std::shared_ptr<PseudoTable> pseudo;         // Pseudo
  std::shared_ptr<VirtualTable> virtual_table; // VirtualTable

  static CursorType btree_table(std::shared_ptr<BTreeTable> t) { return {Kind::BTreeTable, std::move(t), {}, {}, {}}; }
  static CursorType btree_index(std::shared_ptr<Index> i) { return {Kind::BTreeIndex, {}, std::move(i), {}, {}}; }
  static CursorType pseudo_table(std::shared_ptr<PseudoTable> p) { return {Kind::Pseudo, {}, {}, std::move(p), {}}; }
  static CursorType sorter() { return {Kind::Sorter, {}, {}, {}, {}}; }
  static CursorType virtual_table_of(std::shared_ptr<VirtualTable> v) {
    return {Kind::VirtualTable, {}, {}, {}, std::move(v)};
  }
};

// One entry of the program's cursor list.
struct CursorKind {
  std::optional<CursorKey> key;
  CursorType type;
};

}  // namespace quorl::core::vdbe
