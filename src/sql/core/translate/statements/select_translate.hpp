// SELECT translation: plan the statement, optimize the plan, reserve builder room from the plan's size,
// and emit the program. The SELECT arm of the dispatcher passes the destination ResultRows; INSERT ...
// SELECT and CREATE TABLE ... AS SELECT pass a coroutine destination.
#pragma once

#include <cstddef>
#include <utility>

#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// The filled builder and the number of result columns.
EngineResult<std::pair<vdbe::ProgramBuilder, std::size_t>> translate_select(const Schema& schema, parser::Select select,
                                                                            const ExtensionLookup* extensions,
                                                                            vdbe::ProgramBuilder b,
                                                                            QueryDestination destination);

}  // namespace quorl::core
