/*
 * Gathers the schema rows first, then opens a cursor on each root page they name and steps through
 * the whole tree. Entries are totalled twice, by stepping and by the cursor's count(), and both
 * totals are returned without being compared. A storage error ends the walk and drops the partial
 * result, while integrity findings are collected as text and the walk goes on.
 */
#include "walk_database.hpp"

#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/storage/btree/integrity.hpp"

namespace quorl::core::testing {

using meridra::common::Err;

namespace {

// A value that is not text, such as the NULL sql of an automatic index, becomes an empty string.
std::string text_of(const ValueRef& v) { return v.is_text() ? std::string(v.as_text().bytes) : std::string(); }

}  // namespace

EngineResult<std::vector<SchemaEntry>> read_schema(const std::shared_ptr<Pager>& pager) {
  std::vector<SchemaEntry> out;
  BTreeCursor c(pager, 1);
  MERIDRA_TRY(bool on, c.rewind());
  while (on) {
    MERIDRA_TRY(const ImmutableRecord* rec, c.record());
    if (rec->size() < 5) return Err{EngineError::corrupt("schema row with fewer than 5 columns")};
    SchemaEntry e{text_of(rec->get(0)), text_of(rec->get(1)), text_of(rec->get(2)), text_of(rec->get(4)), 0};
    // Any other kind leaves rootpage at 0, which walk_database skips.
    if (rec->get(3).kind() == ValueKind::Integer) e.rootpage = rec->get(3).as_integer();
    out.push_back(std::move(e));
    MERIDRA_TRY(bool more, c.next());
    on = more;
  }
  return out;
}

EngineResult<WalkResult> walk_database(const std::shared_ptr<Pager>& pager) {
  WalkResult result;
  MERIDRA_TRY(auto schema, read_schema(pager));
  SchemaEntry schema_table{"table", "sqlite_schema", "sqlite_schema", "", 1};
  // The schema table has no row describing itself, so it is added by hand with its fixed root page
  // 1.
  schema.insert(schema.begin(), schema_table);
  for (const SchemaEntry& e : schema) {
    // Views and triggers have no b-tree and carry root page 0.
    if (e.rootpage <= 0) continue;
    MERIDRA_TRY(PageRef root, pager->read_page(static_cast<std::uint64_t>(e.rootpage)));
    MERIDRA_TRY(PageContent * pc, root->contents_or_err());
    MERIDRA_TRY(PageType type, pc->page_type());
    // The page decides the kind, not the schema row: a WITHOUT ROWID table is listed as a table
    // but stored as an index tree.
    TreeSummary t{e, !is_table_type(type), 0, 0};
    std::optional<IndexKeyInfo> info;
    if (t.index_tree) info = IndexKeyInfo{{}, 0, e.type == "index"};
    BTreeCursor c(pager, static_cast<std::uint32_t>(e.rootpage), info);
    MERIDRA_TRY(bool on, c.rewind());
    while (on) {
      // The record and rowid are discarded; reading them makes a decoding error surface here.
      MERIDRA_TRY(const ImmutableRecord* rec, c.record());
      (void)rec;
      MERIDRA_TRY(auto rowid, c.rowid());
      (void)rowid;
      ++t.entries;
      MERIDRA_TRY(bool more, c.next());
      on = more;
    }
    MERIDRA_TRY(std::uint64_t counted, c.count());
    t.counted = counted;
    std::vector<IntegrityCheckError> findings;
    MERIDRA_CHECK(integrity_check_tree(static_cast<std::uint64_t>(e.rootpage), findings, *pager));
    for (auto& f : findings) result.findings.push_back(e.name + ": " + f.to_string());
    result.trees.push_back(std::move(t));
  }
  return result;
}

}  // namespace quorl::core::testing
