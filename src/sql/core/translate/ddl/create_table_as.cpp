#include "sql/core/translate/ddl/create_table_as.hpp"

namespace quorl::core {

// Stand-in until SELECT translation (the coroutine destination) is available on main.
EngineResult<vdbe::ProgramBuilder> translate_create_table_as_select(const Schema&, std::size_t, std::string_view,
                                                                    parser::Select, const ExtensionLookup*,
                                                                    vdbe::ProgramBuilder) {
  return meridra::common::Err{EngineError::parse("CREATE TABLE ... AS SELECT is not supported yet")};
}

}  // namespace quorl::core
