// WHERE-term constraints: for every joined table, the comparisons that could bound a read of it (with an
// estimated selectivity), and the ways it could use them: each of its indexes, then its rowid. An index
// column takes a comparison only when the index orders values as the comparison compares them (same
// collation; the probe converted to the column's affinity gives the same answer); otherwise the term
// stays a filter. The right table of a LEFT JOIN is bounded only by its own ON terms: its WHERE terms must
// also see the NULL row that an unmatched left row produces.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The `table_column` of a constraint on the rowid of a table that has no rowid alias (no declared column
// holds it): the rowid is sought all the same.
inline constexpr std::size_t kRowidColumn = static_cast<std::size_t>(-1);

struct ColumnConstraint {
  std::size_t where_term = 0;
  bool column_on_left = true;
  parser::Operator op = parser::Operator::Equals;  // seen with the column on the left
  std::size_t table_column = 0;                    // a column position, or kRowidColumn
  TableBitSet other_side_tables;
  double selectivity = 1.0;
  Collation collation = Collation::Binary;  // the comparison's collation
  Affinity affinity = Affinity::Blob;       // the comparison's affinity
  // `column IN (v1, v2, ...)` over values known before any loop (literals and parameters), or `column IN
  // (SELECT ...)`: an equality with each value in turn, sought value by value (through an index, the rowid
  // or a WITHOUT ROWID table's key). The values share one collation and affinity.
  bool in_list = false;
  // The values an IN list names (repeats included), or those a subquery is taken to give: the seeks it
  // makes at most.
  std::size_t list_length = 0;
};

struct ConstraintRef {
  std::size_t constraint_vec_pos = 0;
  std::size_t index_col_pos = 0;
  SortDirection sort_order = SortDirection::Asc;
};

// One way to seek a table: an index, or the table's own key (its rowid, or the PRIMARY KEY of a WITHOUT
// ROWID table). `refs` holds every constraint its key columns could take, by key column; which of them a
// seek uses depends on the tables open before it (usable_key_refs).
struct AccessCandidate {
  std::vector<ConstraintRef> refs;
  std::optional<std::vector<std::int64_t>> index_stats;
  std::shared_ptr<Index> index;  // null for the table's own key
};

struct TableConstraintSet {
  TableReferenceId table_id;
  std::vector<ColumnConstraint> constraints;
  std::vector<AccessCandidate> candidates;  // indexes in schema order, then the table's own key
  double row_estimate = 1'000'000.0;
};

EngineResult<std::vector<TableConstraintSet>> extract_where_constraints(const std::vector<WhereTerm>& terms,
                                                                        const TableReferences& refs,
                                                                        const Schema& schema);

// Whether constraint `c` of table `table` may bind a key column ordered by `collation` of the table column.
bool constraint_usable_for_key(const ColumnConstraint& c, const Table& table, std::optional<Collation> key_collation);

// The refs usable when the table is entry n - 1 of the join order: those whose other side reads only
// tables placed before it (none at all for the first entry), in their order.
std::vector<ConstraintRef> usable_constraints(const std::vector<ColumnConstraint>& constraints,
                                              const std::vector<ConstraintRef>& refs,
                                              const std::vector<JoinOrderMember>& join_order, std::size_t n);

// The key a candidate's seek takes when the table is entry n - 1 of the join order: its usable refs,
// normalised. A constant bound is usable wherever the table stands, so a join term on the same column
// that is not yet usable never hides it.
std::vector<ConstraintRef> usable_key_refs(const std::vector<ColumnConstraint>& constraints,
                                           const std::vector<ConstraintRef>& refs,
                                           const std::vector<JoinOrderMember>& join_order, std::size_t n);

// A copy of the operand on the other side of the constraint's comparison.
Expr constraint_other_side(const ColumnConstraint& c, const std::vector<WhereTerm>& terms);

// The normalisation of a candidate's refs: by index column, first per column (an equality before a range
// bound, a single value before an IN list), a gap-free run from column 0, cut after the first
// non-equality and before a second IN list (a seek walks one list of values). The first non-equality, a
// range bound, may be followed by a bound from the other side on the same column.
void normalize_candidate_refs(std::vector<ConstraintRef>& refs, const std::vector<ColumnConstraint>& constraints);

// Whether refs end in a range bounded on both sides: their last two bound the same key column.
bool ends_in_two_sided_range(const std::vector<ConstraintRef>& refs);

}  // namespace quorl::core
