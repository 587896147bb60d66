// AlterTableFunc: the two internal functions with which ALTER TABLE rewrites the rows of the schema
// table. They have no entry in the name table: the ALTER TABLE translator places them in instructions.
#pragma once

#include <cstdint>

#include "sql/core/functions/func_kind.hpp"

namespace quorl::core {

enum class AlterTableFuncKind : std::uint8_t { RenameTable, RenameColumn };

// "quorl_rename_table", "quorl_rename_column"
const FuncNames& alter_table_func_names(AlterTableFuncKind kind) noexcept;

class AlterTableFunc : public FuncKind<AlterTableFuncKind, &alter_table_func_names> {
 public:
  using enum AlterTableFuncKind;
  using FuncKind::FuncKind;
};

}  // namespace quorl::core
