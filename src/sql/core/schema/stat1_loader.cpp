#include "sql/core/schema/stat1_loader.hpp"

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

EngineStatus load_stat1_rows(RowSource* statement, Schema& schema) {
  if (!statement) return meridra::common::Unit{};
  return for_each_row(*statement, [&]() -> EngineStatus {
    const Value& tbl = statement->column(0);
    const Value& idx = statement->column(1);
    const Value& stat = statement->column(2);
    // The rows name tables and indexes as declared (any letter case); the schema keys them folded.
    if (tbl.is_text() && stat.is_text()) {
      std::optional<std::string> index;
      if (idx.is_text()) index = unquoted_name_key(idx.text_bytes());
      parse_stat1_row(schema.statistics(), unquoted_name_key(tbl.text_bytes()), index, stat.text_bytes());
    }
    return meridra::common::Unit{};
  });
}

}  // namespace quorl::core
