// What DDL, ATTACH/DETACH, ANALYZE and the PRAGMAs need beyond row access: the header's cookies and
// page count, creating and freeing B-trees, rebuilding the in-memory schema, removing dropped objects
// from it, attaching databases, index statistics, integrity checks, and the snapshot of a trigger body's
// frame.
#include <mutex>

#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/schema_loader.hpp"
#include "sql/core/schema/stat1_loader.hpp"
#include "sql/core/storage/btree/integrity.hpp"
#include "sql/core/storage/btree/page_usage_check.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"
#include "sql/core/vdbe/other_databases.hpp"
#include "sql/core/vdbe/schema_reload.hpp"
#include "sql/core/vdbe/statement_runs.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

namespace {

// The pager of database `db`; for an attached database a read transaction, or a write transaction when
// `write`, is begun first (none comes back when the database is busy): its header is the one of a snapshot
// then, not of whatever the connection last read there. Main's transaction is the program's own.
EngineResult<std::shared_ptr<Pager>> pager_of(const Program& p, ProgramState& s, std::size_t db, bool write,
                                              const PagerRef& main) {
  if (db == 0) {
    MERIDRA_INVARIANT(main != nullptr, "the program runs with a pager");
    return main;
  }
  return open_other_database(p, s, db, write);
}

std::int64_t read_cookie(const DatabaseHeaderFields& h, Cookie c) {
  switch (c) {
    case Cookie::SchemaVersion: return h.schema_cookie;
    case Cookie::DatabaseFormat: return h.schema_format;
    case Cookie::DefaultPageCacheSize: return h.default_page_cache_size;
    case Cookie::LargestRootPageNumber: return h.vacuum_mode_largest_root_page;
    case Cookie::DatabaseTextEncoding: return h.text_encoding;
    case Cookie::UserVersion: return static_cast<std::int32_t>(h.user_version);
    case Cookie::IncrementalVacuum: return h.incremental_vacuum_enabled;
    case Cookie::ApplicationId: return static_cast<std::int32_t>(h.application_id);
  }
  return 0;
}

// The field SetCookie may write, or null for the fields it refuses.
std::uint32_t* writable_cookie(DatabaseHeaderFields& h, Cookie c) {
  switch (c) {
    case Cookie::SchemaVersion: return &h.schema_cookie;
    case Cookie::LargestRootPageNumber: return &h.vacuum_mode_largest_root_page;
    case Cookie::UserVersion: return &h.user_version;
    case Cookie::IncrementalVacuum: return &h.incremental_vacuum_enabled;
    case Cookie::ApplicationId: return &h.application_id;
    default: return nullptr;
  }
}

// The tree at `root` of database `db` as a message names it ("table t", "index i"), from the schema the
// connection holds; "a tree" where none there has that root.
std::string tree_named(ConnectionState& conn, std::size_t db, std::uint64_t root) {
  auto schema = conn.schema(db);
  if (!schema.ok() || !*schema) return "a tree";
  for (const auto& [key, table] : (*schema)->tables()) {
    const std::shared_ptr<BTreeTable> btree = table->btree_table();
    if (!btree) continue;
    if (btree->root_page == root) return "table " + btree->name;
    for (const auto& index : (*schema)->get_indices(btree->name)) {
      if (index->root_page == root) return "index " + index->name;
    }
  }
  return "a tree";
}

// A change of a tree that an open statement of the connection reads (see tree_read_by_other_statements)
// waits until that statement is reset or finalized: it would read freed pages, another tree's, or rows in
// another layout, with no error. `moved_by`: the tree whose freeing would move the one at `root`, if any.
EngineStatus refuse_tree_in_use(const Program& p, const ProgramState& s, std::size_t db, std::uint64_t root,
                                const Pager& pager, std::optional<std::uint64_t> moved_by = std::nullopt) {
  ConnectionState* conn = s.connection_for(p);
  if (!conn || !tree_read_by_other_statements(*conn, s, db, root, pager)) return meridra::common::Unit{};
  std::string what = tree_named(*conn, db, root);
  if (moved_by) what += " (which freeing " + tree_named(*conn, db, *moved_by) + " would move)";
  return Err{EngineError(EngineError::Kind::LockingError,
                         "database table is locked: " + what + " is being read by another statement of this "
                         "connection; finish or reset that statement, then try again")};
}

// Refuses the freeing of the trees at `roots` (in the order they are freed) when an open statement of
// the connection reads one of them, or, with auto-vacuum, a tree their freeing moves into a freed root.
EngineStatus refuse_freeing_trees_in_use(const Program& p, const ProgramState& s, std::size_t db,
                                         const std::vector<std::uint32_t>& roots, Pager& pager) {
  for (const std::uint32_t root : roots) MERIDRA_CHECK(refuse_tree_in_use(p, s, db, root, pager));
  for (const auto& [freed, moved] : pager.roots_moved_by_freeing(roots)) {
    MERIDRA_CHECK(refuse_tree_in_use(p, s, db, moved, pager, freed));
  }
  return meridra::common::Unit{};
}

EngineError not_text(const char* insn, const char* argument, const Value& v) {
  return EngineError::invalid_argument(std::string(insn) + ": " + argument + " must be a text value, got " +
                                       value_type_name(static_cast<ValueType>(v.kind())));
}

}  // namespace

HandlerResult op_read_cookie(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                             const MvccStoreRef&) {
  const auto& in = i.expect<insn::ReadCookie>();
  MERIDRA_TRY(auto pg, pager_of(p, s, in.db, false, pager));
  if (!pg) return InsnFunctionStepResult::Busy;
  MERIDRA_CHECK(pg->require_read_tx());
  std::int64_t value;
  {
    std::lock_guard<std::mutex> lock(pg->header().lock);
    value = read_cookie(pg->header(), in.cookie);
  }
  s.set(in.dest, Value::integer(value));
  return advance(s);
}

HandlerResult op_set_cookie(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                            const MvccStoreRef&) {
  const auto& in = i.expect<insn::SetCookie>();
  MERIDRA_TRY(auto pg, pager_of(p, s, in.db, true, pager));
  if (!pg) return InsnFunctionStepResult::Busy;
  {
    std::lock_guard<std::mutex> lock(pg->header().lock);
    std::uint32_t* field = writable_cookie(pg->header(), in.cookie);
    if (!field) {
      return Err{EngineError::internal(std::string(cookie_name(in.cookie)) + " is not yet implemented for SetCookie")};
    }
    const auto value = static_cast<std::uint32_t>(in.value);
    *field = (in.p5 & kSetCookieAdd) ? *field + value : value;
  }
  MERIDRA_CHECK(pg->write_database_header());
  return advance(s);
}

HandlerResult op_page_count(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                            const MvccStoreRef&) {
  const auto& in = i.expect<insn::PageCount>();
  MERIDRA_TRY(auto pg, pager_of(p, s, in.db, false, pager));
  if (!pg) return InsnFunctionStepResult::Busy;
  MERIDRA_CHECK(pg->require_read_tx());
  std::int64_t pages;
  {
    std::lock_guard<std::mutex> lock(pg->header().lock);
    pages = pg->header().database_size;
  }
  s.set(in.dest, Value::integer(pages));
  return advance(s);
}

HandlerResult op_create_btree(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                              const MvccStoreRef&) {
  const auto& in = i.expect<insn::CreateBtree>();
  MERIDRA_TRY(auto pg, pager_of(p, s, in.db, true, pager));
  if (!pg) return InsnFunctionStepResult::Busy;
  MERIDRA_TRY(std::uint32_t root, pg->create_btree(in.flags.bits));
  s.set(in.root, Value::integer(root));
  return advance(s);
}

HandlerResult op_destroy(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                         const MvccStoreRef&) {
  const auto& in = i.expect<insn::Destroy>();
  MERIDRA_TRY(auto pg, pager_of(p, s, in.is_temp, true, pager));
  if (!pg) return InsnFunctionStepResult::Busy;
  const auto root = static_cast<std::uint32_t>(in.root);
  // The program checked every tree it frees before its first write (RequireTreeUnread); this one is
  // checked again where it is freed.
  MERIDRA_CHECK(refuse_freeing_trees_in_use(p, s, in.is_temp, {root}, *pg));
  BTreeCursor cursor(pg, root);
  // With auto-vacuum the largest root moves into the freed root's place: the program rewrites the schema
  // rows that name it and then reads the schema again.
  MERIDRA_TRY(const std::uint32_t moved, cursor.destroy());
  s.set(in.former_root_reg, Value::integer(moved));
  return advance(s);
}

HandlerResult op_require_tree_unread(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                                     const MvccStoreRef&) {
  const auto& in = i.expect<insn::RequireTreeUnread>();
  MERIDRA_TRY(auto pg, pager_of(p, s, in.db, true, pager));
  if (!pg) return InsnFunctionStepResult::Busy;
  if (in.freed) {
    std::vector<std::uint32_t> roots;
    for (const std::size_t root : in.roots) roots.push_back(static_cast<std::uint32_t>(root));
    MERIDRA_CHECK(refuse_freeing_trees_in_use(p, s, in.db, roots, *pg));
  } else {
    for (const std::size_t root : in.roots) MERIDRA_CHECK(refuse_tree_in_use(p, s, in.db, root, *pg));
  }
  return advance(s);
}

HandlerResult op_drop_table(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::DropTable>();
  // The table's statistics go with it (the program deleted their rows), or a later table of the name
  // would be planned by them.
  MERIDRA_CHECK(connection(p, s).update_schema(in.db, [&](Schema& schema) {
    schema.remove_indices_for_table(in.table_name);
    schema.remove_table(in.table_name);
    schema.statistics().erase(normalize_ident(in.table_name));
  }));
  return advance(s);
}

HandlerResult op_drop_index(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::DropIndex>();
  if (in.index) {
    MERIDRA_CHECK(connection(p, s).update_schema(in.db, [&](Schema& schema) {
      schema.remove_index(*in.index);
      auto table = schema.statistics().find(in.index->table_name);
      if (table != schema.statistics().end()) table->second.index_stats.erase(in.index->name);
    }));
  }
  return advance(s);
}

HandlerResult op_drop_trigger(const Program& p, ProgramState& s, const Insn& i, const PagerRef&,
                              const MvccStoreRef&) {
  const auto& in = i.expect<insn::DropTrigger>();
  // Trigger names are per database: a namesake in another database stays.
  MERIDRA_CHECK(connection(p, s).update_schema(in.db, [&](Schema& schema) { schema.remove_trigger(in.trigger_name); }));
  return advance(s);
}

HandlerResult op_drop_triggers_for_table(const Program& p, ProgramState& s, const Insn& i, const PagerRef&,
                                         const MvccStoreRef&) {
  const auto& in = i.expect<insn::DropTriggersForTable>();
  MERIDRA_CHECK(connection(p, s).update_schema(
      in.db, [&](Schema& schema) { schema.remove_triggers_for_table(in.table_name); }));
  return advance(s);
}

HandlerResult op_parse_schema(const Program& p, ProgramState& s, const Insn& i, const PagerRef&,
                              const MvccStoreRef&) {
  const auto& in = i.expect<insn::ParseSchema>();
  ConnectionState& conn = connection(p, s);
  if (in.db != 0) {
    MERIDRA_CHECK(conn.reload_database_schema(in.db, s.mv_tx_id));
    return advance(s);
  }
  if (in.where_clause) {
    std::string query = "SELECT * FROM sqlite_schema WHERE " + *in.where_clause;
    // The rows this program wrote lie at and above the rowid of its first one (each new row of the
    // schema table takes the largest rowid plus one): a seek to it reads them alone, however large the
    // schema is.
    if (in.rowid_floor) {
      if (const Value& floor = s.value(*in.rowid_floor); floor.is_integer()) {
        query = "SELECT * FROM sqlite_schema WHERE rowid >= " + std::to_string(floor.as_integer()) + " AND (" +
                *in.where_clause + ")";
      }
    }
    MERIDRA_TRY(auto rows, conn.prepare_rows(query));
    Schema added;
    MERIDRA_TRY(auto current, conn.schema(0));
    if (current) added = *current;
    MERIDRA_CHECK(load_schema_rows(rows.get(), added, conn.virtual_table_registry()));
    MERIDRA_CHECK(conn.update_schema(0, [&](Schema& schema) { schema = std::move(added); }));
    return advance(s);
  }
  MERIDRA_CHECK(reload_main_schema(conn));
  return advance(s);
}

HandlerResult op_attach(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Attach>();
  const Value& path = s.value(in.path_reg);
  const Value& alias = s.value(in.alias_reg);
  if (!path.is_text()) return Err{not_text("ATTACH", "filename", path)};
  if (!alias.is_text()) return Err{not_text("ATTACH", "schema name", alias)};
  MERIDRA_CHECK(connection(p, s).attach_database(path.text_bytes(), alias.text_bytes()));
  return advance(s);
}

HandlerResult op_detach(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::Detach>();
  const Value& alias = s.value(in.alias_reg);
  if (!alias.is_text()) return Err{not_text("DETACH", "schema name", alias)};
  MERIDRA_CHECK(connection(p, s).detach_database(alias.text_bytes()));
  return advance(s);
}

HandlerResult op_idx_stat(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::IdxStat>();
  expect_btree_type(p, in.cursor_id, "IdxStat");
  MERIDRA_TRY(auto stats, btree(s, in.cursor_id).collect_index_stats(in.num_cols));
  const auto& [n, changes] = stats;
  if (n == 0) {
    s.set(in.dest, Value::null());
    return advance(s);
  }
  std::string text = std::to_string(n);
  for (std::uint64_t c : changes) {
    // The average number of entries per distinct prefix, rounded up; nearly unique prefixes count as 1.
    std::uint64_t avg = (n + c) / (c + 1);
    if (avg == 2 && 10 * n <= 11 * (c + 1)) avg = 1;
    text += ' ';
    text += std::to_string(avg);
  }
  s.set(in.dest, Value::text(std::move(text)));
  return advance(s);
}

// The page check of one database: the text of every finding ("ok" when none) in `message_register`, and
// in the register after it 1 when the b-trees themselves are sound (their rows may be read), else 0.
HandlerResult op_integrity_ck(const Program& p, ProgramState& s, const Insn& i, const PagerRef& pager,
                              const MvccStoreRef&) {
  const auto& in = i.expect<insn::IntegrityCk>();
  if (in.roots.empty()) throw InvariantError("IntegrityCk without roots");
  std::shared_ptr<Pager> pg = pager;
  if (in.db != 0) {
    // Another database's pages are read inside a read transaction of its own, as a cursor on it would.
    MERIDRA_TRY(pg, open_other_database(p, s, in.db, false));
    if (!pg) return InsnFunctionStepResult::Busy;
  }
  MERIDRA_INVARIANT(pg != nullptr, "the program runs with a pager");
  std::vector<IntegrityCheckError> findings;
  for (std::size_t root : in.roots) MERIDRA_CHECK(integrity_check_tree(root, findings, *pg));
  const bool trees_sound = findings.empty();
  MERIDRA_CHECK(check_page_usage(pg, std::vector<std::uint64_t>(in.roots.begin(), in.roots.end()), findings));
  std::string text;
  for (const auto& f : findings) {
    if (!text.empty()) text += '\n';
    text += f.to_string();
  }
  s.set(in.message_register, Value::text(findings.empty() ? std::string("ok") : std::move(text)));
  // Whether the rows of the trees may be read for the index comparison that follows.
  s.set(in.message_register + 1, Value::integer(trees_sound ? 1 : 0));
  return advance(s);
}

// The frame of a trigger body: the statement's change count in `reg` and the connection's last inserted
// rowid in `reg + 1`. Restoring both when the body ends (or RAISE(IGNORE) leaves it) keeps the rows the
// body wrote out of the statement's count and gives back the rowid the statement had before the trigger
// ran, while the body's own INSERTs set it for the rest of the body.
HandlerResult op_change_counter_snapshot(const Program& p, ProgramState& s, const Insn& i, const PagerRef&,
                                         const MvccStoreRef&) {
  const auto& in = i.expect<insn::ChangeCounterSnapshot>();
  ConnectionState* conn = s.connection_for(p);
  if (in.save) {
    s.set(in.reg, Value::integer(s.n_change));
    s.set(in.reg + 1, Value::integer(conn ? conn->last_insert_rowid : 0));
    return advance(s);
  }
  for (std::size_t reg : {in.reg, in.reg + 1}) {
    const Value& v = s.value(reg);
    if (!v.is_integer()) {
      return Err{EngineError::internal("ChangeCounterSnapshot: register " + std::to_string(reg) + " holds " +
                                       v.debug() + ", expected an integer")};
    }
  }
  s.n_change = s.value(in.reg).as_integer();
  if (conn) conn->last_insert_rowid = s.value(in.reg + 1).as_integer();
  return advance(s);
}

}  // namespace quorl::core::vdbe
