// Connection: one working handle on a Database: its own pager, log handle and page cache, the schema of
// the snapshot it reads, the functions and modules the extensions given to it registered, and the temporary
// and attached databases that hang off it. Statements are prepared and run on it. Used by one thread at a
// time (the wrapper serialises access); the last reference closes it with a best-effort checkpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/core/api/attached_database.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/error.hpp"
#include "sql/core/ext/extension_registry.hpp"
#include "sql/core/ext/registration.hpp"
#include "sql/core/ext/vtab/module_connection.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl {

class Statement;

class Connection final : public core::vdbe::ConnectionState,
                         public core::ModuleConnection,
                         public core::ExtensionLookup,
                         public std::enable_shared_from_this<Connection> {
 public:
  // Database::connect: a pager over the database with a page cache of its own, `extensions` registered
  // (ExtensionError with the registration's message when that fails) and kept for the databases it opens.
  static EngineResult<std::shared_ptr<Connection>> create(std::shared_ptr<Database> database,
                                                          std::span<const core::BuiltinExtension> extensions);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Releases the attached databases and checkpoints the log (a failure is only a trace event). Runs once;
  // later calls do nothing.
  void close() noexcept;
  bool is_closed() const noexcept { return closed_; }
  // A LockingError in a child made by fork that inherited the connection: it opens the database itself.
  // Every statement prepared in such a child is refused, every step of one prepared before the fork too,
  // and closing the connection there changes nothing the processes share.
  EngineStatus usable_in_this_process() const override;

  // --- statements ---
  // The first command of the text as a statement. InvalidArgument "The supplied SQL string contains no
  // statements" for a text without one; EXPLAIN QUERY PLAN refused with ParseError.
  EngineResult<std::unique_ptr<Statement>> prepare(std::string_view sql);
  // The first command of the text run as a command: a statement, or none for a text without a command
  // and for EXPLAIN QUERY PLAN, whose plan text take_query_plan() then hands over.
  EngineResult<std::unique_ptr<Statement>> query(std::string_view sql);
  // One parsed command, as query runs it.
  EngineResult<std::unique_ptr<Statement>> run_cmd(parser::ParsedCommand command);
  // The EXPLAIN QUERY PLAN text of a SELECT, UPDATE or DELETE over the main database's schema (temporary
  // and attached tables are not visible to it); SchemaLocked while a writer holds the schema.
  EngineResult<std::string> explain_query_plan_text(parser::ParsedStatement statement);

  // --- what commands leave for the caller to show (the library prints nothing) ---
  // The plan text of the last query when it was EXPLAIN QUERY PLAN, else empty; taking it clears it.
  std::string take_query_plan() { return std::exchange(query_plan_, {}); }
  // What the opens of the databases attached since the last call left out (Database::open_warnings), in
  // order; taking them clears them.
  std::vector<std::string> take_warnings() { return std::exchange(warnings_, {}); }

  // --- databases by name and index (0 main, 1 temp, 2 and up attached) ---
  std::optional<std::size_t> database_index(std::string_view name) const;
  std::optional<std::string> database_name(std::size_t index) const;
  std::vector<core::vdbe::DatabaseListEntry> database_list() const override;
  // The main schema and every occupied slot's schema, in index order.
  std::vector<std::shared_ptr<SharedSchema>> database_schemas() const;
  EngineResult<std::size_t> ensure_temp_index();
  EngineStatus set_database_transaction_state(std::size_t index, core::vdbe::TransactionState state);
  // What translation reads: the main schema's snapshot (SchemaLocked while a writer holds it) when no
  // other database exists, else an owned combined schema of all of them.
  EngineResult<std::shared_ptr<const core::Schema>> translation_schema() const;

  // --- accessors ---
  const std::shared_ptr<Database>& database() const noexcept { return database_; }
  const std::shared_ptr<core::Pager>& pager() const noexcept { return pager_; }
  core::ExtensionRegistry& syms() noexcept { return *syms_; }
  const core::ExtensionRegistry& syms() const noexcept { return *syms_; }
  std::int32_t cache_size() const noexcept { return cache_size_; }
  void set_cache_size(std::int32_t pages) noexcept { cache_size_ = pages; }

  // --- the interpreter's view (ConnectionState) ---
  std::shared_ptr<core::IoBackend> io_backend() override;
  EngineResult<std::shared_ptr<const core::Schema>> schema(std::size_t db) override;
  EngineStatus update_schema(std::size_t db, const std::function<void(core::Schema&)>& change) override;
  std::size_t database_count() const override;
  std::optional<core::vdbe::TransactionState> database_transaction_state(std::size_t db) const override;
  std::uint64_t database_identity(std::size_t db) const override;
  EngineResult<std::shared_ptr<core::Pager>> database_pager(std::size_t db) override;
  EngineResult<core::LockOutcome> begin_database_transaction(std::size_t db, bool write) override;
  EngineStatus commit_database_transaction(std::size_t db, bool keep_reading) override;
  void rollback_database_transaction(std::size_t db, bool keep_reading) override;
  EngineStatus ensure_temp_database() override;
  std::optional<std::size_t> find_database(std::string_view name) const override;
  EngineResult<std::unique_ptr<core::RowSource>> prepare_rows(std::string_view sql) override;
  core::VirtualTableRegistry* virtual_table_registry() override { return syms_.get(); }
  EngineStatus reload_database_schema(std::size_t db, std::optional<std::uint64_t> mv_tx_id) override;
  EngineStatus attach_database(std::string_view path, std::string_view alias) override;
  EngineStatus detach_database(std::string_view alias) override;
  EngineResult<std::unique_ptr<core::vdbe::VirtualTableCursor>> open_virtual_table(
      const core::VirtualTable& table) override;
  EngineResult<std::optional<std::int64_t>> update_virtual_table(const core::VirtualTable& table,
                                                                std::span<const core::Value> args) override;
  EngineStatus create_virtual_table(std::string_view table_name, std::string_view module_name,
                                    std::span<const core::Value> args) override;
  EngineStatus destroy_virtual_table(std::string_view table_name) override;

  // --- what a virtual-table module reaches (ModuleConnection) ---
  EngineResult<std::unique_ptr<core::ModuleStatement>> prepare_statement(std::string_view sql) override;
  EngineResult<std::unique_ptr<core::ModuleStatement>> query_statement(std::string_view sql) override;
  std::int64_t last_insert_row_id() const override { return last_insert_rowid; }

  // --- what translation reads of the extension registry (ExtensionLookup) ---
  core::ExternalFuncRef find_function(std::string_view name) const override;
  std::optional<core::VirtualTable::Kind> module_kind(std::string_view name) const override;
  EngineResult<std::shared_ptr<core::VirtualTable>> table_valued_function(
      std::string_view name, const std::optional<parser::ExprList>& args,
      std::optional<std::string_view> database) const override;
  EngineResult<std::optional<core::VirtualIndexAnswer>> best_index(
      const core::VirtualTable& table, const std::vector<core::VirtualIndexConstraint>& constraints,
      const std::vector<core::VirtualIndexOrderBy>& order_by) const override;

 private:
  // What a translation reads: the schema snapshot and the database header's schema cookie, and each other
  // database that the schema describes, with its schema version where known (by index; none for main).
  struct TranslationBasis {
    std::shared_ptr<const core::Schema> schema;
    std::uint32_t schema_cookie = 0;
    std::vector<core::vdbe::OtherDatabaseBasis> other_databases;
  };

  Connection() = default;
  // Outside a transaction, takes the header of the log's last commit and, when another connection's
  // commit changed the schema version since this connection's schema was read, reads the schema again
  // from sqlite_schema. Inside one the schema stays the transaction's: it is the one of its snapshot,
  // with the transaction's own changes. A transaction begun that has no snapshot yet takes it here.
  EngineStatus follow_committed_schema();
  // The same for every attached database outside a transaction on it: its schema is read again, in a
  // snapshot of it, when its schema version is not the one the schema describes (another process or
  // connection changed it, or it was never matched since the ATTACH).
  EngineStatus follow_attached_schemas();
  EngineResult<TranslationBasis> translation_basis();
  // Translates one parsed statement into a program of this connection.
  EngineResult<core::vdbe::Program> translate_program(parser::ParsedStatement statement, core::TranslationMode mode,
                                                      const TranslationBasis& basis);
  // A statement of this connection running one parsed statement, translated for it alone (never a
  // program of the database's shared cache).
  EngineResult<std::unique_ptr<Statement>> prepare_parsed(parser::ParsedStatement statement,
                                                          core::TranslationMode mode);
  // A statement of this connection running `program`.
  std::unique_ptr<Statement> statement_of(std::shared_ptr<const core::vdbe::Program> program);
  // The statement of `sql` read in its literal form (literal_form.hpp), its program translated once per
  // form and schema; null when the text has no literal form or that form does not translate, and the
  // text is then prepared as written.
  std::unique_ptr<Statement> prepare_literal_form(std::string_view sql);
  // The database's shared programs, while main is this connection's only database (a temporary or
  // attached one changes what names resolve to); null otherwise.
  ProgramCache* shared_programs() const;
  const AttachedDatabase* slot(std::size_t index) const;
  AttachedDatabase* slot(std::size_t index);
  // Begins main's transaction as main's Transaction instruction does: a read, then the write lock when
  // `write`; Busy when the log refuses, with nothing begun here left open.
  EngineResult<core::LockOutcome> begin_main_transaction(bool write);
  // Opens and connects a database for a new entry (shared by ATTACH and the temporary database).
  EngineResult<AttachedDatabase> open_entry(std::string_view path, std::string alias, bool attached,
                                            std::size_t index);

  std::shared_ptr<Database> database_;
  std::shared_ptr<core::Pager> pager_;
  // This connection's main schema. With the multi-version store, connections share the database's.
  std::shared_ptr<SharedSchema> schema_;
  std::uint32_t schema_cookie_ = 0;  // the schema version schema_ describes
  // Pager::header_loads() when schema_ was last matched to the header; a header taken from another
  // connection's commit since may carry another schema version.
  std::uint64_t schema_header_loads_ = ~std::uint64_t{0};
  std::unique_ptr<core::ExtensionRegistry> syms_;
  std::vector<core::BuiltinExtension> extensions_;  // registered on it, and on the databases it opens
  std::int32_t cache_size_ = 0;
  std::vector<std::optional<AttachedDatabase>> attached_;
  std::uint64_t last_identity_ = 0;  // the identity given to the last entry opened
  std::string query_plan_;
  // The programs of literal forms, by the form's text, each with the schema cookie it was translated
  // against (its schema snapshot is the program's own); a few dozen at most.
  struct LiteralProgram {
    std::uint32_t schema_cookie = 0;
    std::uint64_t schema_undos = 0;  // ConnectionState::schema_undos when it was translated
    std::shared_ptr<const core::vdbe::Program> program;
  };
  std::unordered_map<std::string, LiteralProgram> literal_programs_;
  std::vector<std::string> warnings_;
  bool closed_ = false;
};

// Name normalisation of ATTACH, DETACH and lookups: the schema's (normalize_ident), so that a database's
// alias keys its objects as the schema keys the alias a statement writes.
std::string normalize_database_name(std::string_view name);

}  // namespace quorl
