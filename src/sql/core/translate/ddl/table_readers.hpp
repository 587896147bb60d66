// The views and triggers that read a table, held to the schema a change of the table's definition would
// leave: DROP COLUMN and RENAME COLUMN refuse a change that one of them would not survive. A view or
// trigger left naming a column that is gone fails at each use (a trigger, every write of its table), and
// a dropped column's values cannot be brought back. Each is translated as it is used, against the schema
// before and after the change, so that every form of reading the column counts (qualified, unqualified,
// through NEW or OLD, through another view, the count of a view's declared columns against its `*`) and
// nothing that already failed before is blamed on the change.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/ddl/reader_renames.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Every view (as a SELECT of its rows) and every trigger of a table (as a write of the table fires it) of
// every database, the temporary one included, that translates against `before` and not against `after`:
// "view v" or "trigger tr", sorted. A table whose key `moved_keys` maps is looked for under the new key
// in `after`. `outer` lends its connection to the translations, whose programs are dropped.
EngineResult<std::vector<std::string>> readers_broken_by(
    const vdbe::ProgramBuilder& outer, const Schema& before, const Schema& after, const ExtensionLookup* extensions,
    const std::unordered_map<std::string, std::string>& moved_keys = {});

// ", "-joined, for a refusal's text.
std::string reader_list(const std::vector<std::string>& readers);

// The table as the definition `sql` reads it, at the table's root page and in its database.
EngineResult<std::shared_ptr<BTreeTable>> table_as_defined(const BTreeTable& table, const std::string& sql);

// What each change of `table` (an object of `schema`) would break, as readers_broken_by names them.
// ADD COLUMN, leaving the table `after`: a view or trigger may read the columns by count (`*` under a
// view's declared column list, an INSERT without a column list) or by a name the new column makes
// ambiguous.
EngineResult<std::vector<std::string>> readers_broken_by_added_column(const vdbe::ProgramBuilder& outer,
                                                                      const Schema& schema, const BTreeTable& table,
                                                                      const std::shared_ptr<BTreeTable>& after,
                                                                      const ExtensionLookup* extensions);
// DROP COLUMN of the column at `position`, leaving the definition `sql`; a trigger whose UPDATE OF list
// names the column too (it would never fire for it again), and every one whose text names the column
// (readers_naming_column), whether it translates now or not, or where the name would reach another
// source's column once the table's is gone.
EngineResult<std::vector<std::string>> readers_broken_by_dropped_column(const vdbe::ProgramBuilder& outer,
                                                                        const Schema& schema, const BTreeTable& table,
                                                                        std::size_t position, const std::string& sql,
                                                                        const ExtensionLookup* extensions);
// RENAME COLUMN `from` TO `to` (as written), once the views and triggers `followed` follow it; those that
// cannot follow it count too.
EngineResult<std::vector<std::string>> readers_broken_by_renamed_column(const vdbe::ProgramBuilder& outer,
                                                                        const Schema& schema, const BTreeTable& table,
                                                                        const std::string& from, const std::string& to,
                                                                        const ReaderRenames& followed,
                                                                        const ExtensionLookup* extensions);
// RENAME TO `to` (unquoted), once the views and triggers `followed` follow it; those that cannot follow
// it count too, and so does one that names the table without a qualifier where the new name would reach
// another database's object first.
EngineResult<std::vector<std::string>> readers_broken_by_renamed_table(const vdbe::ProgramBuilder& outer,
                                                                       const Schema& schema, const BTreeTable& table,
                                                                       const std::string& to,
                                                                       const ReaderRenames& followed,
                                                                       const ExtensionLookup* extensions);

}  // namespace quorl::core
