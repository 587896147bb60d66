// What the schema and statistics loaders need of a prepared statement and of the connection: stepping
// rows, reading a row's columns, running the I/O back end once, and the virtual-table registry.
// The engine's statement and connection adapt to these interfaces.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/abi/ext_value.hpp"
#include "sql/core/schema/virtual_table.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

class RowSource {
 public:
  virtual ~RowSource() = default;
  // One step: Row when a row is ready, IO when the I/O back end must run once before stepping again.
  virtual EngineResult<StepResult> step() = 0;
  // Column i of the current row. requires: the last step gave Row and i is a result column
  virtual const Value& column(std::size_t i) const = 0;
  // The I/O back end's run_once.
  virtual EngineStatus run_io_once() = 0;

  // Column i as text, or ConversionError "Expected text value".
  EngineResult<std::string_view> get_text(std::size_t i) const;
  // Column i as an integer, or ConversionError "Expected integer value".
  EngineResult<std::int64_t> get_integer(std::size_t i) const;
};

// Steps `rows` until it gives something other than Row, running the I/O back end whenever asked, and
// hands every row to `on_row`; stops at the first error of either.
template <class OnRow>
EngineStatus for_each_row(RowSource& rows, OnRow&& on_row) {
  for (;;) {
    MERIDRA_TRY(StepResult r, rows.step());
    if (r == StepResult::IO) {
      MERIDRA_CHECK(rows.run_io_once());
      continue;
    }
    if (r != StepResult::Row) return meridra::common::Unit{};
    MERIDRA_CHECK(on_row());
  }
}

// The connection's virtual-table registry: existing instances by exact name, and creation through a
// registered module (which reads the columns the module declares; an unknown module is an
// ExtensionError). The argument values are consumed.
class VirtualTableRegistry {
 public:
  virtual ~VirtualTableRegistry() = default;
  virtual std::shared_ptr<VirtualTable> find_instance(std::string_view name) const = 0;
  virtual EngineResult<std::shared_ptr<VirtualTable>> create_from_module(std::string_view table_name,
                                                                        std::string_view module_name,
                                                                        ExtValueList args) = 0;
};

}  // namespace quorl::core
