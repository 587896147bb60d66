// Common-subexpression lifting: a WHERE term (A AND B) OR (A AND C) cannot drive a seek, but A can. The
// conjuncts every arm of an OR shares are appended as WHERE terms of their own and removed from the arms;
// an OR one of whose arms consists of shared conjuncts only is implied by them and marked consumed.
#pragma once

#include <vector>

#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

EngineStatus lift_common_subexpressions(std::vector<WhereTerm>& terms);

}  // namespace quorl::core
