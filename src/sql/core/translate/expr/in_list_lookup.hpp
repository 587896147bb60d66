// `lhs IN (v1, v2, ...)` over a long list of values known before any loop runs: the values go once per run
// of the statement into an ephemeral index ordered by the comparison's collation, and each evaluation looks
// the left value up there instead of comparing it with every value in turn (a WHERE over n rows costs n
// lookups, not n times the length of the list). Emitters work on one translation's builder on one thread.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "sql/core/translate/expr/sub_translate.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/types/affinity.hpp"
#include "sql/core/types/collation.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Shorter lists are compared value by value: a lookup costs about what eight to ten comparisons cost
// (bench/sql_range_bench.cpp, InListShort).
inline constexpr std::size_t kInListLookupMinimum = 10;

// The collation and affinity of every comparison of the list when it is long enough and all its values
// are fixed and compare with lhs alike (one collation, one affinity), so that one lookup answers every
// comparison; none otherwise.
std::optional<std::pair<Collation, Affinity>> in_list_lookup_comparison(const Expr::InList& in,
                                                                        const TableReferences* refs);
// Whether in_list_lookup_comparison gives one.
bool in_list_lookup_applies(const Expr::InList& in, const TableReferences* refs);

// The value of the IN (or NOT IN) into `target`: 1 when the left value (in register `lhs`, which the
// lookup converts in place) is among the values, else NULL when it is NULL or a value is NULL, else 0
// (NOT IN the opposite, NULL alike). The values are translated by `translate_value`, in code that runs
// once per execution, so it hoists nothing. requires: `comparison` is in_list_lookup_comparison(in, refs)
EngineStatus emit_in_list_lookup(vdbe::ProgramBuilder& b, const Expr::InList& in,
                                 std::pair<Collation, Affinity> comparison, std::size_t lhs, std::size_t target,
                                 const SubTranslate& translate_value);

}  // namespace quorl::core
