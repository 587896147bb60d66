/*
 * Writes syntax trees back as SQL by feeding keywords, names and literals in order to a token
 * writer. Writer walks the tree: statement dispatches on the kind of statement and uses the
 * smaller methods for clauses, queries and expressions, which recurse into one another. The same
 * template serves a string and a stream sink. Each method reports by its bool whether output may
 * go on, and that result travels up through the && chains and WRITE_OR_STOP. The functions at the
 * end set up a sink, start at the fitting method and return either the text or, for streams, the
 * success flag.
 */
#include "sql/parser/ast/sql_text.hpp"

#include "common/invariant.hpp"
#include "sql/parser/ast/token_writer.hpp"

namespace quorl::parser {
namespace {

using K = TokenKind;
// Every writer returns false once its output has failed (a stream sink); the writing stops there.
#define WRITE_OR_STOP(expr) \
  do {                      \
    if (!(expr)) return false; \
  } while (0)

template <class Out>
struct Writer {
  // Lent by the entry point and shared by the whole walk, so tokens come out in the order of the
  // calls. Writer has no other state.
  TokenWriter<Out>& w;

  bool tok(K k) { return w.append(k); }
  bool tok(K k, std::string_view text) { return w.append(k, text); }
  // A name with no characters is written as a pair of double quotes, since an identifier token
  // with no text would leave no trace of it. Other names go out exactly as stored.
  bool name(const Name& n) {
    return w.append(K::IDENTIFIER, n.text.empty() ? std::string_view("\"\"") : std::string_view(n.text));
  }

  // Puts a comma before each item but the first. An empty list writes nothing and still succeeds,
  // so callers that need parentheses write them themselves. The callback's bool must follow the
  // same rule as the methods: false ends the list.
  template <class T, class F>
  bool list(const std::vector<T>& items, F&& each) {
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) WRITE_OR_STOP(tok(K::COMMA));
      WRITE_OR_STOP(each(items[i]));
    }
    return true;
  }
  bool exprs(const ExprList& l) { return list(l, [this](const Expr& e) { return expr(e); }); }
  bool names(const DistinctNames& n) { return list(n.names(), [this](const Name& x) { return name(x); }); }

  // Writes the optional database, a dot, the name and an optional AS alias, for example main, dot,
  // t, AS, x. The alias here has AS in front in every case, unlike the Alias type handled by
  // alias.
  bool qname(const QualifiedName& q) {
    if (q.db_name) {
      WRITE_OR_STOP(name(*q.db_name));
      WRITE_OR_STOP(tok(K::DOT));
    }
    WRITE_OR_STOP(name(q.name));
    if (q.alias) {
      WRITE_OR_STOP(tok(K::AS));
      WRITE_OR_STOP(name(*q.alias));
    }
    return true;
  }

  bool literal(const Literal& l) {
    switch (l.kind) {
      // Numeric is the one kind for numbers, so integers also go out under the FLOAT_LITERAL
      // token; the stored text is what gets written, and 5 stays 5.
      case Literal::Kind::Numeric: return tok(K::FLOAT_LITERAL, l.text);
      case Literal::Kind::String: return tok(K::STRING_LITERAL, l.text);
      case Literal::Kind::Blob: return tok(K::BLOB_LITERAL, l.text);
      case Literal::Kind::Keyword: return tok(K::IDENTIFIER, l.text);
      case Literal::Kind::Null: return tok(K::NULL_);
      case Literal::Kind::CurrentDate: return tok(K::DATETIME_CONSTANT, "CURRENT_DATE");
      case Literal::Kind::CurrentTime: return tok(K::DATETIME_CONSTANT, "CURRENT_TIME");
      case Literal::Kind::CurrentTimestamp: return tok(K::DATETIME_CONSTANT, "CURRENT_TIMESTAMP");
    }
    // Reached only for a value outside the enumeration. It returns true because false is reserved
    // for failed output.
    return true;
  }

  // A column's DEFAULT: a sign before a numeric literal is written with it as one token (-5), as the
  // declaration wrote it; any other expression as expr writes it.
  bool default_value(const Expr& e) {
    // Looks for exactly one sign directly above a numeric literal. With a negative sign over 5 the
    // token is "-5"; with a sign over a name, a parenthesized value or another sign, expr writes
    // the sign as a separate token.
    if (auto* u = std::get_if<Expr::Unary>(&e.v);
        u && (u->op == UnaryOperator::Negative || u->op == UnaryOperator::Positive)) {
      auto* lit = std::get_if<Expr::Literal>(&u->expr->v);
      if (lit && lit->literal.kind == Literal::Kind::Numeric) {
        return tok(K::FLOAT_LITERAL, (u->op == UnaryOperator::Negative ? "-" : "+") + lit->literal.text);
      }
    }
    return expr(e);
  }

  bool op(Operator o) {
    switch (o) {
      case Operator::Add: return tok(K::PLUS);
      case Operator::And: return tok(K::AND);
      // Both arrows share one token kind, so the text passed along is what tells "->" from "->>".
      case Operator::ArrowRight: return tok(K::JSON_ARROW, "->");
      case Operator::ArrowRightShift: return tok(K::JSON_ARROW, "->>");
      case Operator::BitwiseAnd: return tok(K::BIT_AND);
      case Operator::BitwiseOr: return tok(K::BIT_OR);
      case Operator::BitwiseNot: return tok(K::BIT_NOT);
      case Operator::Concat: return tok(K::CONCAT);
      case Operator::Equals: return tok(K::EQUALS);
      case Operator::Divide: return tok(K::SLASH);
      case Operator::Greater: return tok(K::GREATER_THAN);
      case Operator::GreaterEquals: return tok(K::GREATER_EQUAL);
      case Operator::Is: return tok(K::IS);
      // The one operator made of two tokens. The && keeps NOT from being written when IS has
      // failed.
      case Operator::IsNot: return tok(K::IS) && tok(K::NOT);
      case Operator::LeftShift: return tok(K::SHIFT_LEFT);
      case Operator::Less: return tok(K::LESS_THAN);
      case Operator::LessEquals: return tok(K::LESS_EQUAL);
      case Operator::Modulus: return tok(K::PERCENT);
      case Operator::Multiply: return tok(K::STAR);
      case Operator::NotEquals: return tok(K::NOT_EQUALS);
      case Operator::Or: return tok(K::OR);
      case Operator::RightShift: return tok(K::SHIFT_RIGHT);
      case Operator::Subtract: return tok(K::MINUS);
    }
    return true;
  }

  bool resolve(ResolveType r) {
    // Indexed by the value of the enumerator, so the entries have to stand in the order in which
    // ResolveType declares them.
    static const K kinds[] = {K::ROLLBACK, K::ABORT, K::FAIL, K::IGNORE, K::REPLACE};
    return tok(kinds[static_cast<int>(r)]);
  }
  bool direction(SortDirection d) { return tok(d == SortDirection::Asc ? K::ASC : K::DESC); }

  bool type(const Type& t) {
    // Goes through tok and not name, so an empty type name is not replaced by a pair of quotes.
    WRITE_OR_STOP(tok(K::IDENTIFIER, t.name));
    if (t.size) {
      WRITE_OR_STOP(tok(K::LEFT_PAREN));
      WRITE_OR_STOP(expr(*t.size->first));
      // The second size exists only together with the first, hence the comma inside this test:
      // (10) or (10, 2).
      if (t.size->second) {
        WRITE_OR_STOP(tok(K::COMMA));
        WRITE_OR_STOP(expr(*t.size->second));
      }
      WRITE_OR_STOP(tok(K::RIGHT_PAREN));
    }
    return true;
  }

  bool sorted(const SortedColumn& c) {
    WRITE_OR_STOP(expr(c.expr));
    // A missing direction or NULLS placement writes nothing instead of spelling out a default, so
    // the output shows only what the tree states.
    if (c.order) WRITE_OR_STOP(direction(*c.order));
    if (c.nulls) WRITE_OR_STOP(tok(K::NULLS) && tok(*c.nulls == NullsPlacement::First ? K::FIRST : K::LAST));
    return true;
  }
  bool sorted_list(const std::vector<SortedColumn>& l) {
    return list(l, [this](const SortedColumn& c) { return sorted(c); });
  }

  // Writes the collation and direction as well, whereas IndexedColumn::display gives the column
  // name alone.
  bool indexed(const IndexedColumn& c) {
    WRITE_OR_STOP(name(c.col_name));
    if (c.collation_name) WRITE_OR_STOP(tok(K::COLLATE) && name(*c.collation_name));
    if (c.order) WRITE_OR_STOP(direction(*c.order));
    return true;
  }
  bool indexed_list(const std::vector<IndexedColumn>& l) {
    return list(l, [this](const IndexedColumn& c) { return indexed(c); });
  }

  // The expression must be set for Following and Preceding, which dereference it. It is written
  // before the keyword, as in 1 PRECEDING.
  bool bound(const FrameBound& b) {
    switch (b.kind) {
      case FrameBound::Kind::CurrentRow: return tok(K::CURRENT) && tok(K::ROW);
      case FrameBound::Kind::Following: return expr(*b.expr) && tok(K::FOLLOWING);
      case FrameBound::Kind::Preceding: return expr(*b.expr) && tok(K::PRECEDING);
      case FrameBound::Kind::UnboundedFollowing: return tok(K::UNBOUNDED) && tok(K::FOLLOWING);
      case FrameBound::Kind::UnboundedPreceding: return tok(K::UNBOUNDED) && tok(K::PRECEDING);
    }
    return true;
  }

  // The parts come in a fixed order: base window, PARTITION BY, ORDER BY, frame. With none of them
  // present the result is an empty pair of parentheses.
  bool window(const Window& win) {
    WRITE_OR_STOP(tok(K::LEFT_PAREN));
    if (win.base) WRITE_OR_STOP(name(*win.base));
    if (win.partition_by) WRITE_OR_STOP(tok(K::PARTITION) && tok(K::BY) && exprs(*win.partition_by));
    if (win.order_by) WRITE_OR_STOP(tok(K::ORDER) && tok(K::BY) && sorted_list(*win.order_by));
    if (win.frame_clause) {
      auto& f = *win.frame_clause;
      // Indexed by the FrameUnits value, whose order is Groups, Range, Rows; a change to that enum
      // must be made here and in frame_units_text.
      static const K units[] = {K::GROUPS, K::RANGE, K::ROWS};
      WRITE_OR_STOP(tok(units[static_cast<int>(f.mode)]));
      // BETWEEN and AND belong together and appear only with an end bound: ROWS BETWEEN 1
      // PRECEDING AND CURRENT ROW, against plain ROWS 1 PRECEDING.
      if (f.end) {
        WRITE_OR_STOP(tok(K::BETWEEN) && bound(f.start) && tok(K::AND) && bound(*f.end));
      } else {
        WRITE_OR_STOP(bound(f.start));
      }
      if (f.exclude) {
        WRITE_OR_STOP(tok(K::EXCLUDE));
        switch (*f.exclude) {
          case FrameExclude::NoOthers: WRITE_OR_STOP(tok(K::NO) && tok(K::OTHERS)); break;
          case FrameExclude::CurrentRow: WRITE_OR_STOP(tok(K::CURRENT) && tok(K::ROW)); break;
          case FrameExclude::Group: WRITE_OR_STOP(tok(K::GROUP)); break;
          case FrameExclude::Ties: WRITE_OR_STOP(tok(K::TIES)); break;
        }
      }
    }
    return tok(K::RIGHT_PAREN);
  }

  // FILTER comes before OVER. Takes a reference, so the callers test for a missing tail first; a
  // tail with neither clause writes nothing.
  bool tail(const FunctionTail& t) {
    if (t.filter_clause)
      WRITE_OR_STOP(tok(K::FILTER) && tok(K::LEFT_PAREN) && tok(K::WHERE) && expr(*t.filter_clause) &&
                    tok(K::RIGHT_PAREN));
    if (t.over_clause) {
      WRITE_OR_STOP(tok(K::OVER));
      // A reference to a named window is written bare, OVER w, while a window spelled out in place
      // gets its parentheses from window.
      if (t.over_clause->is_name()) WRITE_OR_STOP(name(std::get<Name>(t.over_clause->v)));
      else WRITE_OR_STOP(window(std::get<Window>(t.over_clause->v)));
    }
    return true;
  }

  bool expr(const Expr& e) {
    // WRITE_OR_STOP leaves just this lambda when it stops; its false becomes the result of
    // std::visit and so of expr. The explicit bool return type keeps all branches alike, as
    // std::visit requires.
    return std::visit([this](auto& n) -> bool {
      using T = std::decay_t<decltype(n)>;
      if constexpr (std::is_same_v<T, Expr::Between>) {
        WRITE_OR_STOP(expr(*n.lhs));
        if (n.negated) WRITE_OR_STOP(tok(K::NOT));
        return tok(K::BETWEEN) && expr(*n.start) && tok(K::AND) && expr(*n.end);
      } else if constexpr (std::is_same_v<T, Expr::Binary>) {
        // Operands are written without added parentheses. A product whose left side is the sum a +
        // b comes out as a + b * c unless that sum is wrapped in a Parenthesized node, so code
        // that builds trees must insert one where grouping matters.
        return expr(*n.lhs) && op(n.op) && expr(*n.rhs);
      } else if constexpr (std::is_same_v<T, Expr::Case>) {
        WRITE_OR_STOP(tok(K::CASE));
        if (n.base) WRITE_OR_STOP(expr(*n.base));
        for (auto& p : n.when_then_pairs) {
          // One && chain both fixes the token order and stops at the first failure, because its
          // operands are evaluated from left to right.
          WRITE_OR_STOP(tok(K::WHEN) && expr(p.first) && tok(K::THEN) && expr(p.second));
        }
        if (n.else_expr) WRITE_OR_STOP(tok(K::ELSE) && expr(*n.else_expr));
        return tok(K::END);
      } else if constexpr (std::is_same_v<T, Expr::Cast>) {
        WRITE_OR_STOP(tok(K::CAST) && tok(K::LEFT_PAREN) && expr(*n.expr) && tok(K::AS));
        if (n.type_name) WRITE_OR_STOP(type(*n.type_name));
        return tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, Expr::Collate>) {
        return expr(*n.expr) && tok(K::COLLATE) && name(Name(n.collation));
      } else if constexpr (std::is_same_v<T, Expr::DoublyQualified>) {
        return name(n.schema) && tok(K::DOT) && name(n.table) && tok(K::DOT) && name(n.column);
      } else if constexpr (std::is_same_v<T, Expr::Exists>) {
        return tok(K::EXISTS) && tok(K::LEFT_PAREN) && select(*n.select) && tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
        WRITE_OR_STOP(name(Name(n.name.text)) && tok(K::LEFT_PAREN));
        if (n.distinctness) WRITE_OR_STOP(tok(*n.distinctness == Distinctness::Distinct ? K::DISTINCT : K::ALL));
        if (n.args) WRITE_OR_STOP(exprs(*n.args));
        // An ORDER BY of the arguments belongs inside the call's parentheses, after the last
        // argument and with no comma before it.
        if (n.order_by) WRITE_OR_STOP(tok(K::ORDER) && tok(K::BY) && sorted_list(*n.order_by));
        WRITE_OR_STOP(tok(K::RIGHT_PAREN));
        // A missing tail counts as success, so the dereference on the right happens only when
        // there is one.
        return !n.filter_over || tail(*n.filter_over);
      } else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>) {
        WRITE_OR_STOP(name(Name(n.name.text)) && tok(K::LEFT_PAREN) && tok(K::STAR) && tok(K::RIGHT_PAREN));
        return !n.filter_over || tail(*n.filter_over);
      } else if constexpr (std::is_same_v<T, Expr::Id>) {
        return name(Name(n.id.text));
      } else if constexpr (std::is_same_v<T, Expr::Column> || std::is_same_v<T, Expr::RowId> ||
                           std::is_same_v<T, Expr::Register>) {
        // These nodes have no SQL text here and write nothing. They return true because false
        // would be taken for failed output and end the whole walk. The display renderer, which has
        // a context to ask, does give Column and RowId a text.
        return true;
      } else if constexpr (std::is_same_v<T, Expr::InList>) {
        WRITE_OR_STOP(expr(*n.lhs));
        if (n.negated) WRITE_OR_STOP(tok(K::NOT));
        WRITE_OR_STOP(tok(K::IN) && tok(K::LEFT_PAREN));
        // A missing list and an empty one look the same: both leave IN followed by empty
        // parentheses.
        if (n.rhs) WRITE_OR_STOP(exprs(*n.rhs));
        return tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, Expr::InSelect>) {
        WRITE_OR_STOP(expr(*n.lhs));
        if (n.negated) WRITE_OR_STOP(tok(K::NOT));
        return tok(K::IN) && tok(K::LEFT_PAREN) && select(*n.rhs) && tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, Expr::InTable>) {
        WRITE_OR_STOP(expr(*n.lhs));
        if (n.negated) WRITE_OR_STOP(tok(K::NOT));
        WRITE_OR_STOP(tok(K::IN) && qname(n.rhs));
        // Here a missing list and an empty one differ: IN t against IN t().
        if (n.args) WRITE_OR_STOP(tok(K::LEFT_PAREN) && exprs(*n.args) && tok(K::RIGHT_PAREN));
        return true;
      } else if constexpr (std::is_same_v<T, Expr::IsNull>) {
        return expr(*n.expr) && tok(K::ISNULL);
      } else if constexpr (std::is_same_v<T, Expr::Like>) {
        WRITE_OR_STOP(expr(*n.lhs));
        if (n.negated) WRITE_OR_STOP(tok(K::NOT));
        // The pattern operators share one token kind, and the text from pattern_operator_text says
        // which of them it is. NOT has already been written in front.
        WRITE_OR_STOP(tok(K::LIKE_FAMILY, pattern_operator_text(n.op)) && expr(*n.rhs));
        if (n.escape) WRITE_OR_STOP(tok(K::ESCAPE) && expr(*n.escape));
        return true;
      } else if constexpr (std::is_same_v<T, Expr::Literal>) {
        return literal(n.literal);
      } else if constexpr (std::is_same_v<T, Expr::Name>) {
        return name(n.name);
      } else if constexpr (std::is_same_v<T, Expr::NotNull>) {
        return expr(*n.expr) && tok(K::NOTNULL);
      } else if constexpr (std::is_same_v<T, Expr::Parenthesized>) {
        return tok(K::LEFT_PAREN) && exprs(n.exprs) && tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, Expr::Qualified>) {
        return name(n.table) && tok(K::DOT) && name(n.column);
      } else if constexpr (std::is_same_v<T, Expr::Raise>) {
        WRITE_OR_STOP(tok(K::RAISE) && tok(K::LEFT_PAREN) && resolve(n.resolve));
        if (n.message) WRITE_OR_STOP(tok(K::COMMA) && expr(*n.message));
        return tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, Expr::Subquery>) {
        return tok(K::LEFT_PAREN) && select(*n.select) && tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, Expr::Unary>) {
        // Indexed by the value of UnaryOperator, so a reordering of that enum has to be repeated
        // in this table.
        static const K kinds[] = {K::BIT_NOT, K::MINUS, K::NOT, K::PLUS};
        return tok(kinds[static_cast<int>(n.op)]) && expr(*n.expr);
      } else {
        // Makes the build fail if Expr gains an alternative without a branch above, instead of
        // letting it be written as a variable.
        static_assert(std::is_same_v<T, Expr::Variable>);
        if (n.text.empty()) return tok(K::VARIABLE, "?");
        char c = n.text[0];
        if (c == '#' || c == '$' || c == ':' || c == '@') return tok(K::VARIABLE, n.text);
        // The stored text lacks the question mark, so "1" becomes "?1". The joined string is a
        // temporary that lives until tok has returned, long enough for the view that is passed on.
        return tok(K::VARIABLE, "?" + n.text);
      }
    }, e.v);
  }

  // A missing alias is a success with no output. AS is written only if the alias has that kind,
  // which keeps a bare alias bare.
  bool alias(const std::optional<Alias>& a) {
    if (!a) return true;
    if (a->kind == Alias::Kind::As) WRITE_OR_STOP(tok(K::AS));
    return name(a->name);
  }

  bool column(const SelectColumn& c) {
    if (auto* ec = std::get_if<SelectColumn::ExprColumn>(&c.v)) return expr(ec->expr) && alias(ec->alias);
    if (std::holds_alternative<SelectColumn::Star>(c.v)) return tok(K::STAR);
    return name(std::get<SelectColumn::TableStar>(c.v).table) && tok(K::DOT) && tok(K::STAR);
  }
  bool columns(const std::vector<SelectColumn>& l) {
    return list(l, [this](const SelectColumn& c) { return column(c); });
  }

  // Writes the flags as words that JoinOperator::from_words turns back into the same flags. LEFT
  // with OUTER gives LEFT OUTER JOIN, and NATURAL, LEFT, RIGHT and OUTER together give NATURAL
  // FULL OUTER JOIN. With no flags at all it is a plain JOIN.
  bool join_op(const JoinOperator& o) {
    if (o.comma) return tok(K::COMMA);
    if (o.type) {
      auto t = *o.type;
      if (t.has(JoinType::NATURAL)) WRITE_OR_STOP(tok(K::JOIN_WORD, "NATURAL"));
      // INNER and the outer words exclude each other in operators built by from_words, hence the
      // two branches. The word "cross" sets INNER too, so it is written as CROSS INNER.
      if (t.has(JoinType::INNER)) {
        if (t.has(JoinType::CROSS)) WRITE_OR_STOP(tok(K::JOIN_WORD, "CROSS"));
        WRITE_OR_STOP(tok(K::JOIN_WORD, "INNER"));
      } else {
        if (t.has(JoinType::LEFT) && t.has(JoinType::RIGHT)) WRITE_OR_STOP(tok(K::JOIN_WORD, "FULL"));
        else if (t.has(JoinType::LEFT)) WRITE_OR_STOP(tok(K::JOIN_WORD, "LEFT"));
        else if (t.has(JoinType::RIGHT)) WRITE_OR_STOP(tok(K::JOIN_WORD, "RIGHT"));
        if (t.has(JoinType::OUTER)) WRITE_OR_STOP(tok(K::JOIN_WORD, "OUTER"));
      }
    }
    return tok(K::JOIN);
  }

  bool source(const TableSource& s) {
    return std::visit([this](auto& t) -> bool {
      using T = std::decay_t<decltype(t)>;
      if constexpr (std::is_same_v<T, TableSource::Table>) {
        // The alias has to precede the index hint: t AS x INDEXED BY i.
        WRITE_OR_STOP(qname(t.name) && alias(t.alias));
        if (t.hint) {
          if (t.hint->kind == IndexHint::Kind::NotIndexed) return tok(K::NOT) && tok(K::INDEXED);
          return tok(K::INDEXED) && tok(K::BY) && name(t.hint->name);
        }
        return true;
      } else if constexpr (std::is_same_v<T, TableSource::TableCall>) {
        // A table call gets its parentheses even without arguments, since they are what sets it
        // apart from a plain table name.
        WRITE_OR_STOP(qname(t.name) && tok(K::LEFT_PAREN));
        if (t.args) WRITE_OR_STOP(exprs(*t.args));
        return tok(K::RIGHT_PAREN) && alias(t.alias);
      } else if constexpr (std::is_same_v<T, TableSource::SubSelect>) {
        return tok(K::LEFT_PAREN) && select(*t.select) && tok(K::RIGHT_PAREN) && alias(t.alias);
      } else {
        // from doesn't write the word FROM, so it can serve a parenthesized join here as well as a
        // FROM clause, where the caller writes the word.
        return tok(K::LEFT_PAREN) && from(*t.from) && tok(K::RIGHT_PAREN) && alias(t.alias);
      }
    }, s.v);
  }

  bool from(const FromClause& f) {
    // The first item is dereferenced next and must be there. The pending operator in op is left
    // out of the output, since it has a meaning only while a clause is being parsed.
    MERIDRA_INVARIANT(f.select != nullptr, "FromClause select is mandatory per AST invariant");
    WRITE_OR_STOP(source(*f.select));
    if (f.joins)
      for (auto& j : *f.joins) {
        // The operator comes before its table, so a comma join yields a, comma, b, and the ON or
        // USING condition follows the table it belongs to.
        WRITE_OR_STOP(join_op(j.op) && source(j.table));
        if (j.constraint) {
          if (j.constraint->is_on()) WRITE_OR_STOP(tok(K::ON) && expr(std::get<Expr>(j.constraint->v)));
          else
            WRITE_OR_STOP(tok(K::USING) && tok(K::LEFT_PAREN) && names(std::get<DistinctNames>(j.constraint->v)) &&
                tok(K::RIGHT_PAREN));
        }
      }
    return true;
  }

  bool core(const SelectCore& c) {
    if (auto* rows = std::get_if<std::vector<ExprList>>(&c.v)) {
      // With no rows not even VALUES is written, as the keyword needs at least one row after it.
      if (rows->empty()) return true;
      WRITE_OR_STOP(tok(K::VALUES));
      return list(*rows, [this](const ExprList& r) { return tok(K::LEFT_PAREN) && exprs(r) && tok(K::RIGHT_PAREN); });
    }
    // The pointer must not be null. The clauses below are then written in the order in which SQL
    // expects them, each only if present.
    auto& in = *std::get<std::unique_ptr<SelectInner>>(c.v);
    WRITE_OR_STOP(tok(K::SELECT));
    if (in.distinctness) WRITE_OR_STOP(tok(*in.distinctness == Distinctness::Distinct ? K::DISTINCT : K::ALL));
    WRITE_OR_STOP(columns(in.columns));
    if (in.from) WRITE_OR_STOP(tok(K::FROM) && from(*in.from));
    if (in.where_clause) WRITE_OR_STOP(tok(K::WHERE) && expr(*in.where_clause));
    if (in.group_by) {
      WRITE_OR_STOP(tok(K::GROUP) && tok(K::BY) && exprs(in.group_by->exprs));
      // HAVING hangs on the GROUP BY node, so it can't be written without a grouping.
      if (in.group_by->having) WRITE_OR_STOP(tok(K::HAVING) && expr(*in.group_by->having));
    }
    if (in.window_clause) {
      WRITE_OR_STOP(tok(K::WINDOW));
      WRITE_OR_STOP(list(*in.window_clause,
               [this](const WindowDef& d) { return name(d.name) && tok(K::AS) && window(d.window); }));
    }
    return true;
  }

  bool with(const With& wc) {
    WRITE_OR_STOP(tok(K::WITH));
    if (wc.recursive) WRITE_OR_STOP(tok(K::RECURSIVE));
    // Inside this lambda WRITE_OR_STOP returns to list, which passes the false on to the caller of
    // with.
    return list(wc.ctes, [this](const CommonTableExpr& c) {
      WRITE_OR_STOP(name(c.tbl_name));
      if (c.columns) WRITE_OR_STOP(tok(K::LEFT_PAREN) && indexed_list(*c.columns) && tok(K::RIGHT_PAREN));
      WRITE_OR_STOP(tok(K::AS));
      // The two tests cover two of three values; an unspecified choice matches neither and goes
      // straight from AS to the parenthesis.
      if (c.materialized == Materialization::Materialized) WRITE_OR_STOP(tok(K::MATERIALIZED));
      if (c.materialized == Materialization::NotMaterialized) WRITE_OR_STOP(tok(K::NOT) && tok(K::MATERIALIZED));
      return tok(K::LEFT_PAREN) && select(*c.select) && tok(K::RIGHT_PAREN);
    });
  }

  bool limit(const Limit& l) {
    WRITE_OR_STOP(tok(K::LIMIT) && expr(l.expr));
    if (l.offset) WRITE_OR_STOP(tok(K::OFFSET) && expr(*l.offset));
    return true;
  }

  bool select(const Select& s) {
    if (s.with) WRITE_OR_STOP(with(*s.with));
    WRITE_OR_STOP(core(s.body.select));
    // The members are stored as a flat list, each with the operator that links it to what comes
    // before: a UNION b EXCEPT c holds b with UNION and c with EXCEPT.
    if (s.body.compounds)
      for (auto& c : *s.body.compounds) {
        switch (c.op) {
          case CompoundOperator::Union: WRITE_OR_STOP(tok(K::UNION)); break;
          case CompoundOperator::UnionAll: WRITE_OR_STOP(tok(K::UNION) && tok(K::ALL)); break;
          case CompoundOperator::Except: WRITE_OR_STOP(tok(K::EXCEPT)); break;
          case CompoundOperator::Intersect: WRITE_OR_STOP(tok(K::INTERSECT)); break;
        }
        WRITE_OR_STOP(core(c.select));
      }
    // ORDER BY and LIMIT are stored on the whole Select and not on a member, so they can only
    // follow the last core.
    if (s.order_by) WRITE_OR_STOP(tok(K::ORDER) && tok(K::BY) && sorted_list(*s.order_by));
    if (s.limit) WRITE_OR_STOP(limit(*s.limit));
    return true;
  }

  // ---- statements ----
  bool conflict_clause(const std::optional<ResolveType>& r) {
    // No clause means nothing to write, which is a success; callers can therefore pass the
    // optional without testing it.
    if (!r) return true;
    return tok(K::ON) && tok(K::CONFLICT) && resolve(*r);
  }
  bool defer(const DeferClause& d) {
    // The flag says whether DEFERRABLE stands alone or is negated, so the word itself is written
    // either way. INITIALLY follows only when a timing was given.
    if (!d.deferrable) WRITE_OR_STOP(tok(K::NOT));
    WRITE_OR_STOP(tok(K::DEFERRABLE));
    if (d.initially)
      WRITE_OR_STOP(tok(K::INITIALLY) && tok(*d.initially == DeferInitially::Deferred ? K::DEFERRED : K::IMMEDIATE));
    return true;
  }
  bool fk_clause(const ForeignKeyClause& c) {
    WRITE_OR_STOP(name(c.tbl_name));
    if (c.columns) WRITE_OR_STOP(tok(K::LEFT_PAREN) && indexed_list(*c.columns) && tok(K::RIGHT_PAREN));
    for (auto& a : c.args) {
      // MATCH takes a name and no action. It has to be dealt with and skipped here, because the
      // code below uses the kind as an index into a table that has no entry for it.
      if (a.kind == ForeignKeyArg::Kind::Match) {
        WRITE_OR_STOP(tok(K::MATCH) && name(a.name));
        continue;
      }
      static const K events[] = {K::DELETE, K::INSERT, K::UPDATE};
      // Event and action form one argument, as in ON DELETE SET NULL. Several arguments follow
      // each other without commas.
      WRITE_OR_STOP(tok(K::ON) && tok(events[static_cast<int>(a.kind)]));
      switch (a.action) {
        case RefAction::SetNull: WRITE_OR_STOP(tok(K::SET) && tok(K::NULL_)); break;
        case RefAction::SetDefault: WRITE_OR_STOP(tok(K::SET) && tok(K::DEFAULT)); break;
        case RefAction::Cascade: WRITE_OR_STOP(tok(K::CASCADE)); break;
        case RefAction::Restrict: WRITE_OR_STOP(tok(K::RESTRICT)); break;
        case RefAction::NoAction: WRITE_OR_STOP(tok(K::NO) && tok(K::ACTION)); break;
      }
    }
    return true;
  }
  bool column_constraint(const NamedColumnConstraint& nc) {
    // The constraint's name comes before its body, for example CONSTRAINT c UNIQUE.
    if (nc.name) WRITE_OR_STOP(tok(K::CONSTRAINT) && name(*nc.name));
    return std::visit([this](auto& c) -> bool {
      using T = std::decay_t<decltype(c)>;
      if constexpr (std::is_same_v<T, ColumnConstraint::PrimaryKey>) {
        WRITE_OR_STOP(tok(K::PRIMARY) && tok(K::KEY));
        // For a column key the direction comes first, then the conflict clause and AUTOINCREMENT
        // last. The table-level form below has a different order.
        if (c.order) WRITE_OR_STOP(direction(*c.order));
        WRITE_OR_STOP(conflict_clause(c.conflict_clause));
        return !c.auto_increment || tok(K::AUTOINCREMENT);
      } else if constexpr (std::is_same_v<T, ColumnConstraint::NotNull>) {
        // The node also stands for an explicit NULL: with nullable set, the NOT is dropped and
        // NULL alone is written.
        if (!c.nullable) WRITE_OR_STOP(tok(K::NOT));
        return tok(K::NULL_) && conflict_clause(c.conflict_clause);
      } else if constexpr (std::is_same_v<T, ColumnConstraint::Unique>) {
        return tok(K::UNIQUE) && conflict_clause(c.conflict_clause);
      } else if constexpr (std::is_same_v<T, ColumnConstraint::Check>) {
        return tok(K::CHECK) && tok(K::LEFT_PAREN) && expr(c.expr) && tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, ColumnConstraint::Default>) {
        // Uses default_value so that a signed number stays one token; expr would split it into
        // two.
        return tok(K::DEFAULT) && default_value(c.expr);
      } else if constexpr (std::is_same_v<T, ColumnConstraint::Deferrable>) {
        return defer(c.clause);
      } else if constexpr (std::is_same_v<T, ColumnConstraint::Collate>) {
        return tok(K::COLLATE) && name(c.collation_name);
      } else if constexpr (std::is_same_v<T, ColumnConstraint::ForeignKey>) {
        WRITE_OR_STOP(tok(K::REFERENCES) && fk_clause(c.clause));
        // The deferral is kept beside the foreign key clause and follows directly after its
        // arguments.
        return !c.defer_clause || defer(*c.defer_clause);
      } else {
        // The remaining alternative is a generated column: its expression in parentheses, then an
        // optional word that is written as a name.
        WRITE_OR_STOP(tok(K::AS) && tok(K::LEFT_PAREN) && expr(c.expr) && tok(K::RIGHT_PAREN));
        return !c.typ || name(*c.typ);
      }
    }, nc.constraint.v);
  }
  bool column_def(const ColumnDefinition& c) {
    WRITE_OR_STOP(name(c.col_name));
    // The type is optional; without one the constraints follow directly on the column name. They
    // are separated by nothing but their order.
    if (c.col_type) WRITE_OR_STOP(type(*c.col_type));
    for (auto& cc : c.constraints) WRITE_OR_STOP(column_constraint(cc));
    return true;
  }
  bool table_constraint(const NamedTableConstraint& nc) {
    if (nc.name) WRITE_OR_STOP(tok(K::CONSTRAINT) && name(*nc.name));
    return std::visit([this](auto& c) -> bool {
      using T = std::decay_t<decltype(c)>;
      if constexpr (std::is_same_v<T, TableConstraint::PrimaryKey>) {
        WRITE_OR_STOP(tok(K::PRIMARY) && tok(K::KEY) && tok(K::LEFT_PAREN) && sorted_list(c.columns));
        // At table level AUTOINCREMENT stands inside the parentheses, after the last column, and
        // the conflict clause follows outside.
        if (c.auto_increment) WRITE_OR_STOP(tok(K::AUTOINCREMENT));
        return tok(K::RIGHT_PAREN) && conflict_clause(c.conflict_clause);
      } else if constexpr (std::is_same_v<T, TableConstraint::Unique>) {
        return tok(K::UNIQUE) && tok(K::LEFT_PAREN) && sorted_list(c.columns) && tok(K::RIGHT_PAREN) &&
               conflict_clause(c.conflict_clause);
      } else if constexpr (std::is_same_v<T, TableConstraint::Check>) {
        return tok(K::CHECK) && tok(K::LEFT_PAREN) && expr(c.expr) && tok(K::RIGHT_PAREN);
      } else {
        WRITE_OR_STOP(tok(K::FOREIGN) && tok(K::KEY) && tok(K::LEFT_PAREN) && indexed_list(c.columns) &&
                      tok(K::RIGHT_PAREN));
        WRITE_OR_STOP(tok(K::REFERENCES) && fk_clause(c.clause));
        return !c.defer_clause || defer(*c.defer_clause);
      }
    }, nc.constraint.v);
  }
  bool table_body(const TableBody& b) {
    // CREATE TABLE AS carries a query in place of columns, so no parentheses or table options are
    // written for it.
    if (auto* as = std::get_if<TableBody::AsSelect>(&b.v)) return tok(K::AS) && select(*as->select);
    auto& cc = std::get<TableBody::ColumnsAndConstraints>(b.v);
    WRITE_OR_STOP(tok(K::LEFT_PAREN));
    WRITE_OR_STOP(list(cc.columns, [this](const ColumnDefinition& c) { return column_def(c); }));
    // A list can be present and empty: "CONSTRAINT c" with nothing after it names no constraint and is
    // dropped, and a lone comma before the parenthesis would not read back.
    if (cc.constraints && !cc.constraints->empty()) {
      WRITE_OR_STOP(tok(K::COMMA));
      WRITE_OR_STOP(list(*cc.constraints, [this](const NamedTableConstraint& c) { return table_constraint(c); }));
    }
    WRITE_OR_STOP(tok(K::RIGHT_PAREN));
    if (cc.options.has(TableOptions::WITHOUT_ROWID)) WRITE_OR_STOP(tok(K::WITHOUT) && tok(K::IDENTIFIER, "ROWID"));
    // The comma is needed only between two options: WITHOUT ROWID, STRICT. With one of them there
    // is none.
    if (cc.options.has(TableOptions::WITHOUT_ROWID) && cc.options.has(TableOptions::STRICT)) {
      WRITE_OR_STOP(tok(K::COMMA));
    }
    if (cc.options.has(TableOptions::STRICT)) WRITE_OR_STOP(tok(K::IDENTIFIER, "STRICT"));
    return true;
  }
  bool set_clause(const SetClause& s) {
    // A single column is written bare, a = 1, and several in parentheses, (a, b) = (1, 2). The
    // do-while form of WRITE_OR_STOP is what lets the else attach to this if.
    if (s.col_names.size() == 1) WRITE_OR_STOP(name(s.col_names.names()[0]));
    else WRITE_OR_STOP(tok(K::LEFT_PAREN) && names(s.col_names) && tok(K::RIGHT_PAREN));
    return tok(K::EQUALS) && expr(s.expr);
  }
  bool sets(const std::vector<SetClause>& l) { return list(l, [this](const SetClause& s) { return set_clause(s); }); }
  bool upsert(const Upsert* u) {
    // Upsert clauses form a chain through next and are written one after the other in that order.
    // A null pointer, meaning no upsert, skips the loop and succeeds.
    for (; u; u = u->next.get()) {
      WRITE_OR_STOP(tok(K::ON) && tok(K::CONFLICT));
      // The conflict target is optional. Its WHERE belongs to the target and comes before DO,
      // whereas the WHERE below restricts the update.
      if (u->index) {
        WRITE_OR_STOP(tok(K::LEFT_PAREN) && sorted_list(u->index->targets) && tok(K::RIGHT_PAREN));
        if (u->index->where_clause) WRITE_OR_STOP(tok(K::WHERE) && expr(*u->index->where_clause));
      }
      // do_clause is dereferenced without a test, so each link of the chain must have one.
      if (u->do_clause->nothing) {
        WRITE_OR_STOP(tok(K::DO) && tok(K::NOTHING));
      } else {
        WRITE_OR_STOP(tok(K::DO) && tok(K::UPDATE) && tok(K::SET) && sets(u->do_clause->sets));
        if (u->do_clause->where_clause) WRITE_OR_STOP(tok(K::WHERE) && expr(*u->do_clause->where_clause));
      }
    }
    return true;
  }
  bool insert_verb(const std::optional<ResolveType>& r) {
    // Replace is written as the single verb REPLACE and not as INSERT OR REPLACE. An empty
    // optional compares unequal here and falls through to a plain INSERT.
    if (r == ResolveType::Replace) return tok(K::REPLACE);
    WRITE_OR_STOP(tok(K::INSERT));
    return !r || (tok(K::OR) && resolve(*r));
  }
  bool returning(const std::optional<std::vector<SelectColumn>>& r) {
    return !r || (tok(K::RETURNING) && columns(*r));
  }
  // Serves DELETE and UPDATE, where the hint comes straight after the table name. In a FROM item,
  // source writes the same tokens after the alias.
  bool hint(const std::optional<IndexHint>& h) {
    if (!h) return true;
    if (h->kind == IndexHint::Kind::NotIndexed) return tok(K::NOT) && tok(K::INDEXED);
    return tok(K::INDEXED) && tok(K::BY) && name(h->name);
  }
  bool trigger_command(const TriggerCommand& c) {
    return std::visit([this](auto& p) -> bool {
      using T = std::decay_t<decltype(p)>;
      // Most commands are held through a unique_ptr, so these branches test for the pointer type;
      // the query alternative in the last branch is a direct member. The table is a plain name
      // here, with no database part.
      if constexpr (std::is_same_v<T, std::unique_ptr<TriggerCommand::Update>>) {
        WRITE_OR_STOP(tok(K::UPDATE));
        if (p->or_conflict) WRITE_OR_STOP(tok(K::OR) && resolve(*p->or_conflict));
        WRITE_OR_STOP(name(p->tbl_name) && tok(K::SET) && sets(p->sets));
        if (p->from) WRITE_OR_STOP(tok(K::FROM) && from(*p->from));
        return !p->where_clause || (tok(K::WHERE) && expr(*p->where_clause));
      } else if constexpr (std::is_same_v<T, std::unique_ptr<TriggerCommand::Insert>>) {
        WRITE_OR_STOP(insert_verb(p->or_conflict) && tok(K::INTO) && name(p->tbl_name));
        if (p->col_names) WRITE_OR_STOP(tok(K::LEFT_PAREN) && names(*p->col_names) && tok(K::RIGHT_PAREN));
        // The select is dereferenced and must be set; the upsert may be null and RETURNING absent,
        // as both helpers accept that.
        return select(*p->select) && upsert(p->upsert.get()) && returning(p->returning);
      } else if constexpr (std::is_same_v<T, std::unique_ptr<TriggerCommand::Delete>>) {
        WRITE_OR_STOP(tok(K::DELETE) && tok(K::FROM) && name(p->tbl_name));
        return !p->where_clause || (tok(K::WHERE) && expr(*p->where_clause));
      } else {
        return select(*p.select);
      }
    }, c.v);
  }

  // Some statements are held by value and others through a unique_ptr, so each test names the
  // exact stored type and the branch uses a dot or an arrow to match. As in expr, WRITE_OR_STOP
  // leaves the lambda and its false becomes the result.
  bool statement(const ParsedStatement& s) {
    return std::visit([this](auto& alt) -> bool {
      using T = std::decay_t<decltype(alt)>;
      using S = ParsedStatement;
      if constexpr (std::is_same_v<T, std::unique_ptr<S::AlterTable>>) {
        WRITE_OR_STOP(tok(K::ALTER) && tok(K::TABLE) && qname(alt->name));
        // A second visit handles the action. Each of its branches returns the whole rest of the
        // statement, which follows the table name already written.
        return std::visit([this](auto& a) -> bool {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, AlterTableAction::RenameTo>)
            return tok(K::RENAME) && tok(K::TO) && name(a.name);
          else if constexpr (std::is_same_v<A, AlterTableAction::AddColumn>)
            return tok(K::ADD) && tok(K::COLUMN) && column_def(a.column);
          else if constexpr (std::is_same_v<A, AlterTableAction::RenameColumn>)
            return tok(K::RENAME) && name(a.old_name) && tok(K::TO) && name(a.new_name);
          else return tok(K::DROP) && tok(K::COLUMN) && name(a.name);
        }, alt->action.v);
      } else if constexpr (std::is_same_v<T, S::Analyze>) {
        return tok(K::ANALYZE) && (!alt.name || qname(*alt.name));
      } else if constexpr (std::is_same_v<T, S::Attach>) {
        WRITE_OR_STOP(tok(K::ATTACH));
        // The DATABASE word is optional in the syntax, and the flag records whether to write it,
        // so the output keeps the form the tree holds.
        if (alt.database_word) WRITE_OR_STOP(tok(K::DATABASE));
        WRITE_OR_STOP(expr(alt.expr) && tok(K::AS) && expr(alt.db_name));
        return !alt.key || (tok(K::KEY) && expr(*alt.key));
      } else if constexpr (std::is_same_v<T, S::Begin>) {
        WRITE_OR_STOP(tok(K::BEGIN));
        if (alt.kind) {
          // Indexed by the value of the transaction kind, so the entries have to follow the order
          // of that enum.
          static const K kinds[] = {K::DEFERRED, K::IMMEDIATE, K::EXCLUSIVE};
          WRITE_OR_STOP(tok(kinds[static_cast<int>(*alt.kind)]));
        }
        // TRANSACTION is written only to introduce a name; without a name the statement ends after
        // BEGIN and its kind.
        return !alt.name || (tok(K::TRANSACTION) && name(*alt.name));
      } else if constexpr (std::is_same_v<T, S::Commit>) {
        return tok(K::COMMIT) && (!alt.name || (tok(K::TRANSACTION) && name(*alt.name)));
      } else if constexpr (std::is_same_v<T, S::CreateIndex>) {
        WRITE_OR_STOP(tok(K::CREATE));
        if (alt.unique) WRITE_OR_STOP(tok(K::UNIQUE));
        WRITE_OR_STOP(tok(K::INDEX));
        if (alt.if_not_exists) WRITE_OR_STOP(tok(K::IF) && tok(K::NOT) && tok(K::EXISTS));
        WRITE_OR_STOP(qname(alt.idx_name) && tok(K::ON) && name(alt.tbl_name) && tok(K::LEFT_PAREN) &&
                      sorted_list(alt.columns) && tok(K::RIGHT_PAREN));
        return !alt.where_clause || (tok(K::WHERE) && expr(*alt.where_clause));
      } else if constexpr (std::is_same_v<T, S::CreateTable>) {
        WRITE_OR_STOP(tok(K::CREATE));
        if (alt.temporary) WRITE_OR_STOP(tok(K::TEMP));
        WRITE_OR_STOP(tok(K::TABLE));
        if (alt.if_not_exists) WRITE_OR_STOP(tok(K::IF) && tok(K::NOT) && tok(K::EXISTS));
        return qname(alt.tbl_name) && table_body(*alt.body);
      } else if constexpr (std::is_same_v<T, std::unique_ptr<S::CreateTrigger>>) {
        WRITE_OR_STOP(tok(K::CREATE));
        if (alt->temporary) WRITE_OR_STOP(tok(K::TEMP));
        WRITE_OR_STOP(tok(K::TRIGGER));
        if (alt->if_not_exists) WRITE_OR_STOP(tok(K::IF) && tok(K::NOT) && tok(K::EXISTS));
        WRITE_OR_STOP(qname(alt->trigger_name));
        // The time is optional. When it is missing, the event follows the trigger name directly.
        if (alt->time) {
          if (*alt->time == TriggerTime::Before) WRITE_OR_STOP(tok(K::BEFORE));
          else if (*alt->time == TriggerTime::After) WRITE_OR_STOP(tok(K::AFTER));
          else WRITE_OR_STOP(tok(K::INSTEAD) && tok(K::OF));
        }
        switch (alt->event.kind) {
          case TriggerEvent::Kind::Delete: WRITE_OR_STOP(tok(K::DELETE)); break;
          case TriggerEvent::Kind::Insert: WRITE_OR_STOP(tok(K::INSERT)); break;
          case TriggerEvent::Kind::Update: WRITE_OR_STOP(tok(K::UPDATE)); break;
          case TriggerEvent::Kind::UpdateOf:
            // UPDATE OF needs its column list, which is dereferenced here; the other events don't
            // read it.
            WRITE_OR_STOP(tok(K::UPDATE) && tok(K::OF) && names(*alt->event.columns));
            break;
        }
        WRITE_OR_STOP(tok(K::ON) && qname(alt->tbl_name));
        if (alt->for_each_row) WRITE_OR_STOP(tok(K::FOR) && tok(K::EACH) && tok(K::ROW));
        if (alt->when_clause) WRITE_OR_STOP(tok(K::WHEN) && expr(*alt->when_clause));
        WRITE_OR_STOP(tok(K::BEGIN, "\n"));
        // Each command gets its own semicolon, the last one included, because END must be preceded
        // by one.
        for (auto& c : alt->commands) WRITE_OR_STOP(trigger_command(c) && tok(K::SEMICOLON, "\n"));
        return tok(K::END);
      } else if constexpr (std::is_same_v<T, S::CreateView>) {
        WRITE_OR_STOP(tok(K::CREATE));
        if (alt.temporary) WRITE_OR_STOP(tok(K::TEMP));
        WRITE_OR_STOP(tok(K::VIEW));
        if (alt.if_not_exists) WRITE_OR_STOP(tok(K::IF) && tok(K::NOT) && tok(K::EXISTS));
        WRITE_OR_STOP(qname(alt.view_name));
        if (alt.columns) WRITE_OR_STOP(tok(K::LEFT_PAREN) && indexed_list(*alt.columns) && tok(K::RIGHT_PAREN));
        return tok(K::AS) && select(*alt.select);
      } else if constexpr (std::is_same_v<T, std::unique_ptr<S::CreateVirtualTable>>) {
        WRITE_OR_STOP(tok(K::CREATE) && tok(K::VIRTUAL) && tok(K::TABLE));
        if (alt->if_not_exists) WRITE_OR_STOP(tok(K::IF) && tok(K::NOT) && tok(K::EXISTS));
        // The parentheses after the module name are written even when there are no arguments.
        WRITE_OR_STOP(qname(alt->tbl_name) && tok(K::USING) && name(alt->module_name) && tok(K::LEFT_PAREN));
        // Module arguments are stored as plain strings and passed on unchanged, not walked as
        // expressions.
        if (alt->args) WRITE_OR_STOP(list(*alt->args, [this](const std::string& a) { return tok(K::ANY_TOKEN, a); }));
        return tok(K::RIGHT_PAREN);
      } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Delete>>) {
        if (alt->with) WRITE_OR_STOP(with(*alt->with));
        WRITE_OR_STOP(tok(K::DELETE) && tok(K::FROM) && qname(alt->tbl_name) && hint(alt->indexed));
        if (alt->where_clause) WRITE_OR_STOP(tok(K::WHERE) && expr(*alt->where_clause));
        // RETURNING comes before ORDER BY and LIMIT in DELETE, and likewise in UPDATE below.
        WRITE_OR_STOP(returning(alt->returning));
        if (alt->order_by) WRITE_OR_STOP(tok(K::ORDER) && tok(K::BY) && sorted_list(*alt->order_by));
        return !alt->limit || limit(*alt->limit);
      } else if constexpr (std::is_same_v<T, S::Detach>) {
        return tok(K::DETACH) && expr(alt.expr);
      } else if constexpr (std::is_same_v<T, S::DropIndex> || std::is_same_v<T, S::DropTable> ||
                           std::is_same_v<T, S::DropTrigger> || std::is_same_v<T, S::DropView>) {
        // The four DROP forms differ only in this keyword and in the name of the member that holds
        // the target. The member must be chosen with if constexpr further down, since each type
        // has just one of them.
        K what = std::is_same_v<T, S::DropIndex> ? K::INDEX : std::is_same_v<T, S::DropTable> ? K::TABLE
                 : std::is_same_v<T, S::DropTrigger> ? K::TRIGGER : K::VIEW;
        WRITE_OR_STOP(tok(K::DROP) && tok(what));
        if (alt.if_exists) WRITE_OR_STOP(tok(K::IF) && tok(K::EXISTS));
        if constexpr (std::is_same_v<T, S::DropIndex>) return qname(alt.idx_name);
        else if constexpr (std::is_same_v<T, S::DropTable>) return qname(alt.tbl_name);
        else if constexpr (std::is_same_v<T, S::DropTrigger>) return qname(alt.trigger_name);
        else return qname(alt.view_name);
      } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Insert>>) {
        if (alt->with) WRITE_OR_STOP(with(*alt->with));
        WRITE_OR_STOP(insert_verb(alt->or_conflict) && tok(K::INTO) && qname(alt->tbl_name));
        if (alt->columns) WRITE_OR_STOP(tok(K::LEFT_PAREN) && names(*alt->columns) && tok(K::RIGHT_PAREN));
        // DEFAULT VALUES replaces both the query and the upsert, so neither is touched in that
        // case. VALUES rows are part of the query and are written by core.
        if (alt->body.default_values) WRITE_OR_STOP(tok(K::DEFAULT) && tok(K::VALUES));
        else WRITE_OR_STOP(select(*alt->body.select) && upsert(alt->body.upsert.get()));
        return returning(alt->returning);
      } else if constexpr (std::is_same_v<T, S::Pragma>) {
        WRITE_OR_STOP(tok(K::PRAGMA) && qname(alt.name));
        if (!alt.body) return true;
        if (alt.body->call) return tok(K::LEFT_PAREN) && expr(alt.body->value) && tok(K::RIGHT_PAREN);
        return tok(K::EQUALS) && expr(alt.body->value);
      } else if constexpr (std::is_same_v<T, S::Reindex>) {
        return tok(K::REINDEX) && (!alt.name || qname(*alt.name));
      } else if constexpr (std::is_same_v<T, S::Release>) {
        return tok(K::RELEASE) && name(alt.name);
      } else if constexpr (std::is_same_v<T, S::Rollback>) {
        WRITE_OR_STOP(tok(K::ROLLBACK));
        // The transaction name and the savepoint name are independent; TO introduces the
        // savepoint, so ROLLBACK TO s needs no TRANSACTION.
        if (alt.tx_name) WRITE_OR_STOP(tok(K::TRANSACTION) && name(*alt.tx_name));
        return !alt.savepoint_name || (tok(K::TO) && name(*alt.savepoint_name));
      } else if constexpr (std::is_same_v<T, S::Savepoint>) {
        return tok(K::SAVEPOINT) && name(alt.name);
      } else if constexpr (std::is_same_v<T, S::Select>) {
        return select(*alt.select);
      } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Update>>) {
        if (alt->with) WRITE_OR_STOP(with(*alt->with));
        WRITE_OR_STOP(tok(K::UPDATE));
        if (alt->or_conflict) WRITE_OR_STOP(tok(K::OR) && resolve(*alt->or_conflict));
        WRITE_OR_STOP(qname(alt->tbl_name) && hint(alt->indexed) && tok(K::SET) && sets(alt->sets));
        if (alt->from) WRITE_OR_STOP(tok(K::FROM) && from(*alt->from));
        if (alt->where_clause) WRITE_OR_STOP(tok(K::WHERE) && expr(*alt->where_clause));
        WRITE_OR_STOP(returning(alt->returning));
        if (alt->order_by) WRITE_OR_STOP(tok(K::ORDER) && tok(K::BY) && sorted_list(*alt->order_by));
        return !alt->limit || limit(*alt->limit);
      } else {
        // Guards the last branch: a new kind of statement without a branch of its own stops the
        // build here.
        static_assert(std::is_same_v<T, S::Vacuum>);
        WRITE_OR_STOP(tok(K::VACUUM));
        if (alt.name) WRITE_OR_STOP(name(*alt.name));
        return !alt.into || (tok(K::INTO) && expr(*alt.into));
      }
    }, s.v);
  }
};

#undef WRITE_OR_STOP

// Runs f on a Writer whose tokens are collected in a local string. That string is declared first
// because the token writer keeps a pointer to it. The bool of the writing method is dropped, as a
// failed output concerns the stream sink.
template <class F>
std::string to_string(F&& f) {
  std::string out;
  StringTokenWriter tw(StringOutput{&out});
  Writer<StringOutput> w{tw};
  f(w);
  return out;
}

}  // namespace

std::string write_statement(const ParsedStatement& stmt) {
  return to_string([&](auto& w) { w.statement(stmt); });
}
std::string ParsedStatement::write_tokens() const { return write_statement(*this); }
std::string write_table_body(const TableBody& body) {
  return to_string([&](auto& w) { w.table_body(body); });
}
std::string write_select(const Select& select) {
  return to_string([&](auto& w) { w.select(select); });
}
std::string write_trigger_command(const TriggerCommand& command) {
  return to_string([&](auto& w) { w.trigger_command(command); });
}
// The text is returned in full; to print straight to a stream and learn whether that worked, use
// the overload below.
std::string write_expr(const Expr& e) {
  return to_string([&](auto& w) { w.expr(e); });
}
std::string Expr::display() const { return write_expr(*this); }
// Differs from write_expr in signed numbers: minus 5 is one token here and two there.
std::string write_default_value(const Expr& e) {
  return to_string([&](auto& w) { w.default_value(e); });
}

// The stream stays the caller's and must live through the call. False means the output failed
// partway, and nothing here takes back the tokens already written.
bool write_expr(const Expr& e, std::ostream& out) {
  FormatterTokenWriter tw(StreamOutput{&out});
  Writer<StreamOutput> w{tw};
  return w.expr(e);
}
bool write_qualified_name(const QualifiedName& n, std::ostream& out) {
  FormatterTokenWriter tw(StreamOutput{&out});
  Writer<StreamOutput> w{tw};
  return w.qname(n);
}

const char* pragma_name_text(PragmaName p) {
  static const char* const texts[] = {
      "application_id", "auto_vacuum",     "cache_size",   "database_list",      "foreign_key_list", "index_info",
      "index_list",     "integrity_check", "journal_mode", "legacy_file_format", "page_count",       "page_size",
      "schema_version", "synchronous",     "table_info",   "user_version",       "wal_checkpoint"};
  return texts[static_cast<int>(p)];
}

}  // namespace quorl::parser
