#include "sql/core/translate/optimizer/seek_def.hpp"

#include <string>

#include "common/invariant.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using parser::Operator;
using K = SeekKeyOperator::Kind;

SeekKey key(std::size_t len, K kind, bool pad, bool eq_only = false) {
  return SeekKey{len, pad, SeekKeyOperator{kind, eq_only}};
}

// The seek of equalities and at most one range bound, the last ref.
EngineResult<SeekDef> one_sided_seek_def(const std::vector<ColumnConstraint>& constraints,
                                         const std::vector<ConstraintRef>& refs, IterationDirection dir,
                                         const std::vector<WhereTerm>& terms, bool index_key) {
  SeekDef def;
  def.iter_dir = dir;
  for (auto& r : refs) {
    const ColumnConstraint& c = constraints[r.constraint_vec_pos];
    def.key.push_back(OrderByItem{constraint_other_side(c, terms), r.sort_order});
    // The probe converts as the comparison it stands for converts its operands, not as a value stored in
    // the column would: under NUMERIC the integer 2^53 + 1 stays an integer, which no REAL key equals,
    // where the column's REAL affinity would round it onto the key 2^53.
    def.key_affinity.push_back(c.affinity);
  }
  const std::size_t c = def.key.size();
  const std::size_t e = c - 1;
  const Operator op = constraints[refs.back().constraint_vec_pos].op;
  const bool asc = refs.back().sort_order == SortDirection::Asc;
  const bool fwd = dir == IterationDirection::Forwards;
  std::optional<SeekKey> seek, term;
  // An index holds NULLs, which sort below every value: a range bounded on one side only (a < 3) must
  // still step over them, so a NULL-padded side stays even with no key entry before the pad. Rowids are
  // never NULL.
  auto side = [index_key](std::size_t len, K kind, bool pad, bool eq = false) -> std::optional<SeekKey> {
    if (len == 0 && !(pad && index_key)) return std::nullopt;
    return key(len, kind, pad, eq);
  };
  switch (op) {
    case Operator::Equals:
      seek = side(c, fwd ? K::GE : K::LE, false, true);
      term = side(c, fwd ? K::GT : K::LT, false);
      break;
    case Operator::Greater:
      if (fwd) {
        seek = asc ? side(c, K::GT, false) : side(e, K::GE, false);
        term = asc ? side(e, K::GT, false) : side(c, K::GE, false);
      } else {
        seek = asc ? side(e, K::LE, false) : side(c, K::LT, false);
        term = asc ? side(c, K::LE, false) : side(e, K::LT, false);
      }
      break;
    case Operator::GreaterEquals:
      if (fwd) {
        seek = asc ? side(c, K::GE, false) : side(e, K::GE, false);
        term = asc ? side(e, K::GT, false) : side(c, K::GT, false);
      } else {
        seek = asc ? side(e, K::LE, false) : side(c, K::LE, false);
        term = asc ? side(c, K::LT, false) : side(e, K::LT, false);
      }
      break;
    case Operator::Less:
      if (fwd) {
        seek = asc ? side(e, K::GT, true) : side(c, K::GT, false);
        term = asc ? side(c, K::GE, false) : side(e, K::GE, true);
      } else {
        seek = asc ? side(c, K::LT, false) : side(e, K::LT, true);
        term = asc ? side(e, K::LE, true) : side(c, K::LE, false);
      }
      break;
    case Operator::LessEquals:
      if (fwd) {
        seek = asc ? side(e, K::GT, true) : side(c, K::GE, false);
        term = asc ? side(c, K::GT, false) : side(e, K::GE, true);
      } else {
        seek = asc ? side(c, K::LE, false) : side(e, K::LT, true);
        term = asc ? side(e, K::LE, true) : side(c, K::LT, false);
      }
      break;
    default:
      return Err{EngineError::parse(std::string("build_seek_def: invalid operator: ") + parser::operator_text(op))};
  }
  def.seek = seek;
  def.termination = term;
  for (auto& r : refs) def.constraint_ops.push_back(constraints[r.constraint_vec_pos].op);
  return def;
}

}  // namespace

EngineResult<SeekDef> build_seek_def(const std::vector<ColumnConstraint>& constraints,
                                     const std::vector<ConstraintRef>& refs, IterationDirection dir,
                                     const std::vector<WhereTerm>& terms, bool index_key) {
  MERIDRA_INVARIANT(!refs.empty(), "key is non-empty (caller always passes a non-empty key list)");
  if (!ends_in_two_sided_range(refs)) return one_sided_seek_def(constraints, refs, dir, terms, index_key);
  // Two bounds on the last key column: each alone gives a seek of the whole key on one side of the range
  // and stops at the end of the equalities on the other. In the order the cursor walks, one of them is met
  // first: its seek starts the range, and the other's termination (its key with its own bound) ends it.
  std::vector<ConstraintRef> first(refs.begin(), refs.end() - 1);
  std::vector<ConstraintRef> second(refs.begin(), refs.end() - 2);
  second.push_back(refs.back());
  MERIDRA_TRY(SeekDef a, one_sided_seek_def(constraints, first, dir, terms, index_key));
  MERIDRA_TRY(SeekDef b, one_sided_seek_def(constraints, second, dir, terms, index_key));
  const std::size_t c = a.key.size();
  const bool a_starts = a.seek && a.seek->len == c;
  SeekDef& start = a_starts ? a : b;
  SeekDef& end = a_starts ? b : a;
  MERIDRA_INVARIANT(start.seek && start.seek->len == c && end.termination && end.termination->len == c,
                    "each bound of a two-sided range gives one whole side");
  start.termination = end.termination;
  start.termination_bound = std::move(end.key.back().expr);
  start.termination_bound_affinity = end.key_affinity.back();
  start.constraint_ops.push_back(end.constraint_ops.back());
  // The plan names the lower bound first, whichever end the cursor starts from.
  auto& ops = start.constraint_ops;
  if (ops[ops.size() - 1] == Operator::Greater || ops[ops.size() - 1] == Operator::GreaterEquals) {
    std::swap(ops[ops.size() - 1], ops[ops.size() - 2]);
  }
  return std::move(start);
}

}  // namespace quorl::core
