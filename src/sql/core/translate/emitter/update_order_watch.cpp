#include "sql/core/translate/emitter/update_order_watch.hpp"

#include <cstdint>

namespace quorl::core {
namespace {

namespace insn = vdbe::insn;

// Rows of a window. A walk of this many rows at scattered places dirties about as many table pages, a
// quarter of a connection's default cache of 2000 pages (the index's pages and those of the tables the
// triggers write need room too): a walk that ends within its first window keeps its pages in the cache,
// and one whose window found its rows out of order turns long before the cache fills.
constexpr std::int64_t kWindow = 512;
// Rows out of order in a window that make the walk turn: an index on a key that grows with the rowid has
// none, one whose entries lead all over the table about half.
constexpr std::int64_t kLowerInWindow = kWindow / 4;

}  // namespace

OrderWatch start_order_watch(ProgramBuilder& b) {
  OrderWatch watch{b.alloc_register(), b.alloc_register(), b.alloc_register(), b.alloc_register()};
  b.emit_insn(insn::Integer{.value = 0, .dest = watch.collecting});
  b.emit_insn(insn::Integer{.value = 0, .dest = watch.previous});
  b.emit_insn(insn::Integer{.value = 0, .dest = watch.lower});
  b.emit_insn(insn::Integer{.value = kWindow, .dest = watch.window_left});
  return watch;
}

std::size_t emit_order_watch(ProgramBuilder& b, const OrderWatch& watch, std::size_t index_cursor,
                             BranchOffset collect) {
  const std::size_t key = b.alloc_register();
  b.emit_insn(insn::IdxRowId{.cursor_id = index_cursor, .dest = key});
  b.emit_insn(insn::If{.reg = watch.collecting, .target_pc = collect, .jump_if_null = false});
  const BranchOffset in_order = b.allocate_label(), ended = b.allocate_label(), watched = b.allocate_label();
  const BranchOffset calm = b.allocate_label();
  b.emit_insn(insn::Ge{.lhs = key, .rhs = watch.previous, .target_pc = in_order, .flags = {}, .collation = {}});
  const std::size_t one = b.alloc_register();
  b.emit_insn(insn::Integer{.value = 1, .dest = one});
  b.emit_insn(insn::Add{.lhs = watch.lower, .rhs = one, .dest = watch.lower});
  b.resolve_label_checked(in_order);
  b.emit_insn(insn::Copy{.src_reg = key, .dst_reg = watch.previous, .amount = 0});
  b.emit_insn(insn::DecrJumpZero{.reg = watch.window_left, .target_pc = ended});
  b.emit_insn(insn::Goto{.target_pc = watched});
  b.resolve_label_checked(ended);
  b.emit_insn(insn::Integer{.value = kWindow, .dest = watch.window_left});
  const std::size_t limit = b.alloc_register();
  b.emit_insn(insn::Integer{.value = kLowerInWindow, .dest = limit});
  b.emit_insn(insn::Lt{.lhs = watch.lower, .rhs = limit, .target_pc = calm, .flags = {}, .collation = {}});
  b.emit_insn(insn::Integer{.value = 1, .dest = watch.collecting});
  b.emit_insn(insn::Goto{.target_pc = collect});
  b.resolve_label_checked(calm);
  b.emit_insn(insn::Integer{.value = 0, .dest = watch.lower});
  b.resolve_label_checked(watched);
  return key;
}

}  // namespace quorl::core
