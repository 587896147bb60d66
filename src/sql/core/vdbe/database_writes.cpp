/*
 * Tests an instruction against the forms that change a database file, one after another, and
 * returns the database index the matching form carries; an instruction of no listed form yields
 * nullopt.
 */
#include "sql/core/vdbe/database_writes.hpp"

namespace quorl::core::vdbe {

std::optional<std::size_t> written_database(const Insn& i) {
  if (const auto* x = i.get_if<insn::OpenWrite>()) return x->db;
  if (const auto* x = i.get_if<insn::CreateBtree>()) return x->db;
  // The flag itself serves as the index, so a clear one gives 0, main.
  if (const auto* x = i.get_if<insn::Destroy>()) return x->is_temp;
  if (const auto* x = i.get_if<insn::DropTable>()) return x->db;
  if (const auto* x = i.get_if<insn::DropIndex>()) return x->db;
  if (const auto* x = i.get_if<insn::DropTrigger>()) return x->db;
  if (const auto* x = i.get_if<insn::DropTriggersForTable>()) return x->db;
  if (const auto* x = i.get_if<insn::SetCookie>()) return x->db;
  if (const auto* x = i.get_if<insn::VDestroy>()) return x->db;
  if (i.get_if<insn::VUpdate>() || i.get_if<insn::VCreate>()) return 0;
  return std::nullopt;
}

}  // namespace quorl::core::vdbe
