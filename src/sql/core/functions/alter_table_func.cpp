/*
 * Looks up a kind's names in a static table whose rows must stay in the enumerator order of
 * AlterTableFuncKind.
 */
#include "sql/core/functions/alter_table_func.hpp"

namespace quorl::core {

const FuncNames& alter_table_func_names(AlterTableFuncKind kind) noexcept {
  static constexpr FuncNames kNames[] = {{"quorl_rename_table", "RenameTable"},
                                         {"quorl_rename_column", "RenameColumn"}};
  return kNames[static_cast<int>(kind)];
}

}  // namespace quorl::core
