// Shapes of the trees the grammar actions build: operator precedence, joins, upsert chains, constraint
// names, generated columns, PRAGMA values, module arguments and trigger bodies.
#include <gtest/gtest.h>

#include "parse_helpers.hpp"
#include "sql/parser/ast/equality.hpp"

namespace quorl::parser {
namespace {

using testing::parse_one;

// Parses single statements and inspects the resulting trees node by node, to pin details that the
// written text can hide, such as grouping, absent optional parts and which constraint a name went
// to. Three small accessors lead from a statement to its SELECT, to the SELECT core and to the
// first column's expression, and shape turns an expression into a string with explicit grouping.
// The accessors return references into the statement, so the optional returned by parse_one has to
// stay in a variable while they are used. Tests assert that a parse succeeded or a pointer is set
// before following it in most of the longer cases.
const Select& select_of(const ParsedStatement& s) { return *s.get<ParsedStatement::Select>()->select; }
// Works for a body that is a SELECT core; std::get throws std::bad_variant_access if the variant
// holds another form.
const SelectInner& inner_of(const Select& s) { return *std::get<std::unique_ptr<SelectInner>>(s.body.select.v); }
// Expects at least one column, and that column to be an expression, as is the case for the "SELECT
// <expression>" texts built below.
const Expr& first_column(const ParsedStatement& s) {
  return std::get<SelectColumn::ExprColumn>(inner_of(select_of(s)).columns[0].v).expr;
}

// A fully parenthesised form of an expression tree, so grouping shows in one string.
std::string shape(const Expr& e) {
  // Recursion puts one pair of parentheses around each operator node, so a + b - c, which groups
  // to the left, gives ((a + b) - c).
  if (auto* b = std::get_if<Expr::Binary>(&e.v))
    return "(" + shape(*b->lhs) + " " + operator_text(b->op) + " " + shape(*b->rhs) + ")";
  if (auto* u = std::get_if<Expr::Unary>(&e.v))
    return std::string("(") + unary_operator_text(u->op) + " " + shape(*u->expr) + ")";
  // ESCAPE is part of the LIKE node, so it is printed inside the same pair of parentheses instead
  // of getting its own.
  if (auto* l = std::get_if<Expr::Like>(&e.v))
    return "(" + shape(*l->lhs) + (l->negated ? " NOT " : " ") + pattern_operator_text(l->op) + " " + shape(*l->rhs) +
           (l->escape ? " ESCAPE " + shape(*l->escape) : "") + ")";
  if (auto* b = std::get_if<Expr::Between>(&e.v))
    return "(" + shape(*b->lhs) + (b->negated ? " NOT" : "") + " BETWEEN " + shape(*b->start) + " AND " +
           shape(*b->end) + ")";
  if (auto* n = std::get_if<Expr::NotNull>(&e.v)) return "(" + shape(*n->expr) + " NOTNULL)";
  if (auto* n = std::get_if<Expr::IsNull>(&e.v)) return "(" + shape(*n->expr) + " ISNULL)";
  if (auto* c = std::get_if<Expr::Collate>(&e.v)) return "(" + shape(*c->expr) + " COLLATE " + c->collation + ")";
  // Other nodes are printed as they stand, without grouping what is inside them. The precedence
  // cases contain no parentheses of their own, so those in the result come from this function.
  return e.display();
}

// Neighbouring rows mark the boundary between two levels. After ESCAPE, > still belongs to the
// escape expression, but = ends it and takes the whole LIKE as its left side. COLLATE binds
// tighter than || but looser than a unary minus, and NOT binds looser than = but tighter than AND.
TEST(SqlTree, OperatorPrecedence) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 + 2 * 3", "(1 + (2 * 3))"},
      {"a OR b AND c", "(a OR (b AND c))"},
      {"a = b = c", "((a = b) = c)"},
      {"a < b = c", "((a < b) = c)"},
      {"a & b < c", "((a & b) < c)"},
      {"NOT a = b", "(NOT (a = b))"},
      {"NOT a AND b", "((NOT a) AND b)"},
      {"NOT a NOT NULL", "(NOT (a NOTNULL))"},
      {"a = b NOT NULL", "((a = b) NOTNULL)"},
      {"a LIKE b ESCAPE c > d", "(a LIKE b ESCAPE (c > d))"},
      {"a LIKE b ESCAPE c = d", "((a LIKE b ESCAPE c) = d)"},
      {"a BETWEEN b AND c AND d", "((a BETWEEN b AND c) AND d)"},
      {"- a COLLATE x", "((- a) COLLATE x)"},
      {"- a * b", "((- a) * b)"},
      {"a || b COLLATE x", "(a || (b COLLATE x))"},
      {"a IS NOT b", "(a IS NOT b)"},
      {"a IS NOT DISTINCT FROM b", "(a IS b)"},
      {"a IS DISTINCT FROM b", "(a IS NOT b)"},
      {"a -> 'x' ->> 'y'", "((a -> 'x') ->> 'y')"},
      {"a + b - c", "((a + b) - c)"},
      {"a NOT GLOB b OR c MATCH d", "((a NOT GLOB b) OR (c MATCH d))"},
      {"-5", "(- 5)"},
  };
  for (auto& [sql, expected] : cases) {
    // The parser takes statements, not bare expressions, so each case becomes the only column of a
    // SELECT.
    std::string text = std::string("SELECT ") + sql;
    auto s = parse_one(text);
    ASSERT_TRUE(s) << sql;
    EXPECT_EQ(shape(first_column(*s)), expected) << sql;
  }
}

TEST(SqlTree, ExpressionLeaves) {
  auto s = parse_one("SELECT ?7, ?, :name, x'0AFF', f(), count(*), (a), (a, b, c), x IN (), x IN t, x IN t()");
  ASSERT_TRUE(s);
  auto& cols = inner_of(select_of(*s)).columns;
  // The return type is spelled out so that the lambda yields a reference; a deduced type would
  // drop it and try to copy the expression.
  auto col = [&cols](size_t i) -> const Expr& { return std::get<SelectColumn::ExprColumn>(cols[i].v).expr; };
  // A numbered parameter is stored without its question mark, so a bare ? has empty text, while a
  // named one keeps its prefix, as in ":name".
  EXPECT_EQ(col(0).as<Expr::Variable>().text, "7");
  EXPECT_EQ(col(1).as<Expr::Variable>().text, "");
  EXPECT_EQ(col(2).as<Expr::Variable>().text, ":name");
  // The literal stores just the hex digits; display() puts the x and the quotes back.
  EXPECT_EQ(col(3).as<Expr::Literal>().literal.text, "0AFF");
  EXPECT_EQ(col(3).as<Expr::Literal>().literal.display(), "x'0AFF'");
  // An empty argument list is stored as absent, not as a list of length zero.
  EXPECT_FALSE(col(4).as<Expr::FunctionCall>().args);
  EXPECT_FALSE(col(5).as<Expr::FunctionCallStar>().filter_over);
  // Parentheses stay in the tree even around a single expression, so (a) differs from a.
  EXPECT_EQ(col(6).as<Expr::Parenthesized>().exprs.size(), 1u);
  EXPECT_EQ(col(7).as<Expr::Parenthesized>().exprs.size(), 3u);
  EXPECT_FALSE(col(8).as<Expr::InList>().rhs);
  EXPECT_FALSE(col(9).as<Expr::InTable>().args);
  // IN t and IN t() give the same node, so the empty parentheses cannot be recovered from the
  // tree.
  EXPECT_FALSE(col(10).as<Expr::InTable>().args);
}

TEST(SqlTree, FromClauseAndJoins) {
  auto s =
      parse_one("SELECT * FROM a, b JOIN c USING (k) LEFT OUTER JOIN d ON d.k = a.k CROSS JOIN e NATURAL RIGHT JOIN f");
  ASSERT_TRUE(s);
  auto& from = *inner_of(select_of(*s)).from;
  // The first table is held apart in from.select; the other five are in joins, each with the
  // operator to its left. So j[0] is b with the comma, and j[4] is f with NATURAL RIGHT JOIN.
  ASSERT_TRUE(from.select);
  EXPECT_FALSE(from.op);
  ASSERT_TRUE(from.joins);
  auto& j = *from.joins;
  ASSERT_EQ(j.size(), 5u);
  EXPECT_TRUE(j[0].op.comma);
  EXPECT_FALSE(j[1].op.comma);
  // A plain JOIN has no type at all, which is distinct from an explicit INNER.
  EXPECT_FALSE(j[1].op.type);
  EXPECT_FALSE(j[1].constraint->is_on());
  EXPECT_EQ(j[2].op.type->bits, JoinType::LEFT | JoinType::OUTER);
  // display() leaves out OUTER although its bit is set, so it does not show whether the word was
  // written.
  EXPECT_EQ(j[2].op.display(), "LEFT JOIN");
  EXPECT_TRUE(j[2].constraint->is_on());
  // CROSS also sets INNER, as RIGHT sets OUTER below without the word being present.
  EXPECT_EQ(j[3].op.type->bits, JoinType::INNER | JoinType::CROSS);
  EXPECT_EQ(j[3].op.display(), "INNER CROSS JOIN");
  EXPECT_EQ(j[4].op.type->bits, JoinType::NATURAL | JoinType::RIGHT | JoinType::OUTER);
  EXPECT_EQ(j[4].op.type->debug(), "NATURAL | RIGHT | OUTER");
  // Calls the word parser directly: null stands for a missing second or third word, and the
  // lower-case "full" shows that case is ignored.
  auto full = JoinOperator::from_words("full", nullptr, nullptr);
  EXPECT_EQ(std::get<JoinOperator>(full).display(), "FULL JOIN");
}

TEST(SqlTree, LimitForms) {
  auto a = parse_one("SELECT 1 LIMIT 10 OFFSET 5");
  auto b = parse_one("SELECT 1 LIMIT 5, 10");
  ASSERT_TRUE(a && b);
  // The comma form gives the offset first, so LIMIT 5, 10 must build the same tree as LIMIT 10
  // OFFSET 5.
  EXPECT_TRUE(select_eq(select_of(*a), select_of(*b)));
  EXPECT_EQ(select_of(*a).limit->expr.display(), "10");
}

TEST(SqlTree, InsertUpsertChain) {
  auto s = parse_one(
      "INSERT INTO t(a, b) VALUES (1, 2) ON CONFLICT (a) WHERE a > 0 DO UPDATE SET b = 2 WHERE b < 5 "
      "ON CONFLICT DO NOTHING RETURNING a");
  ASSERT_TRUE(s);
  auto* ins = s->get<ParsedStatement::Insert>();
  ASSERT_TRUE(ins);
  auto* u1 = ins->body.upsert.get();
  // The WHERE after the conflict target (a > 0) is stored with the index; the one after SET (b <
  // 5) is stored with the DO clause. Mixing them up would change which rows are updated.
  ASSERT_TRUE(u1 && u1->index && u1->index->where_clause);
  EXPECT_FALSE(u1->do_clause->nothing);
  EXPECT_TRUE(u1->do_clause->where_clause);
  // Upsert clauses form a linked list in source order, with a null next at its end.
  auto* u2 = u1->next.get();
  ASSERT_TRUE(u2);
  EXPECT_FALSE(u2->index);
  EXPECT_TRUE(u2->do_clause->nothing);
  EXPECT_FALSE(u2->next);
  // RETURNING belongs to the INSERT as a whole, not to the last ON CONFLICT clause.
  ASSERT_TRUE(ins->returning);
  EXPECT_EQ(ins->returning->size(), 1u);

  auto r = parse_one("REPLACE INTO t VALUES (1)");
  // REPLACE INTO has no flag of its own here; it is stored as an INSERT with the Replace conflict
  // action.
  EXPECT_EQ(r->get<ParsedStatement::Insert>()->or_conflict, ResolveType::Replace);
  auto d = parse_one("INSERT INTO t DEFAULT VALUES");
  EXPECT_TRUE(d->get<ParsedStatement::Insert>()->body.default_values);
  EXPECT_FALSE(d->get<ParsedStatement::Insert>()->columns);
}

TEST(SqlTree, ColumnConstraintsAndNames) {
  auto s = parse_one(
      "CREATE TABLE t(a CONSTRAINT c1 NOT NULL CONSTRAINT c2 UNIQUE, b CONSTRAINT c3, c NOT NULL, "
      "d INT GENERATED ALWAYS AS (1) STORED, e GENERATED ALWAYS AS (2), f INT NOT NULL GENERATED ALWAYS AS (3), "
      "g VARCHAR(10), h UNSIGNED BIG INT, i REFERENCES p CONSTRAINT c4 DEFERRABLE)");
  ASSERT_TRUE(s);
  auto& cols = std::get<TableBody::ColumnsAndConstraints>(s->get<ParsedStatement::CreateTable>()->body->v).columns;
  ASSERT_EQ(cols.size(), 9u);
  EXPECT_EQ(cols[0].constraints.size(), 2u);
  EXPECT_EQ(cols[0].constraints[0].name->text, "c1");
  EXPECT_EQ(cols[0].constraints[1].name->text, "c2");
  // c3 has no constraint before the comma, so b gets none; the name is carried over to the NOT
  // NULL of the next column.
  EXPECT_TRUE(cols[1].constraints.empty());
  ASSERT_EQ(cols[2].constraints.size(), 1u);
  EXPECT_EQ(cols[2].constraints[0].name->text, "c3");  // a pending name names the next constraint
  EXPECT_EQ(cols[3].col_type->name, "INT");
  EXPECT_EQ(std::get<ColumnConstraint::Generated>(cols[3].constraints[0].constraint.v).typ->text, "STORED");
  // GENERATED ALWAYS does not end up in the type name. Column e has nothing else there, so it has
  // a type entry with an empty name, while d and f keep INT.
  EXPECT_EQ(cols[4].col_type->name, "");
  EXPECT_EQ(cols[5].col_type->name, "INT");
  EXPECT_TRUE(cols[6].col_type->size->is_max_size());
  EXPECT_EQ(cols[7].col_type->name, "UNSIGNED BIG INT");
  // CONSTRAINT c4 splits DEFERRABLE off from the foreign key, making it a second constraint with a
  // name of its own.
  ASSERT_EQ(cols[8].constraints.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ColumnConstraint::ForeignKey>(cols[8].constraints[0].constraint.v));
  EXPECT_EQ(cols[8].constraints[1].name->text, "c4");

  auto t = parse_one(
      "CREATE TABLE t(a, b, CONSTRAINT pk PRIMARY KEY (a) UNIQUE (b), CONSTRAINT gone, CHECK (a > 0) ON CONFLICT "
      "IGNORE)");
  ASSERT_TRUE(t);
  auto& cc = std::get<TableBody::ColumnsAndConstraints>(t->get<ParsedStatement::CreateTable>()->body->v);
  // PRIMARY KEY, UNIQUE and CHECK make three, although no comma separates the first two. The name
  // pk is used up by the first, so UNIQUE has none.
  ASSERT_EQ(cc.constraints->size(), 3u);
  EXPECT_EQ((*cc.constraints)[0].name->text, "pk");
  EXPECT_FALSE((*cc.constraints)[1].name);
  EXPECT_FALSE((*cc.constraints)[2].name);  // the comma discarded "gone"

  auto pk = parse_one(
      "CREATE TABLE t(a INTEGER PRIMARY KEY DESC ON CONFLICT ABORT AUTOINCREMENT, b TEXT NULL) WITHOUT ROWID, STRICT");
  ASSERT_TRUE(pk);
  auto& body = std::get<TableBody::ColumnsAndConstraints>(pk->get<ParsedStatement::CreateTable>()->body->v);
  auto& p = std::get<ColumnConstraint::PrimaryKey>(body.columns[0].constraints[0].constraint.v);
  EXPECT_EQ(p.order, SortDirection::Desc);
  EXPECT_EQ(p.conflict_clause, ResolveType::Abort);
  EXPECT_TRUE(p.auto_increment);
  // An explicit NULL shares the NotNull type and is told apart by nullable.
  EXPECT_TRUE(std::get<ColumnConstraint::NotNull>(body.columns[1].constraints[0].constraint.v).nullable);
  EXPECT_EQ(body.options.bits, TableOptions::WITHOUT_ROWID | TableOptions::STRICT);
  // The option name is matched with quotes and case ignored.
  EXPECT_TRUE(parse_one("CREATE TABLE t(a PRIMARY KEY) WITHOUT \"RowId\""));
}

TEST(SqlTree, PragmaValues) {
  struct Case {
    const char* sql;
    bool has_body;
    // True for the parenthesised form, false for the one with an equals sign.
    bool call;
    const char* value;
  };
  const Case cases[] = {
      {"PRAGMA p", false, false, ""},          {"PRAGMA p = ON", true, false, "ON"},
      {"PRAGMA p('x')", true, true, "'x'"},    {"PRAGMA p = -5", true, false, "- 5"},
      {"PRAGMA p = +5", true, false, "+ 5"},   {"PRAGMA p = 5", true, false, "5"},
      {"PRAGMA p = delete", true, false, "delete"},
  };
  for (auto& c : cases) {
    auto s = parse_one(c.sql);
    ASSERT_TRUE(s) << c.sql;
    auto* p = s->get<ParsedStatement::Pragma>();
    ASSERT_EQ(p->body.has_value(), c.has_body) << c.sql;
    // Without a body there is no call flag or value to compare.
    if (!c.has_body) continue;
    EXPECT_EQ(p->body->call, c.call) << c.sql;
    EXPECT_EQ(p->body->value.display(), c.value) << c.sql;
  }
  // ON is read as a literal, whereas the quoted 'x' becomes a name that keeps its quotes.
  EXPECT_TRUE(parse_one("PRAGMA p = ON")->get<ParsedStatement::Pragma>()->body->value.is<Expr::Literal>());
  EXPECT_TRUE(parse_one("PRAGMA p('x')")->get<ParsedStatement::Pragma>()->body->value.is<Expr::Name>());
}

TEST(SqlTree, VirtualTableArguments) {
  struct Case {
    const char* sql;
    // nullopt means no argument list is stored; an empty vector would not compare equal to it.
    std::optional<std::vector<std::string>> args;
  };
  const Case cases[] = {
      {"CREATE VIRTUAL TABLE v USING m(a, 'b c' , f(x, y))", std::vector<std::string>{"a", "'b c'", "f(x, y)"}},
      {"CREATE VIRTUAL TABLE v USING m(a,,b)", std::vector<std::string>{"a", "b"}},
      {"CREATE VIRTUAL TABLE v USING m(x INT /* c */ NOT NULL, (nested (deep)))",
       std::vector<std::string>{"x INT /* c */ NOT NULL", "(nested (deep))"}},
      {"CREATE VIRTUAL TABLE v USING m()", std::nullopt},
      {"CREATE VIRTUAL TABLE v USING m", std::nullopt},
  };
  for (auto& c : cases) {
    auto s = parse_one(c.sql);
    ASSERT_TRUE(s) << c.sql;
    // Arguments are kept as source text, inner comments included, with outer blanks trimmed.
    // Commas inside parentheses do not split, so f(x, y) is one argument, and the empty slot in
    // m(a,,b) is dropped.
    EXPECT_EQ(s->get<ParsedStatement::CreateVirtualTable>()->args, c.args) << c.sql;
  }
}

TEST(SqlTree, TriggerBody) {
  auto s = parse_one(
      "CREATE TEMP TRIGGER IF NOT EXISTS t BEFORE UPDATE OF a, b ON x FOR EACH ROW WHEN new.a > 0 "
      "BEGIN UPDATE y SET c = 1; DELETE FROM z; END");
  ASSERT_TRUE(s);
  auto* t = s->get<ParsedStatement::CreateTrigger>();
  EXPECT_TRUE(t->temporary && t->if_not_exists && t->for_each_row);
  EXPECT_EQ(t->time, TriggerTime::Before);
  EXPECT_EQ(t->event.kind, TriggerEvent::Kind::UpdateOf);
  EXPECT_EQ(t->event.columns->size(), 2u);
  ASSERT_EQ(t->commands.size(), 2u);
  // Body commands keep their source order, each held by its own statement type.
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<TriggerCommand::Update>>(t->commands[0].v));
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<TriggerCommand::Delete>>(t->commands[1].v));
  auto plain = parse_one("CREATE TRIGGER t INSERT ON x BEGIN INSERT OR IGNORE INTO y SELECT 1; END");
  ASSERT_TRUE(plain);
  // With no BEFORE, AFTER or INSTEAD OF the time stays empty; the parser does not fill in a
  // default.
  EXPECT_FALSE(plain->get<ParsedStatement::CreateTrigger>()->time);
  auto& ins =
      std::get<std::unique_ptr<TriggerCommand::Insert>>(plain->get<ParsedStatement::CreateTrigger>()->commands[0].v);
  EXPECT_EQ(ins->or_conflict, ResolveType::Ignore);
}

TEST(SqlTree, TransactionsAndNames) {
  auto b = parse_one("BEGIN IMMEDIATE TRANSACTION t1");
  EXPECT_EQ(b->get<ParsedStatement::Begin>()->kind, TransactionKind::Immediate);
  EXPECT_EQ(b->get<ParsedStatement::Begin>()->name->text, "t1");
  auto r = parse_one("ROLLBACK TO sp");
  EXPECT_FALSE(r->get<ParsedStatement::Rollback>()->tx_name);
  EXPECT_EQ(r->get<ParsedStatement::Rollback>()->savepoint_name->text, "sp");
  auto a = parse_one("ATTACH 'f' AS x");
  // Records whether the optional word DATABASE was written, which the other fields could not tell.
  EXPECT_FALSE(a->get<ParsedStatement::Attach>()->database_word);
  auto d = parse_one("DROP TABLE IF EXISTS main.t");
  EXPECT_EQ(d->get<ParsedStatement::DropTable>()->tbl_name.db_name->text, "main");
  auto del = parse_one("DELETE FROM main.t AS x INDEXED BY i WHERE a = 1 RETURNING a, b");
  auto* dd = del->get<ParsedStatement::Delete>();
  EXPECT_EQ(dd->tbl_name.alias->text, "x");
  EXPECT_EQ(dd->indexed->name.text, "i");
  EXPECT_EQ(dd->returning->size(), 2u);
  auto alias = parse_one("SELECT a AS x, b y, c FROM t");
  auto& cols = inner_of(select_of(*alias)).columns;
  EXPECT_EQ(std::get<SelectColumn::ExprColumn>(cols[0].v).alias->kind, Alias::Kind::As);
  // Kind separates "a AS x" from "b y", so the writer can keep the form used; a column without an
  // alias has no alias entry at all.
  EXPECT_EQ(std::get<SelectColumn::ExprColumn>(cols[1].v).alias->kind, Alias::Kind::Elided);
  EXPECT_FALSE(std::get<SelectColumn::ExprColumn>(cols[2].v).alias);
}

}  // namespace
}  // namespace quorl::parser
