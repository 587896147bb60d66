#include "sql/core/translate/translate.hpp"

#include "common/trace.hpp"
#include "sql/core/translate/ddl/alter_table.hpp"
#include "sql/core/translate/ddl/create_table.hpp"
#include "sql/core/translate/ddl/create_virtual_table.hpp"
#include "sql/core/translate/ddl/drop_table.hpp"
#include "sql/core/translate/ddl/index_ddl.hpp"
#include "sql/core/translate/ddl/trigger_ddl.hpp"
#include "sql/core/translate/ddl/view_ddl.hpp"
#include "sql/core/translate/dml/delete.hpp"
#include "sql/core/translate/dml/update.hpp"
#include "sql/core/translate/insert/insert.hpp"
#include "sql/core/translate/parameter_numbering.hpp"
#include "sql/core/translate/pragma/translate_pragma.hpp"
#include "sql/core/translate/statements/analyze.hpp"
#include "sql/core/translate/statements/attach.hpp"
#include "sql/core/translate/statements/select_translate.hpp"
#include "sql/core/translate/statements/transaction.hpp"
#include "sql/core/translate/trigger/nested_statement.hpp"
#include "sql/core/translate/write/tables_written.hpp"

namespace quorl::core {

using meridra::common::Err;

// The statement dispatcher: one arm per statement kind, each going to its translator or refused with a
// fixed message (PRAGMA where statements nest, REINDEX, VACUUM).
EngineResult<vdbe::ProgramBuilder> translate_statement(const Schema& schema, parser::ParsedStatement statement,
                                                       const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  using S = parser::ParsedStatement;
  // Visits by mutable reference, because the statement belongs to this call and the arms may move
  // parts out of it. After the visit neither the statement nor the builder may be used again.
  return std::visit(
      [&](auto& s) -> EngineResult<vdbe::ProgramBuilder> {
        using T = std::decay_t<decltype(s)>;
        // Boxed kinds are matched as the unique_ptr the variant holds, the others as the plain
        // struct. A test for the wrong form would never match, and the kind would run into the
        // static_assert of the last branch.
        if constexpr (std::is_same_v<T, std::unique_ptr<S::AlterTable>>) {
          return translate_alter_table(schema, std::move(s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Analyze>) {
          return translate_analyze(schema, s.name, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Attach>) {
          return translate_attach(schema, s, extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Begin>) {
          return translate_begin(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Commit>) {
          return translate_commit(std::move(b));
        } else if constexpr (std::is_same_v<T, S::CreateIndex>) {
          return translate_create_index(schema, s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::CreateTable>) {
          return translate_create_table(schema, std::move(s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::CreateTrigger>>) {
          return translate_create_trigger(schema, std::move(s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::CreateView>) {
          return translate_create_view(schema, std::move(s), std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::CreateVirtualTable>>) {
          return translate_create_virtual_table(schema, *s, extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Delete>>) {
          return translate_delete(schema, std::move(*s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Detach>) {
          return translate_detach(schema, s, extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropIndex>) {
          return translate_drop_index(schema, s.idx_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropTable>) {
          return translate_drop_table(schema, s.tbl_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropTrigger>) {
          return translate_drop_trigger(schema, s.trigger_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropView>) {
          return translate_drop_view(schema, s.view_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Insert>>) {
          return translate_insert(schema, std::move(*s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Pragma>) {
          return Err{EngineError::parse("PRAGMA statement cannot be evaluated in a nested context")};
        } else if constexpr (std::is_same_v<T, S::Reindex>) {
          return Err{EngineError::parse("REINDEX not supported yet")};
        } else if constexpr (std::is_same_v<T, S::Release>) {
          return translate_release(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Rollback>) {
          return translate_rollback(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Savepoint>) {
          return translate_savepoint(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Select>) {
          // The destination makes the rows the statement's own output. The translator also returns
          // the column count, which this arm has no use for.
          MERIDRA_TRY(auto done, translate_select(schema, std::move(*s.select), extensions, std::move(b),
                                                  QueryDestination::result_rows()));
          // The explicit move is needed: a member of a local pair is not moved implicitly on
          // return, as a whole local would be.
          return std::move(done.first);
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Update>>) {
          return translate_update(schema, std::move(*s), extensions, std::move(b));
        } else {
          // Keeps the chain complete: a new statement kind without an arm breaks the build here
          // instead of being reported as VACUUM at run time.
          static_assert(std::is_same_v<T, S::Vacuum>);
          return Err{EngineError::parse("VACUUM not supported yet")};
        }
      },
      statement.v);
}

// Judges by the kind alone: an UPDATE that matches no row still answers true.
bool counts_changes(const parser::ParsedStatement& statement) {
  using S = parser::ParsedStatement;
  return statement.get<S::Delete>() || statement.get<S::Insert>() || statement.get<S::Update>();
}

bool changes_schema(const parser::ParsedStatement& statement) {
  using S = parser::ParsedStatement;
  // ANALYZE belongs in this list because it may create sqlite_stat1 and reloads the schema. A new
  // statement kind that alters the schema has to be added by hand, or its program runs without the
  // whole-statement savepoint.
  return statement.get<S::AlterTable>() || statement.get<S::Analyze>() || statement.get<S::CreateIndex>() ||
         statement.get<S::CreateTable>() || statement.get<S::CreateTrigger>() || statement.get<S::CreateView>() ||
         statement.get<S::CreateVirtualTable>() || statement.get<S::DropIndex>() || statement.get<S::DropTable>() ||
         statement.get<S::DropTrigger>() || statement.get<S::DropView>();
}

namespace {

// The table an INSERT, UPDATE or DELETE writes, as written; null for any other statement.
const parser::QualifiedName* written_table(const parser::ParsedStatement& statement) {
  using S = parser::ParsedStatement;
  // The result points into the statement, so it must not be used once the statement has been moved
  // from or destroyed.
  if (auto* i = statement.get<S::Insert>()) return &i->tbl_name;
  if (auto* u = statement.get<S::Update>()) return &u->tbl_name;
  if (auto* d = statement.get<S::Delete>()) return &d->tbl_name;
  return nullptr;
}

}  // namespace

// Resolves the written name against the schema and describes the b-tree found. The result is empty
// for a statement that is not a write and for a name that leads to no b-tree table.
std::optional<vdbe::ChangeTarget> change_target(const parser::ParsedStatement& statement, const Schema& schema) {
  using S = parser::ParsedStatement;
  using Kind = vdbe::ChangeTarget::Kind;
  const parser::QualifiedName* name = written_table(statement);
  if (!name) return std::nullopt;
  // Insert can be the fallback because written_table has already ruled out every kind but these
  // three.
  const Kind kind = statement.get<S::Update>()   ? Kind::Update
                    : statement.get<S::Delete>() ? Kind::Delete
                                                 : Kind::Insert;
  // Stays empty for an unqualified name, which leaves the choice of database to the schema lookup.
  std::optional<std::string_view> database;
  if (name->db_name) database = name->db_name->text;
  // A view or a virtual table has no b-tree of its own: nothing is counted (an unknown name fails
  // translation anyway).
  const std::shared_ptr<const Table> table = schema.get_table_in_database(database, name->name.text);
  const std::shared_ptr<BTreeTable> btree = table ? table->btree_table() : nullptr;
  if (!btree) return std::nullopt;
  // The database index goes with the root page because page numbers are distinct only within one
  // database.
  return vdbe::ChangeTarget{kind, btree->db_index, btree->root_page};
}

EngineResult<vdbe::Program> translate(parser::ParsedStatement statement, const TranslateInputs& inputs) {
  QUORL_TRACE_SPAN("translate");
  // This and the change target are worked out first, because the dispatcher later takes the
  // statement by move.
  const bool change_counting = counts_changes(statement);
  const std::optional<vdbe::ChangeTarget> target = change_target(statement, *inputs.schema);
  vdbe::ProgramBuilder b(vdbe::BuilderOptions{1, 2, 2, inputs.mode == TranslationMode::Explain});
  b.connection = inputs.connection;
  // Comes before any other emission, as Init has to be the program's first instruction.
  b.emit_prologue();
  // Must be set before dispatch: translate_begin, for one, copies it into the Transaction
  // instruction it emits.
  b.schema_version = inputs.schema_cookie;
  const bool schema_change = changes_schema(statement);
  // Set on the builder ahead of dispatch, so that the translators work with it already in place;
  // the same answer is recorded on the program at the end.
  b.whole_statement_savepoint = schema_change;
  if (const parser::QualifiedName* written = written_table(statement)) {
    b.tables_written = tables_a_write_may_change(*inputs.schema, written->name.text);
  }
  // Numbers the parameters over the whole statement before any translator takes it apart. A
  // failure ends the translation with nothing but the prologue emitted.
  MERIDRA_CHECK(number_statement_parameters(statement, b.parameters));
  const auto* pragma = statement.get<parser::ParsedStatement::Pragma>();
  // Only the chosen side of the conditional is evaluated, so the builder is moved from once
  // although both sides name it.
  MERIDRA_TRY(vdbe::ProgramBuilder filled,
              pragma ? translate_pragma(*inputs.schema, *pragma, inputs.extensions, std::move(b))
                     : translate_statement(*inputs.schema, std::move(statement), inputs.extensions, std::move(b)));
  vdbe::Program program = std::move(filled).build(inputs.schema, inputs.connection, change_counting);
  program.change_target = target;
  program.changes_schema = schema_change;
  // True for a write that also yields rows, such as INSERT ... RETURNING. A plain INSERT has no
  // output columns, and a SELECT has columns but does not count changes, so both give false.
  program.rows_after_write = change_counting && !program.output_columns.empty();
  program.explain = inputs.mode == TranslationMode::Explain;
  return program;
}

}  // namespace quorl::core
