#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/stored_text_names.hpp"
#include "sql/core/translate/plan/declared_column_name.hpp"
#include "sql/core/translate/planner/select_planner.hpp"
#include "sql/core/translate/planner/stored_text_binding.hpp"
#include "sql/core/translate/pragma/pragma_bodies.hpp"
#include "sql/parser/ast/sql_text.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// The object a listing pragma names: a bare word, an identifier or a string (which the grammar reads as a
// name in apostrophes), normalised; none for any other value (the listing is then empty).
std::optional<std::string> object_name(const parser::Expr* value) {
  if (!value) return std::nullopt;
  if (auto* name = std::get_if<parser::Expr::Name>(&value->v)) {
    return unquoted_name_key(parser::unquoted_name_text(name->name));
  }
  if (auto* id = std::get_if<parser::Expr::Id>(&value->v)) return normalize_ident(id->id.text);
  if (auto* lit = std::get_if<parser::Expr::Literal>(&value->v);
      lit && lit->literal.kind == parser::Literal::Kind::String) {
    auto bytes = parser::collect_unquoted_bytes(parser::unquote(lit->literal.text));
    return normalize_ident(std::string(bytes.begin(), bytes.end()));
  }
  return std::nullopt;
}

// Names are listed as declared (the schema keys them in lower case).
std::string listed(const std::string& declared, const std::string& key) { return declared.empty() ? key : declared; }
// A column with neither a declared name nor a key is listed as an empty string, not as NULL.
std::string listed(const Column& c) { return listed(c.declared_name, c.name.value_or("")); }

void columns(vdbe::ProgramBuilder& b, std::initializer_list<const char*> names) {
  for (const char* n : names) b.add_pragma_result_column(n);
}

void integer(vdbe::ProgramBuilder& b, std::int64_t v, std::size_t reg) {
  b.emit_insn(insn::Integer{.value = v, .dest = reg});
}
void text(vdbe::ProgramBuilder& b, std::string v, std::size_t reg) {
  b.emit_insn(insn::String8{.value = std::move(v), .dest = reg});
}
void null(vdbe::ProgramBuilder& b, std::size_t reg) { b.emit_insn(insn::Null{.dest = reg, .dest_end = std::nullopt}); }

// The key of the object `name` in the database the pragma names (any database without a qualifier);
// none when that database cannot hold it.
std::optional<std::string> key_of(const PragmaTarget& target, const std::string& name) {
  return target.schema.key_in_database(target.qualifier, name);
}

// The columns of a view loaded without a column list: planned from its SELECT, read as the database at
// `database` stores it.
EngineResult<std::vector<Column>> plan_view_columns(const Schema& schema, const ExtensionLookup* extensions,
                                                    const View& view, std::optional<std::uint32_t> database) {
  std::size_t next_id = 1;
  TableReferenceCounter counter{next_id, 0};
  PlanningContext ctx{schema, extensions, counter};
  // Set before planning, so that names in the view's text are looked up as the database storing it
  // would, not as the connection's bare names would.
  if (database) ctx.stored_text_database = stored_text_database(schema, *database);
  MERIDRA_TRY(parser::Select body, view_select_as_read(schema, view, database));
  MERIDRA_TRY(Plan plan, prepare_select_plan(ctx, std::move(body), {}, QueryDestination::result_rows()));
  // A compound SELECT takes its column names from its first arm. A plan that is neither form gives
  // no columns.
  const SelectPlan* first = plan.select() ? plan.select() : plan.compound() ? &plan.compound()->first_arm() : nullptr;
  std::vector<Column> out;
  if (!first) return out;
  const auto& results = first->result_columns;
  // The sizes must agree before the loop below indexes the explicit names by result position: a
  // view declared v(a, b) over SELECT 1 stops here with "expected 2 columns for v but got 1".
  if (view.explicit_column_names && view.explicit_column_names->size() != results.size()) {
    return Err{EngineError::parse("expected " + std::to_string(view.explicit_column_names->size()) + " columns for " +
                                  view.name + " but got " + std::to_string(results.size()))};
  }
  // A column the SELECT gives no name is named by its expression as written.
  const std::vector<std::string> written =
      view.select ? written_result_texts(view.select->body.select) : std::vector<std::string>{};
  // A name comes from the view's explicit list, else from the result column itself, else from the
  // expression's text, else it is empty. Only the two name fields are filled; type, NOT NULL,
  // default and key keep the defaults of Column.
  for (std::size_t i = 0; i < results.size(); ++i) {
    Column c;
    std::optional<std::string> named = declared_result_column_name(results[i], first->table_references);
    if (!named && i < written.size()) named = written[i];
    c.declared_name = view.explicit_column_names ? (*view.explicit_column_names)[i] : named.value_or("");
    c.name = unquoted_name_key(c.declared_name);
    out.push_back(std::move(c));
  }
  return out;
}

void table_info(vdbe::ProgramBuilder& b, const std::optional<std::string>& name, const PragmaTarget& target,
                std::size_t w) {
  columns(b, {"cid", "name", "type", "notnull", "dflt_value", "pk"});
  // With the register the caller already took at w, these make the six adjacent registers w to w +
  // 5 that ResultRow reads.
  b.alloc_registers(5);
  if (!name) return;
  std::shared_ptr<const Table> table = target.schema.get_table_in_database(target.qualifier, *name);
  if (!table) return;
  std::vector<Column> list = table->column_list();
  // Only a view can need planning: one whose columns are already known is listed from them, like a
  // table.
  if (table->kind() == Table::Kind::View && list.empty()) {
    auto planned = plan_view_columns(target.schema, target.extensions, *table->view(),
                                     target.schema.table_database(target.qualifier, *name));
    if (planned.ok()) list = std::move(*planned);
  }
  // A virtual table's hidden columns are not listed; the others keep consecutive numbers.
  std::int64_t cid = 0;
  for (const Column& c : list) {
    // Skipped before cid advances: columns a, h (hidden) and b are listed as a with 0 and b with
    // 1.
    if (c.hidden) continue;
    integer(b, cid++, w);
    text(b, listed(c), w + 1);
    text(b, c.ty_str, w + 2);
    integer(b, c.notnull ? 1 : 0, w + 3);
    if (c.default_expr) {
      text(b, parser::write_default_value(*c.default_expr), w + 4);
    } else {
      // Written explicitly because the register still holds the previous row's default text, which
      // would otherwise show up for this column.
      null(b, w + 4);
    }
    integer(b, c.primary_key ? 1 : 0, w + 5);
    b.emit_insn(insn::ResultRow{.start_reg = w, .count = 6});
  }
}

void index_list(vdbe::ProgramBuilder& b, const std::optional<std::string>& name, const PragmaTarget& target,
                std::size_t w) {
  columns(b, {"seq", "name", "unique", "origin", "partial"});
  b.alloc_registers(4);
  const std::optional<std::string> key = name ? key_of(target, *name) : std::nullopt;
  if (!key) return;
  const auto& indexes = target.schema.get_indices(*key);
  for (std::size_t j = 0; j < indexes.size(); ++j) {
    const Index& index = *indexes[j];
    // The sequence number is the index's place in the schema's own list for this table, counted
    // from 0.
    integer(b, static_cast<std::int64_t>(j), w);
    text(b, listed(index.declared_name, index.name), w + 1);
    integer(b, index.unique ? 1 : 0, w + 2);
    text(b, index.name.starts_with("sqlite_autoindex") ? "u" : "c", w + 3);
    integer(b, 0, w + 4);
    b.emit_insn(insn::ResultRow{.start_reg = w, .count = 5});
  }
}

void index_info(vdbe::ProgramBuilder& b, const std::optional<std::string>& name, const PragmaTarget& target,
                std::size_t w) {
  columns(b, {"seqno", "cid", "name"});
  b.alloc_registers(2);
  if (!name) return;
  // The tables of the named database, by their keys; without a qualifier the plain names (the tables
  // bare names reach) come first, then every database's.
  std::vector<std::string> plain, qualified;
  for (const auto& [key, table] : target.schema.tables()) {
    (key.find('.') == std::string::npos ? plain : qualified).push_back(key);
  }
  // Sorted so that the index chosen among several of the same name does not depend on the order in
  // which the schema holds its tables.
  std::sort(plain.begin(), plain.end());
  std::sort(qualified.begin(), qualified.end());
  std::vector<std::string> keys;
  if (!target.qualifier) {
    keys = std::move(plain);
    keys.insert(keys.end(), qualified.begin(), qualified.end());
  } else if (!target.schema.combined()) {
    // A schema that is not combined is searched for main alone; any other qualifier leaves no keys
    // and so an empty listing.
    if (*target.qualifier == "main") keys = std::move(plain);
  } else {
    for (std::string& key : qualified) {
      // The dot is part of the prefix, so the qualifier aux takes "aux.t" but not "aux2.t".
      if (key.starts_with(*target.qualifier + ".")) keys.push_back(std::move(key));
    }
  }
  for (const std::string& key : keys) {
    const std::shared_ptr<BTreeTable> table = target.schema.get_btree_table(key);
    for (const auto& index : target.schema.get_indices(key)) {
      if (index->name != *name) continue;
      for (std::size_t i = 0; i < index->columns.size(); ++i) {
        const IndexColumn& column = index->columns[i];
        const std::size_t position = column.pos_in_table;
        integer(b, static_cast<std::int64_t>(i), w);
        integer(b, static_cast<std::int64_t>(position), w + 1);
        // An index column is listed with the spelling of the table column it points to. Without a
        // b-tree table, or with a position past the table's last column, the index's own name for
        // it is used.
        const bool declared = table && position < table->columns.size();
        text(b, declared ? listed(table->columns[position]) : column.name, w + 2);
        b.emit_insn(insn::ResultRow{.start_reg = w, .count = 3});
      }
      // The first index found ends the search. Going on could list it twice without a qualifier,
      // since a table may be keyed both as "t" and as "main.t".
      return;
    }
  }
}

void foreign_key_list(vdbe::ProgramBuilder& b, const std::optional<std::string>& name, const PragmaTarget& target,
                      std::size_t w) {
  columns(b, {"id", "seq", "table", "from", "to", "on_update", "on_delete", "match"});
  b.alloc_registers(7);
  const std::optional<std::string> key = name ? key_of(target, *name) : std::nullopt;
  if (!key) return;
  std::shared_ptr<BTreeTable> table = target.schema.get_btree_table(*key);
  if (!table) return;
  for (const ForeignKeyDef& fk : table->foreign_keys) {
    // One row for each column of the key, all with the same id: FOREIGN KEY (a, b) gives seq 0 and
    // 1. A key with no child columns still gets one row, with an empty "from".
    const std::size_t rows = std::max<std::size_t>(1, fk.from_cols.size());
    for (std::size_t j = 0; j < rows; ++j) {
      integer(b, fk.id, w);
      integer(b, static_cast<std::int64_t>(j), w + 1);
      text(b, listed(fk.declared_to_table, fk.to_table), w + 2);
      const std::string from = j < fk.from_cols.size() ? fk.from_cols[j] : std::string();
      text(b, j < fk.declared_from_cols.size() ? listed(fk.declared_from_cols[j], from) : from, w + 3);
      // A parent column that the constraint leaves out is listed as NULL, which also clears the
      // name left in the register by the row before.
      if (j < fk.to_cols.size() && !fk.to_cols[j].empty()) {
        text(b, j < fk.declared_to_cols.size() ? listed(fk.declared_to_cols[j], fk.to_cols[j]) : fk.to_cols[j], w + 4);
      } else {
        null(b, w + 4);
      }
      text(b, fk.on_update, w + 5);
      text(b, fk.on_delete, w + 6);
      text(b, fk.match_clause, w + 7);
      b.emit_insn(insn::ResultRow{.start_reg = w, .count = 8});
    }
  }
}

}  // namespace

EngineStatus emit_schema_listing(vdbe::ProgramBuilder& b, PragmaName pragma, const parser::Expr* value,
                                 const PragmaTarget& target) {
  // emit_pragma has taken the first register of the row.
  const std::size_t w = b.next_free_register() - 1;
  const std::optional<std::string> name = object_name(value);
  switch (pragma) {
    case PragmaName::TableInfo: table_info(b, name, target, w); break;
    case PragmaName::IndexList: index_list(b, name, target, w); break;
    case PragmaName::IndexInfo: index_info(b, name, target, w); break;
    case PragmaName::ForeignKeyList: foreign_key_list(b, name, target, w); break;
    default: break;
  }
  return Unit{};
}

}  // namespace quorl::core
