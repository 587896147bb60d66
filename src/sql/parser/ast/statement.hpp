// The statement tree: one ParsedStatement per SQL statement (25 variants in a fixed order that the engine's
// dispatch and the statement writer rely on), wrapped in a ParsedCommand by its EXPLAIN prefix. The schema
// loader parses stored CREATE texts back into these records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

enum class TransactionKind : uint8_t { Deferred, Immediate, Exclusive };
enum class RefAction : uint8_t { SetNull, SetDefault, Cascade, Restrict, NoAction };
enum class DeferInitially : uint8_t { Deferred, Immediate };
enum class TriggerTime : uint8_t { Before, After, InsteadOf };

// An absent DEFERRABLE clause is expressed by the optional around this record, so a record that
// exists means a clause was present. With `deferrable` false it reads as NOT DEFERRABLE.
struct DeferClause {
  bool deferrable = true;
  std::optional<DeferInitially> initially;
};

// A flat record rather than a variant, so `kind` must be checked before the other fields are read.
// A Match entry still carries action NoAction, which looks just like a real ON DELETE NO ACTION.
struct ForeignKeyArg {
  enum class Kind : uint8_t { OnDelete, OnInsert, OnUpdate, Match };
  Kind kind;
  RefAction action = RefAction::NoAction;  // OnDelete, OnInsert, OnUpdate
  Name name;                               // Match
};

// An empty optional in `columns` means that no parent column list was given, which is a different
// state from a list with no elements. The vector in `args` keeps order and repetitions.
struct ForeignKeyClause {
  Name tbl_name;
  std::optional<std::vector<IndexedColumn>> columns;
  std::vector<ForeignKeyArg> args;
};

struct ColumnConstraint {
  struct PrimaryKey {
    std::optional<SortDirection> order;
    std::optional<ResolveType> conflict_clause;
    // This flag has no initializer, so code that builds the record has to set it. The same holds
    // for the other plain bool and enum members below that show no default.
    bool auto_increment;
  };
  // The presence of this record does not by itself forbid nulls: `nullable` must be read too,
  // because has<NotNull>() looks at the type alone.
  struct NotNull { bool nullable; std::optional<ResolveType> conflict_clause; };
  struct Unique { std::optional<ResolveType> conflict_clause; };
  struct Check { Expr expr; };
  struct Default { Expr expr; };
  struct Deferrable { DeferClause clause; };
  struct Collate { Name collation_name; };
  struct ForeignKey { ForeignKeyClause clause; std::optional<DeferClause> defer_clause; };
  struct Generated { Expr expr; std::optional<Name> typ; };
  std::variant<PrimaryKey, NotNull, Unique, Check, Default, Deferrable, Collate, ForeignKey, Generated> v;
};

struct NamedColumnConstraint {
  std::optional<Name> name;
  ColumnConstraint constraint;
};

struct ColumnDefinition {
  Name col_name;
  std::optional<Type> col_type;
  std::vector<NamedColumnConstraint> constraints;
  // Scans the constraints in order and stops at the first whose alternative is T. For `a INT NOT
  // NULL DEFAULT 5`, has<ColumnConstraint::Default>() skips the first constraint and returns true
  // at the second. It gives neither the contents nor the number of matches, and a T outside the
  // variant does not compile.
  template <class T> bool has() const {
    for (auto& c : constraints) if (std::holds_alternative<T>(c.constraint.v)) return true;
    return false;
  }
};

// Unlike the column-level constraints, these name their own columns. PRIMARY KEY and UNIQUE take
// SortedColumn entries, whose expressions can carry an order, while FOREIGN KEY takes plain
// IndexedColumn entries.
struct TableConstraint {
  struct PrimaryKey {
    std::vector<SortedColumn> columns;
    bool auto_increment;
    std::optional<ResolveType> conflict_clause;
  };
  struct Unique { std::vector<SortedColumn> columns; std::optional<ResolveType> conflict_clause; };
  struct Check { Expr expr; };
  struct ForeignKey {
    std::vector<IndexedColumn> columns;
    ForeignKeyClause clause;
    std::optional<DeferClause> defer_clause;
  };
  std::variant<PrimaryKey, Unique, Check, ForeignKey> v;
};

struct NamedTableConstraint {
  std::optional<Name> name;
  TableConstraint constraint;
};

struct TableOptions {
  static constexpr uint8_t WITHOUT_ROWID = 0x01, STRICT = 0x02;
  uint8_t bits = 0;
  // True when the two masks share a bit, so pass one flag at a time: with bits = 0x01
  // (WITHOUT_ROWID), has(0x03) is true although STRICT is not set.
  bool has(uint8_t f) const { return (bits & f) != 0; }
};

// Insertion-ordered column map keyed by names_equal.
using ColumnMap = std::vector<ColumnDefinition>;

// Holds either a column list or the query of CREATE TABLE ... AS SELECT. The select is held
// through a unique_ptr, so a body can be moved but not copied, and the same goes for the records
// that own one.
struct TableBody {
  struct ColumnsAndConstraints {
    // The vector does not reject a repeated name itself; code that adds a column has to compare it
    // with the existing ones first.
    ColumnMap columns;
    std::optional<std::vector<NamedTableConstraint>> constraints;
    TableOptions options;
  };
  struct AsSelect { std::unique_ptr<Select> select; };
  std::variant<ColumnsAndConstraints, AsSelect> v;
};

// One expression can serve several target columns, as in `SET (a, b) = (1, 2)`, where col_names
// holds both names and expr the row value.
struct SetClause {
  DistinctNames col_names;
  Expr expr;
};

struct UpsertIndex {
  std::vector<SortedColumn> targets;
  ExprBox where_clause;
};

// When `nothing` is true, `sets` and `where_clause` have no meaning and stay at their empty
// defaults unless something fills them.
struct UpsertDo {
  bool nothing = false;  // DO NOTHING, else DO UPDATE SET
  std::vector<SetClause> sets;
  ExprBox where_clause;
};

// One node stands for one ON CONFLICT clause, and `next` owns the clause written after it. Follow
// `next` until it is null to visit the clauses in order; a null `index` means the clause names no
// conflict target.
struct Upsert {
  std::unique_ptr<UpsertIndex> index;
  std::unique_ptr<UpsertDo> do_clause;
  std::unique_ptr<Upsert> next;
};

struct InsertBody {
  bool default_values = false;
  std::unique_ptr<Select> select;  // unless default_values
  std::unique_ptr<Upsert> upsert;
};

struct TriggerEvent {
  enum class Kind : uint8_t { Delete, Insert, Update, UpdateOf };
  Kind kind;
  std::optional<DistinctNames> columns;  // UpdateOf
};

// Statements in a trigger body have their own records, apart from those of ParsedStatement. Their
// table is a plain Name, so there is no place for a schema qualifier. Three alternatives sit
// behind a unique_ptr and SelectCmd is inline, and with no get<T>() here a visitor must unwrap the
// pointers itself.
struct TriggerCommand {
  struct Update {
    std::optional<ResolveType> or_conflict; Name tbl_name; std::vector<SetClause> sets;
    std::optional<FromClause> from; ExprBox where_clause;
  };
  struct Insert {
    std::optional<ResolveType> or_conflict; Name tbl_name; std::optional<DistinctNames> col_names;
    std::unique_ptr<Select> select; std::unique_ptr<Upsert> upsert;
    std::optional<std::vector<SelectColumn>> returning;
  };
  struct Delete { Name tbl_name; ExprBox where_clause; };
  struct SelectCmd { std::unique_ptr<Select> select; };
  std::variant<std::unique_ptr<Update>, std::unique_ptr<Insert>, std::unique_ptr<Delete>, SelectCmd> v;
};

struct AlterTableAction {
  struct RenameTo { Name name; };
  struct AddColumn { ColumnDefinition column; };
  struct RenameColumn { Name old_name; Name new_name; };
  struct DropColumn { Name name; };
  std::variant<RenameTo, AddColumn, RenameColumn, DropColumn> v;
};

struct PragmaBody {
  bool call = false;  // PRAGMA name(value), else PRAGMA name = value
  Expr value;
};

enum class PragmaName : uint8_t {
  ApplicationId, AutoVacuum, CacheSize, DatabaseList, ForeignKeyList, IndexInfo, IndexList, IntegrityCheck, JournalMode,
  LegacyFileFormat, PageCount, PageSize, SchemaVersion, Synchronous, TableInfo, UserVersion, WalCheckpoint,
};
const char* pragma_name_text(PragmaName p);

// The nested Select hides the namespace's Select inside this struct, which is why members that
// hold the query tree spell out parser::Select.
struct ParsedStatement {
  struct AlterTable { QualifiedName name; AlterTableAction action; };
  struct Analyze { std::optional<QualifiedName> name; };
  struct Attach { Expr expr; Expr db_name; ExprBox key; bool database_word; };
  struct Begin { std::optional<TransactionKind> kind; std::optional<Name> name; };
  struct Commit { std::optional<Name> name; };
  struct CreateIndex {
    bool unique; bool if_not_exists; QualifiedName idx_name; Name tbl_name;
    std::vector<SortedColumn> columns; ExprBox where_clause;
  };
  struct CreateTable { bool temporary; bool if_not_exists; QualifiedName tbl_name; std::unique_ptr<TableBody> body; };
  struct CreateTrigger {
    // An empty `time` is a state of its own, distinct from TriggerTime::Before; code that needs a
    // firing time has to handle the empty case.
    bool temporary; bool if_not_exists; QualifiedName trigger_name; std::optional<TriggerTime> time;
    TriggerEvent event; QualifiedName tbl_name; bool for_each_row; ExprBox when_clause;
    std::vector<TriggerCommand> commands;
  };
  struct CreateView {
    bool temporary; bool if_not_exists; QualifiedName view_name;
    std::optional<std::vector<IndexedColumn>> columns; std::unique_ptr<parser::Select> select;
  };
  struct CreateVirtualTable {
    // Module arguments are kept as strings rather than Expr trees. An empty optional means there
    // was no argument list, as opposed to a list with nothing in it.
    bool if_not_exists; QualifiedName tbl_name; Name module_name; std::optional<std::vector<std::string>> args;
  };
  struct Delete {
    std::optional<parser::With> with; QualifiedName tbl_name; std::optional<IndexHint> indexed;
    ExprBox where_clause; std::optional<std::vector<SelectColumn>> returning;
    std::optional<std::vector<SortedColumn>> order_by; std::unique_ptr<parser::Limit> limit;
  };
  struct Detach { Expr expr; };
  struct DropIndex { bool if_exists; QualifiedName idx_name; };
  struct DropTable { bool if_exists; QualifiedName tbl_name; };
  struct DropTrigger { bool if_exists; QualifiedName trigger_name; };
  struct DropView { bool if_exists; QualifiedName view_name; };
  struct Insert {
    std::optional<parser::With> with; std::optional<ResolveType> or_conflict; QualifiedName tbl_name;
    std::optional<DistinctNames> columns; InsertBody body; std::optional<std::vector<SelectColumn>> returning;
  };
  struct Pragma { QualifiedName name; std::optional<PragmaBody> body; };
  struct Reindex { std::optional<QualifiedName> name; };
  struct Release { Name name; };
  // The two names are independent: `ROLLBACK TO s` fills savepoint_name and leaves tx_name empty.
  struct Rollback { std::optional<Name> tx_name; std::optional<Name> savepoint_name; };
  struct Savepoint { Name name; };
  struct Select { std::unique_ptr<parser::Select> select; };
  struct Update {
    std::optional<parser::With> with; std::optional<ResolveType> or_conflict; QualifiedName tbl_name;
    std::optional<IndexHint> indexed; std::vector<SetClause> sets; std::optional<FromClause> from;
    ExprBox where_clause; std::optional<std::vector<SelectColumn>> returning;
    std::optional<std::vector<SortedColumn>> order_by; std::unique_ptr<parser::Limit> limit;
  };
  struct Vacuum { std::optional<Name> name; ExprBox into; };

  using Variant = std::variant<std::unique_ptr<AlterTable>, Analyze, Attach, Begin, Commit, CreateIndex, CreateTable,
                               std::unique_ptr<CreateTrigger>, CreateView, std::unique_ptr<CreateVirtualTable>,
                               std::unique_ptr<Delete>, Detach, DropIndex, DropTable, DropTrigger, DropView,
                               std::unique_ptr<Insert>, Pragma, Reindex, Release, Rollback, Savepoint, Select,
                               std::unique_ptr<Update>, Vacuum>;
  // A default-made statement holds the first alternative, a null AlterTable pointer, so get<T>()
  // returns null for every T until a record is stored.
  Variant v;

  // Tells at compile time whether T is one of a variant's types, by folding is_same over the list.
  // The primary template is left undefined, so a V that is not a std::variant fails to compile.
  template <class T, class V = Variant> struct has_alternative;
  template <class T, class... Ts> struct has_alternative<T, std::variant<Ts...>>
      : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};

  // The statement's record, whether held inline or through its heap node; null for another variant.
  template <class T> T* get() {
    // Lets callers ignore which records are heap nodes. get<Delete>() finds unique_ptr<Delete> in
    // the list and unwraps it, while get<Analyze>() takes the inline branch. In the heap case null
    // can also mean that the pointer itself is empty, for example after being moved out.
    if constexpr (has_alternative<std::unique_ptr<T>>::value) {
      auto p = std::get_if<std::unique_ptr<T>>(&v);
      return p ? p->get() : nullptr;
    } else {
      return std::get_if<T>(&v);
    }
  }
  // The cast is sound because the non-const get() modifies nothing, and the result is const again
  // on return.
  template <class T> const T* get() const { return const_cast<ParsedStatement*>(this)->get<T>(); }

  // Canonical SQL text of the statement (no EXPLAIN prefix, no closing ";").
  std::string write_tokens() const;
};

struct ParsedCommand {
  enum class Kind : uint8_t { Explain, ExplainQueryPlan, Plain };
  Kind kind;
  ParsedStatement statement;
};

}  // namespace quorl::parser
