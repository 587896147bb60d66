// OnceUnchanged guards rows a program keeps on the side (a view's or a subquery's rows, an automatic
// index) inside a statement that may write the trees they come from: the code that fills them runs the
// first time, and again only once one of those trees has been written since it last ran (the
// connection's TreeChanges). A write that leaves them alone, such as a trigger's UPDATE that matches no
// row, keeps the rows kept.
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using namespace exec;

HandlerResult op_once_unchanged(const Program& p, ProgramState& s, const Insn& i, const PagerRef&,
                                const MvccStoreRef&) {
  const auto& in = i.expect<insn::OnceUnchanged>();
  if (s.kept_unchanged(s.pc, s.tree_changes(p).total(in.trees))) return jump(s, in.target_pc_when_reentered);
  return advance(s);
}

}  // namespace quorl::core::vdbe
