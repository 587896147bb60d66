// The refusal INSERT, UPDATE, DELETE and ALTER TABLE share: a table they could not write correctly is
// refused rather than written wrongly.
#pragma once

#include "sql/core/schema/schema.hpp"

namespace quorl::core {

// Such a table is one the schema loaded only in part (an index or trigger of it skipped, which the write
// would leave stale or unfired), or one with a generated column (its values are not computed here; a
// write would store wrong ones).
EngineStatus refuse_unwritable_table(const Schema& schema, const Table& table);

}  // namespace quorl::core
