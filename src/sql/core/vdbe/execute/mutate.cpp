// Changing B-trees: Insert writes a table row under its row id, Delete removes the row under a cursor,
// IdxInsert adds an index entry (refusing a duplicate key in a UNIQUE index), IdxDelete removes the
// entry whose key the program computed. They keep the statement's change counter, the connection's
// last insert row id and its count of each database tree's writes (TreeChanges).
#include <algorithm>

#include "sql/core/types/index_key.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/deferred_seek.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

namespace {

// The schema table's B-tree: rows written there by DDL are not the statement's changes.
constexpr std::uint32_t kSchemaRoot = 1;

// Whether the UNIQUE index already holds an entry whose key columns equal the record's. A NULL in the key
// never conflicts (NULLs are distinct), and the key columns compare under the index's collations.
EngineResult<bool> unique_conflict(BTreeCursor& c, const Index& index, const ImmutableRecord& rec) {
  const std::size_t key_columns = std::min(index.columns.size(), rec.size());
  std::span<const ValueRef> key = rec.values().first(key_columns);
  for (const ValueRef& v : key) {
    if (v.is_null()) return false;
  }
  MERIDRA_TRY(bool found, c.seek(key, SeekOperator::GE, true));
  return found;
}

// A temporary tree lives in memory only: its pages stay in its page cache, dirty, so the cache grows
// with the tree (up to kMaxEphemeralBytes) instead of refusing pages when it is full.
constexpr std::size_t kMaxEphemeralBytes = std::size_t{1} << 30;

EngineStatus make_room_for_write(BTreeSlot& slot, std::size_t payload_bytes) {
  if (!slot.ephemeral) return meridra::common::Unit{};
  Pager& pager = slot.cursor->pager();
  PageCache& cache = pager.page_cache();
  // A write touches the pages on its path, their siblings while balancing, and the payload's overflow.
  const std::size_t needed = cache.len() + 64 + payload_bytes / std::max<std::size_t>(pager.usable_space() / 2, 1);
  if (needed <= cache.capacity()) return meridra::common::Unit{};
  const std::size_t limit = kMaxEphemeralBytes / pager.page_size();
  if (needed > limit) {
    return Err{EngineError::internal("temporary table exceeds its limit of " + std::to_string(kMaxEphemeralBytes) +
                                     " bytes")};
  }
  cache.resize(std::min(limit, std::max(needed, cache.capacity() * 2)));
  return meridra::common::Unit{};
}

// Counts a write of the database tree under `slot` (none for a temporary tree), for the rows kept from it.
void count_write(const Program& p, ProgramState& s, const BTreeSlot& slot) {
  if (slot.written_tree) s.tree_changes(p).note(*slot.written_tree);
}

}  // namespace

HandlerResult op_insert(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Insert>();
  const ImmutableRecord* rec = s.reg(in.record_reg).record_if();
  if (!rec) throw InvariantError("Insert: record_reg holds " + s.reg(in.record_reg).debug());
  const Value& key = s.value(in.key_reg);
  if (!key.is_integer()) throw InvariantError("Insert: key_reg holds " + key.debug() + ", expected an integer");
  BTreeSlot& slot = position_cursor(s, in.cursor);
  MERIDRA_CHECK(make_room_for_write(slot, rec->payload().size()));
  MERIDRA_CHECK(slot.cursor->insert(TableRowId{key.as_integer(), rec->payload()}));
  count_write(p, s, slot);
  if (slot.cursor->root_page() == kSchemaRoot || in.flag.is_record_keeping()) return advance(s);
  if (ConnectionState* conn = s.connection_for(p); conn && in.flag.sets_last_rowid()) {
    conn->last_insert_rowid = key.as_integer();
  }
  if (slot.change_target && p.change_target->counts(false)) ++s.n_change;
  return advance(s);
}

HandlerResult op_delete(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Delete>();
  // The row under the cursor is the one a pending seek names.
  MERIDRA_CHECK(complete_deferred_seek(p, s, in.cursor_id));
  MERIDRA_CHECK(btree(s, in.cursor_id).delete_current());
  const BTreeSlot& slot = s.cursor(in.cursor_id).as_btree();
  count_write(p, s, slot);
  if (slot.change_target && p.change_target->counts(true)) ++s.n_change;
  return advance(s);
}

HandlerResult op_idx_insert(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::IdxInsert>();
  const CursorType& type = cursor_type(p, in.cursor_id);
  if (type.kind != CursorType::Kind::BTreeIndex) throw InvariantError("IdxInsert: not a BTree index cursor");
  BTreeSlot& slot = position_cursor(s, in.cursor_id);
  BTreeCursor& c = *slot.cursor;
  const ImmutableRecord* rec = s.reg(in.record_reg).record_if();
  if (!rec) return Err{EngineError::internal("expected record, got " + s.reg(in.record_reg).debug())};
  MERIDRA_CHECK(make_room_for_write(slot, rec->payload().size()));
  // The cursor finds the insertion point from the root whatever the seek flag says.
  if (type.index && type.index->unique) {
    MERIDRA_TRY(bool conflict, unique_conflict(c, *type.index, *rec));
    if (conflict) {
      return Err{EngineError(EngineError::Kind::Constraint, "UNIQUE constraint failed: duplicate key")};
    }
  }
  MERIDRA_CHECK(c.insert(BTreeKey(rec)));
  count_write(p, s, slot);
  // A table without rowid keeps its rows in the b-tree of its primary key.
  if (slot.change_target && p.change_target->counts(false)) ++s.n_change;
  return advance(s);
}

HandlerResult op_idx_delete(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::IdxDelete>();
  BTreeCursor& c = *position_cursor(s, in.cursor_id).cursor;
  std::vector<ValueRef> key = register_key(s, in.start_reg, in.num_regs);
  MERIDRA_TRY(bool found, c.seek(std::span<const ValueRef>(key), SeekOperator::GE, true));
  if (!found && std::any_of(key.begin(), key.end(), [](const ValueRef& v) { return v.is_null(); })) {
    // A NaN that another program stored reads as NULL, so the key made from its row holds a NULL where the
    // entry holds the NaN: placed by that program's order of NaN, the entry may lie where no seek of a
    // NULL looks. The row is written all the same, its entry taken from where it stands.
    MERIDRA_TRY(found, c.find_out_of_order(std::span<const ValueRef>(key)));
  }
  if (!found) {
    std::vector<const Value*> values;
    for (const Register& r : s.register_range(in.start_reg, in.num_regs)) values.push_back(&r.get_value());
    return Err{EngineError::corrupt("IdxDelete: no matching index entry found for record " +
                                    ImmutableRecord::from_values(std::span<const Value* const>(values)).debug())};
  }
  MERIDRA_CHECK(c.delete_current());
  const BTreeSlot& slot = s.cursor(in.cursor_id).as_btree();
  count_write(p, s, slot);
  if (slot.change_target && p.change_target->counts(true)) ++s.n_change;
  return advance(s);
}

}  // namespace quorl::core::vdbe
