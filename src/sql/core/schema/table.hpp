// Table: one of the five table kinds (BTree, Pseudo, Virtual, FromClauseSubquery, View), with the
// accessors every part of the engine uses: column by position, column list, root page, name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "sql/core/schema/btree_table.hpp"
#include "sql/core/schema/view.hpp"
#include "sql/core/schema/virtual_table.hpp"

namespace quorl::core {

class Table {
 public:
  enum class Kind : std::uint8_t { BTree, Pseudo, Virtual, FromClauseSubquery, View };
  using Storage = std::variant<std::shared_ptr<BTreeTable>, std::shared_ptr<PseudoTable>, std::shared_ptr<VirtualTable>,
                               FromClauseSubquery, std::shared_ptr<View>>;

  explicit Table(Storage s) : v_(std::move(s)) {}
  static Table btree(std::shared_ptr<BTreeTable> t) { return Table(Storage(std::in_place_index<0>, std::move(t))); }
  static Table pseudo(std::shared_ptr<PseudoTable> t) { return Table(Storage(std::in_place_index<1>, std::move(t))); }
  static Table virtual_table(std::shared_ptr<VirtualTable> t) {
    return Table(Storage(std::in_place_index<2>, std::move(t)));
  }
  static Table subquery(FromClauseSubquery s) { return Table(Storage(std::in_place_index<3>, std::move(s))); }
  static Table view(std::shared_ptr<View> v) { return Table(Storage(std::in_place_index<4>, std::move(v))); }

  Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
  const Storage& storage() const noexcept { return v_; }

  // The B-tree table of a BTree entry, null for the other kinds.
  std::shared_ptr<BTreeTable> btree_table() const;
  std::shared_ptr<VirtualTable> virtual_table() const;
  std::shared_ptr<View> view() const;
  // The subquery of a FromClauseSubquery entry, null for the other kinds.
  const FromClauseSubquery* subquery() const;
  FromClauseSubquery* subquery();

  // The root page of a BTree; the other kinds answer "<Kind> has no B-tree root page".
  meridra::common::Result<std::uint64_t, std::string> get_root_page() const;
  // The column at `pos`, or null past the end of the list.
  const Column* get_column_at(std::size_t pos) const;
  const std::vector<Column>& column_list() const;
  // The kind's name (empty for a pseudo table).
  std::string_view name() const;

  std::string debug() const;

 private:
  Storage v_;
};

// The normalised name of the column at `index`; none out of range or for a column without a name.
std::optional<std::string> column_name_at(const Table& table, std::size_t index);

}  // namespace quorl::core
