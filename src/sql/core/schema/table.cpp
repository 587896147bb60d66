/*
 * Answers questions about a table by choosing on the alternative its variant holds. The numbers
 * given to std::get and std::get_if must follow the order of both Storage and Kind, since kind()
 * is a cast of the variant's index. Four kinds are held through shared pointers and the subquery
 * by value, so it needs its own branch wherever the others share one.
 */
#include "sql/core/schema/table.hpp"

#include "common/overloaded.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core {

namespace {

using meridra::common::Overloaded;

}  // namespace

// The caller gets a share in the ownership, so the B-tree table can outlive this Table.
std::shared_ptr<BTreeTable> Table::btree_table() const {
  auto* p = std::get_if<0>(&v_);
  return p ? *p : nullptr;
}

std::shared_ptr<VirtualTable> Table::virtual_table() const {
  auto* p = std::get_if<2>(&v_);
  return p ? *p : nullptr;
}

std::shared_ptr<View> Table::view() const {
  auto* p = std::get_if<4>(&v_);
  return p ? *p : nullptr;
}

// Points into this Table, unlike the shared pointers above, so it must not be used after the Table
// is gone or assigned another kind.
const FromClauseSubquery* Table::subquery() const { return std::get_if<3>(&v_); }
FromClauseSubquery* Table::subquery() { return std::get_if<3>(&v_); }

meridra::common::Result<std::uint64_t, std::string> Table::get_root_page() const {
  using meridra::common::Err;
  switch (kind()) {
    case Kind::BTree: return std::get<0>(v_)->root_page;
    case Kind::Pseudo: return Err{std::string("Pseudo table has no B-tree root page")};
    case Kind::Virtual: return Err{std::string("Virtual table has no B-tree root page")};
    case Kind::FromClauseSubquery: return Err{std::string("FromClauseSubquery has no B-tree root page")};
    case Kind::View: return Err{std::string("View has no B-tree root page")};
  }
  return Err{std::string("View has no B-tree root page")};
}

// The spelled-out return types keep the result a reference to the held object's own list; with
// deduced ones the lambdas would return copies.
const std::vector<Column>& Table::column_list() const {
  return std::visit(Overloaded{
                        [](const FromClauseSubquery& s) -> const std::vector<Column>& { return s.columns; },
                        [](const auto& p) -> const std::vector<Column>& { return p->columns; },
                    },
                    v_);
}

const Column* Table::get_column_at(std::size_t pos) const {
  const std::vector<Column>& columns = column_list();
  return pos < columns.size() ? &columns[pos] : nullptr;
}

// The view refers to the name inside the held object and is valid only as long as that name is.
// The pseudo table's overload is preferred to the generic one, which reads a name member.
std::string_view Table::name() const {
  return std::visit(Overloaded{
                        [](const FromClauseSubquery& s) -> std::string_view { return s.name; },
                        [](const std::shared_ptr<PseudoTable>&) -> std::string_view { return {}; },
                        [](const auto& p) -> std::string_view { return p->name; },
                    },
                    v_);
}

// Only a B-tree table is written out through its own debug(); the other forms shorten their
// contents to "..".
std::string Table::debug() const {
  switch (kind()) {
    case Kind::BTree: return "BTree(" + std::get<0>(v_)->debug() + ")";
    case Kind::Pseudo: return "Pseudo(PseudoTable { columns: [..] })";
    case Kind::Virtual: return "Virtual(VirtualTable { name: " + debug_quoted(std::get<2>(v_)->name) + ", .. })";
    case Kind::FromClauseSubquery:
      return "FromClauseSubquery(FromClauseSubquery { name: " + debug_quoted(std::get<3>(v_).name) + ", .. })";
    case Kind::View: return "View(View { name: " + debug_quoted(std::get<4>(v_)->name) + ", .. })";
  }
  return "";
}

std::optional<std::string> column_name_at(const Table& table, std::size_t index) {
  const Column* c = table.get_column_at(index);
  if (!c || !c->name) return std::nullopt;
  return normalize_ident(*c->name);
}

}  // namespace quorl::core
