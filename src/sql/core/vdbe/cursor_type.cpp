/*
 * Compares cursor keys by table reference and index name, and renders a key as text for debugging;
 * two separate Index objects that share a name still match.
 */
#include "sql/core/vdbe/cursor_type.hpp"

#include "sql/core/types/debug_text.hpp"

namespace quorl::core::vdbe {

bool CursorKey::matches(const CursorKey& other) const noexcept {
  if (!(table_reference_id == other.table_reference_id)) return false;
  if (!index || !other.index) return !index && !other.index;
  return index->name == other.index->name;
}

std::string CursorKey::debug() const {
  std::string out = "CursorKey { table_reference_id: " + table_reference_id.display() + ", index: ";
  out += index ? "Some(" + debug_quoted(index->name) + ")" : "None";
  return out + " }";
}

}  // namespace quorl::core::vdbe
