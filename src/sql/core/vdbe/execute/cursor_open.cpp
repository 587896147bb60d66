// Opening and closing cursors: B-tree cursors on a database's tables and indexes (read or write), pseudo
// cursors over a register's record, and cursors on a private temporary B-tree (OpenEphemeral,
// OpenAutoindex), whose in-memory database lives exactly as long as the cursor.
#include "sql/core/io/memory.hpp"
#include "sql/core/storage/database.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/deferred_seek.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"
#include "sql/core/vdbe/other_databases.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

namespace {

constexpr std::size_t kEphemeralCachePages = 2000;

// The pager of database `db`: the step's own for 0, else the other database's (open_other_database).
// Busy passes through as a result.
EngineResult<std::optional<std::shared_ptr<Pager>>> database_pager(const Program& p, ProgramState& s,
                                                                  std::size_t db, bool write, const PagerRef& main) {
  if (db == 0) return std::optional<std::shared_ptr<Pager>>(main);
  MERIDRA_TRY(std::shared_ptr<Pager> pager, open_other_database(p, s, db, write));
  if (!pager) return std::optional<std::shared_ptr<Pager>>();
  return std::optional<std::shared_ptr<Pager>>(std::move(pager));
}

std::shared_ptr<MvccCursor> mvcc_cursor(const ProgramState& s, const MvccStoreRef& store, std::size_t root) {
  if (!s.mv_tx_id) return nullptr;
  MERIDRA_INVARIANT(store != nullptr, "a multi-version transaction has its store");
  return std::make_shared<MvccCursor>(store, *s.mv_tx_id, root);
}

// The table of the index in the schema of database `db`; null where there is none.
EngineResult<std::shared_ptr<BTreeTable>> index_table(const Program& p, const ProgramState& s, std::size_t db,
                                                     const Index& index) {
  std::shared_ptr<BTreeTable> table;
  if (ConnectionState* conn = s.connection_for(p)) {
    MERIDRA_TRY(auto schema, conn->schema(db));
    if (schema) table = schema->get_btree_table(index.table_name);
  }
  return table;
}

// The collation of every field of an index entry (its columns, then its key suffix): its own when the
// index declares one, else that of the table column it holds (Binary when that declares none); without
// the table in the schema, the index's own.
std::vector<Collation> index_collations(const std::shared_ptr<BTreeTable>& table, const Index& index) {
  std::vector<Collation> out;
  out.reserve(index.columns.size() + index.key_suffix.size());
  for (const std::vector<IndexColumn>* fields : {&index.columns, &index.key_suffix}) {
    for (const IndexColumn& c : *fields) {
      std::optional<Collation> col;
      if (table && c.pos_in_table < table->columns.size()) col = table->columns[c.pos_in_table].collation;
      out.push_back(c.collation.value_or(col.value_or(Collation::Binary)));
    }
  }
  return out;
}

// Builds the cursor for an open on `root` of `pager`; a table cursor unless the type is an index.
EngineResult<std::unique_ptr<BTreeCursor>> open_btree(const Program& p, const ProgramState& s,
                                                      const MvccStoreRef& store, const CursorType& type,
                                                      std::size_t db, std::size_t root,
                                                      const std::shared_ptr<Pager>& pager) {
  auto mv = mvcc_cursor(s, db == 0 ? store : nullptr, root);
  const auto root32 = static_cast<std::uint32_t>(root);
  if (type.kind == CursorType::Kind::BTreeIndex && type.index) {
    MERIDRA_TRY(std::shared_ptr<BTreeTable> table, index_table(p, s, db, *type.index));
    IndexKeyInfo key_info = index_key_info(*type.index);
    // A WITHOUT ROWID table's own tree: its entries are its rows, told apart by the PRIMARY KEY.
    if (table && !table->has_rowid && table->root_page == type.index->root_page) {
      key_info.distinct_columns = without_rowid_key_columns(*table).size();
    }
    return std::make_unique<BTreeCursor>(pager, root32, std::move(key_info), index_collations(table, *type.index),
                                         std::move(mv));
  }
  return std::make_unique<BTreeCursor>(pager, root32, std::nullopt, std::vector<Collation>{}, std::move(mv));
}

// A slot that holds a cursor on tree `root` of the same pager already (a trigger body's cursor, opened
// at each firing of the trigger): that cursor is set back to the state of a new one, which spares
// building one per firing. Not where rows of the multi-version store take part, or for a temporary tree.
bool reopened_in_place(ProgramState& s, std::size_t cursor_id, const Pager& pager, std::size_t root) {
  if (s.mv_tx_id) return false;
  std::optional<Cursor>& slot = s.cursor_slot(cursor_id);
  if (!slot) return false;
  auto* held = std::get_if<BTreeSlot>(&slot->storage());
  if (!held || !held->cursor || held->ephemeral || held->cursor->multi_version()) return false;
  if (&held->cursor->pager() != &pager || held->cursor->root_page() != root) return false;
  held->cursor->forget_position();
  drop_deferred_seek(s, cursor_id);
  *held = BTreeSlot{std::move(held->cursor)};
  return true;
}

}  // namespace

HandlerResult op_open_read(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                           const MvccStoreRef& store) {
  const auto& in = i.expect<insn::OpenRead>();
  const CursorType& type = cursor_type(p, in.cursor_id);
  switch (type.kind) {
    case CursorType::Kind::Pseudo: throw InvariantError("OpenRead on pseudo cursor");
    case CursorType::Kind::Sorter: throw InvariantError("OpenRead on sorter cursor");
    case CursorType::Kind::VirtualTable:
      throw InvariantError("OpenRead on virtual table cursor, use Insn:VOpen instead");
    default: break;
  }
  MERIDRA_TRY(auto db_pager, database_pager(p, s, in.db, false, pager));
  if (!db_pager) return InsnFunctionStepResult::Busy;
  if (reopened_in_place(s, in.cursor_id, **db_pager, in.root_page)) return advance(s);
  MERIDRA_TRY(auto cursor, open_btree(p, s, store, type, in.db, in.root_page, *db_pager));
  drop_deferred_seek(s, in.cursor_id);
  s.cursor_slot(in.cursor_id).emplace(Cursor::btree(std::move(cursor)));
  return advance(s);
}

HandlerResult op_open_write(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                            const MvccStoreRef& store) {
  const auto& in = i.expect<insn::OpenWrite>();
  std::size_t root = in.root_page.value;
  if (in.root_page.kind == RegisterOrLiteral::Kind::Register) {
    const Value& v = s.value(in.root_page.value);
    if (!v.is_integer() || v.as_integer() <= 0 || v.as_integer() > UINT32_MAX) {
      return Err{EngineError::internal("OpenWrite: the value in root_page is not an integer")};
    }
    root = static_cast<std::size_t>(v.as_integer());
  }
  const CursorType& type = cursor_type(p, in.cursor_id);
  CursorType effective = type.kind == CursorType::Kind::BTreeIndex ? type : CursorType::btree_table(type.table);
  MERIDRA_TRY(auto db_pager, database_pager(p, s, in.db, true, pager));
  if (!db_pager) return InsnFunctionStepResult::Busy;
  Cursor* opened_ptr = nullptr;
  if (reopened_in_place(s, in.cursor_id, **db_pager, root)) {
    opened_ptr = &*s.cursor_slot(in.cursor_id);
  } else {
    MERIDRA_TRY(auto cursor, open_btree(p, s, store, effective, in.db, root, *db_pager));
    drop_deferred_seek(s, in.cursor_id);
    opened_ptr = &s.cursor_slot(in.cursor_id).emplace(Cursor::btree(std::move(cursor)));
  }
  Cursor& opened = *opened_ptr;
  const std::optional<ChangeTarget>& target = p.change_target;
  opened.as_btree().change_target = target && target->db == in.db && target->root_page == root;
  opened.as_btree().written_tree = TreeRoot{static_cast<std::uint32_t>(in.db), root};
  return advance(s);
}

HandlerResult op_open_pseudo(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  s.cursor_slot(i.expect<insn::OpenPseudo>().cursor_id).emplace(Cursor::pseudo());
  return advance(s);
}

HandlerResult op_open_ephemeral(const Program& p, ProgramState& s, const Insn& i, const PagerRef&,
                                const MvccStoreRef&) {
  std::size_t cursor_id;
  bool is_table = false;
  if (const auto* e = i.get_if<insn::OpenEphemeral>()) {
    cursor_id = e->cursor_id, is_table = e->is_table;
  } else {
    cursor_id = i.expect<insn::OpenAutoindex>().cursor_id;
  }
  const CursorType& type = cursor_type(p, cursor_id);
  switch (type.kind) {
    case CursorType::Kind::Pseudo: throw InvariantError("OpenEphemeral on pseudo cursor");
    case CursorType::Kind::Sorter: throw InvariantError("OpenEphemeral on sorter cursor");
    case CursorType::Kind::VirtualTable:
      throw InvariantError("OpenEphemeral on virtual table cursor, use Insn::VOpen instead");
    default: break;
  }
  // A private in-memory database; its pager is held only by the cursor.
  MERIDRA_TRY(auto db, StorageDatabase::create_memory());
  std::shared_ptr<Pager> private_pager = db->connect(kEphemeralCachePages);
  MERIDRA_CHECK(private_pager->begin_read_tx());
  MERIDRA_CHECK(private_pager->begin_write_tx());
  MERIDRA_TRY(std::uint32_t root, private_pager->create_btree(is_table ? kCreateBTreeTable : kCreateBTreeIndex));
  // The temporary tree is private to this cursor: rows of the multi-version store never belong to it.
  std::shared_ptr<MvccCursor> mv;
  std::unique_ptr<BTreeCursor> cursor;
  if (type.kind == CursorType::Kind::BTreeIndex && type.index) {
    std::vector<Collation> collations;
    for (const std::vector<IndexColumn>* fields : {&type.index->columns, &type.index->key_suffix}) {
      for (const IndexColumn& c : *fields) collations.push_back(c.collation.value_or(Collation::Binary));
    }
    cursor = std::make_unique<BTreeCursor>(private_pager, root, index_key_info(*type.index),
                                           std::move(collations), std::move(mv));
  } else {
    std::optional<IndexKeyInfo> key;
    if (!is_table) key = IndexKeyInfo{};
    cursor = std::make_unique<BTreeCursor>(private_pager, root, key, std::vector<Collation>{}, std::move(mv));
  }
  MERIDRA_CHECK(cursor->rewind());
  Cursor slot = Cursor::btree(std::move(cursor));
  slot.as_btree().ephemeral = true;
  drop_deferred_seek(s, cursor_id);
  s.cursor_slot(cursor_id).emplace(std::move(slot));
  return advance(s);
}

HandlerResult op_close(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const std::size_t cursor_id = i.expect<insn::Close>().cursor_id;
  drop_deferred_seek(s, cursor_id);
  s.cursor_slot(cursor_id).reset();
  return advance(s);
}

}  // namespace quorl::core::vdbe
