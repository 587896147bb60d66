/*
 * Turns bound expression, SELECT and WITH trees into SQL-like text for display. The three
 * render_sql overloads at the end each wrap the caller's context in a short-lived Renderer and
 * enter it at expr, select or with. From there the methods call each other down the tree: expr
 * goes to select for a subquery, select to core, and core back to expr, so the recursion is as
 * deep as the query is nested. Each method returns a string of its own that its caller joins to
 * the rest; the only thing they share is the context, which they just read.
 */
#include "sql/parser/ast/render.hpp"

namespace quorl::parser {
namespace {

struct Renderer {
  // Borrowed from the caller, so it has to outlive the Renderer. Within expr, just the Column and
  // RowId branches consult it; the other nodes carry their own text.
  const RenderContext& ctx;

  // The separator goes in front of each item but the first, so an empty list gives empty text and
  // a single item carries no separator.
  template <class T, class F>
  std::string join(const std::vector<T>& items, const char* sep, F&& each) const {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += sep;
      out += each(items[i]);
    }
    return out;
  }
  std::string exprs(const ExprList& l, const char* sep) const {
    return join(l, sep, [this](const Expr& e) { return expr(e); });
  }
  // Parts that are present, joined by one space.
  static std::string spaced(std::initializer_list<std::string> parts) {
    std::string out;
    for (auto& p : parts) {
      // An absent clause is passed in as empty text. Skipping it avoids doubled spaces: the parts
      // "SELECT", "" and "a" give "SELECT a".
      if (p.empty()) continue;
      if (!out.empty()) out += ' ';
      out += p;
    }
    return out;
  }

  // Gives for example "main.t AS x"; without a database name and an alias, just "t".
  std::string qname(const QualifiedName& q) const {
    std::string out;
    if (q.db_name) out = q.db_name->text + ".";
    out += q.name.text;
    if (q.alias) out += " AS " + q.alias->text;
    return out;
  }
  // Keeps the form the alias was given in: "AS x" for the kind As, a bare "x" otherwise. The
  // caller supplies the space in front.
  std::string alias(const Alias& a) const { return a.kind == Alias::Kind::As ? "AS " + a.name.text : a.name.text; }

  std::string sorted(const SortedColumn& c) const {
    std::string out = expr(c.expr);
    // The space is made a std::string because the text function returns a C string, and two C
    // strings can't be added.
    if (c.order) out += std::string(" ") + sort_direction_text(*c.order);
    if (c.nulls) out += std::string(" ") + nulls_placement_text(*c.nulls);
    return out;
  }
  std::string sorted_list(const std::vector<SortedColumn>& l) const {
    return join(l, ", ", [this](const SortedColumn& c) { return sorted(c); });
  }

  // Following and Preceding dereference the bound's expression, so it must be set for those two
  // kinds; the other three don't look at it.
  std::string bound(const FrameBound& b) const {
    switch (b.kind) {
      case FrameBound::Kind::CurrentRow: return "CURRENT ROW";
      case FrameBound::Kind::Following: return expr(*b.expr) + " FOLLOWING";
      case FrameBound::Kind::Preceding: return expr(*b.expr) + " PRECEDING";
      case FrameBound::Kind::UnboundedFollowing: return "UNBOUNDED FOLLOWING";
      case FrameBound::Kind::UnboundedPreceding: return "UNBOUNDED PRECEDING";
    }
    return {};
  }
  std::string window(const Window& w) const {
    std::string frame;
    if (w.frame_clause) {
      auto& f = *w.frame_clause;
      // With an end bound the frame reads "ROWS BETWEEN 1 PRECEDING AND CURRENT ROW", without one
      // "ROWS 1 PRECEDING". The exclusion text already contains the word EXCLUDE.
      frame = spaced({frame_units_text(f.mode),
                      f.end ? "BETWEEN " + bound(f.start) + " AND " + bound(*f.end) : bound(f.start),
                      f.exclude ? frame_exclude_text(*f.exclude) : ""});
    }
    // With all four parts missing, spaced returns empty text and the window becomes "()".
    return "(" +
           spaced({w.base ? w.base->text : "", w.partition_by ? "PARTITION BY " + exprs(*w.partition_by, ",") : "",
                   w.order_by ? "ORDER BY " + sorted_list(*w.order_by) : "", frame}) +
           ")";
  }
  // Each clause brings its own leading space, because expr appends the result straight after the
  // call's closing parenthesis. A null tail therefore adds nothing, not even a space.
  std::string tail(const std::unique_ptr<FunctionTail>& t) const {
    if (!t) return {};
    std::string out;
    if (t->filter_clause) out += " FILTER (WHERE " + expr(*t->filter_clause) + ")";
    if (t->over_clause) {
      out += " OVER ";
      out += t->over_clause->is_name() ? std::get<Name>(t->over_clause->v).text
                                       : window(std::get<Window>(t->over_clause->v));
    }
    return out;
  }
  std::string type(const Type& t) const {
    std::string out = t.name;
    if (t.size) {
      // The second size is nested in the first: one size gives "NAME (10)", two give "NAME (10,
      // 2)".
      out += " (" + expr(*t.size->first);
      if (t.size->second) out += ", " + expr(*t.size->second);
      out += ")";
    }
    return out;
  }
  static std::string variable(const std::string& text) {
    // Text without a marker of its own gets a question mark: "" gives "?", "1" gives "?1", while
    // ":a" stays ":a".
    if (text.empty()) return "?";
    char c = text[0];
    if (c == '#' || c == '$' || c == ':' || c == '@') return text;
    return "?" + text;
  }

  // Picks the branch at compile time from the node's type; the last else takes what the earlier
  // tests leave and reads n.text. No branch adds parentheses for precedence, so grouping shows
  // only where the tree holds a Parenthesized node.
  std::string expr(const Expr& e) const {
    return std::visit([this](auto& n) -> std::string {
      using T = std::decay_t<decltype(n)>;
      if constexpr (std::is_same_v<T, Expr::Between>)
        return expr(*n.lhs) + " " + (n.negated ? "NOT " : "") + "BETWEEN " + expr(*n.start) + " AND " + expr(*n.end);
      else if constexpr (std::is_same_v<T, Expr::Binary>)
        return expr(*n.lhs) + " " + operator_text(n.op) + " " + expr(*n.rhs);
      else if constexpr (std::is_same_v<T, Expr::Case>) {
        std::string out = "CASE ";
        if (n.base) out += expr(*n.base) + " ";
        // The pairs end without a space, so ELSE and END bring their own: "CASE x WHEN 1 THEN a
        // ELSE b END".
        out += join(n.when_then_pairs, " ", [this](const std::pair<Expr, Expr>& p) {
          return "WHEN " + expr(p.first) + " THEN " + expr(p.second);
        });
        if (n.else_expr) out += " ELSE " + expr(*n.else_expr);
        return out + " END";
      } else if constexpr (std::is_same_v<T, Expr::Cast>)
        return "CAST(" + expr(*n.expr) + (n.type_name ? " AS " + type(*n.type_name) : "") + ")";
      else if constexpr (std::is_same_v<T, Expr::Collate>) return expr(*n.expr) + " COLLATE " + n.collation;
      else if constexpr (std::is_same_v<T, Expr::DoublyQualified>)
        return n.schema.text + "." + n.table.text + "." + n.column.text;
      else if constexpr (std::is_same_v<T, Expr::Exists>) return "EXISTS (" + select(*n.select) + ")";
      else if constexpr (std::is_same_v<T, Expr::FunctionCall>) {
        std::string out = n.name.text + "(";
        if (n.distinctness) out += std::string(distinctness_text(*n.distinctness)) + " ";
        // Absent arguments still leave the parentheses, as in "f()". An ORDER BY of the call
        // belongs inside them, after the arguments, whereas FILTER and OVER follow outside through
        // tail.
        if (n.args) out += exprs(*n.args, ", ");
        if (n.order_by) out += " ORDER BY " + sorted_list(*n.order_by);
        return out + ")" + tail(n.filter_over);
      } else if constexpr (std::is_same_v<T, Expr::FunctionCallStar>) return n.name.text + "(*)" + tail(n.filter_over);
      else if constexpr (std::is_same_v<T, Expr::Id>) return n.id.text;
      else if constexpr (std::is_same_v<T, Expr::Column>)
        return ctx.table_identifier(n.table) + "." + ctx.column_name(n.table, n.column);
      else if constexpr (std::is_same_v<T, Expr::RowId>) return ctx.table_identifier(n.table) + ".rowid";
      else if constexpr (std::is_same_v<T, Expr::InList>)
        return expr(*n.lhs) + " " + (n.negated ? "NOT " : "") + "IN (" + (n.rhs ? exprs(*n.rhs, ", ") : "") + ")";
      else if constexpr (std::is_same_v<T, Expr::InSelect>)
        return expr(*n.lhs) + " " + (n.negated ? "NOT " : "") + "IN (" + select(*n.rhs) + ")";
      else if constexpr (std::is_same_v<T, Expr::InTable>)
        return expr(*n.lhs) + " " + (n.negated ? "NOT " : "") + "IN " + qname(n.rhs) +
               (n.args ? "(" + exprs(*n.args, ", ") + ")" : "");
      else if constexpr (std::is_same_v<T, Expr::IsNull>) return expr(*n.expr) + " ISNULL";
      else if constexpr (std::is_same_v<T, Expr::Like>)
        return expr(*n.lhs) + " " + (n.negated ? "NOT " : "") + pattern_operator_text(n.op) + " " + expr(*n.rhs) +
               (n.escape ? " ESCAPE " + expr(*n.escape) : "");
      else if constexpr (std::is_same_v<T, Expr::Literal>) return n.literal.display();
      else if constexpr (std::is_same_v<T, Expr::Name>) return n.name.text;
      else if constexpr (std::is_same_v<T, Expr::NotNull>) return expr(*n.expr) + " NOT NULL";
      else if constexpr (std::is_same_v<T, Expr::Parenthesized>) return "(" + exprs(n.exprs, ", ") + ")";
      else if constexpr (std::is_same_v<T, Expr::Qualified>) return n.table.text + "." + n.column.text;
      else if constexpr (std::is_same_v<T, Expr::Raise>)
        return std::string("RAISE(") + resolve_type_text(n.resolve) + (n.message ? ", " + expr(*n.message) : "") + ")";
      else if constexpr (std::is_same_v<T, Expr::Register>) return {};
      else if constexpr (std::is_same_v<T, Expr::Subquery>) return "(" + select(*n.select) + ")";
      else if constexpr (std::is_same_v<T, Expr::Unary>)
        return std::string(unary_operator_text(n.op)) + " " + expr(*n.expr);
      else return variable(n.text);
    }, e.v);
  }

  std::string source(const TableSource& s) const {
    return std::visit([this](auto& t) -> std::string {
      using T = std::decay_t<decltype(t)>;
      // Prepared once with its leading space, since all four alternatives have an alias; each
      // branch then decides where it goes. For a plain table it comes before the index hint.
      std::string a;
      if (t.alias) a = " " + alias(*t.alias);
      if constexpr (std::is_same_v<T, TableSource::Table>)
        return qname(t.name) + a + (t.hint ? " " + t.hint->display() : "");
      else if constexpr (std::is_same_v<T, TableSource::TableCall>)
        return qname(t.name) + (t.args ? "(" + exprs(*t.args, ", ") + ")" : "") + a;
      else if constexpr (std::is_same_v<T, TableSource::SubSelect>) return "(" + select(*t.select) + ")" + a;
      else {
        // Assembled here instead of through from, which would put the word FROM inside the
        // parentheses.
        std::string out = "(";
        if (t.from->select) out += source(*t.from->select);
        if (t.from->joins)
          for (auto& j : *t.from->joins) out += " " + joined(j);
        return out + ")" + a;
      }
    }, s.v);
  }
  std::string joined(const JoinedSelectTable& j) const {
    // A comma join displays as ",", so a second table b reads ", b" and the whole clause "FROM a ,
    // b".
    std::string out = j.op.display() + " " + source(j.table);
    if (j.constraint) {
      if (j.constraint->is_on()) out += " ON " + expr(std::get<Expr>(j.constraint->v));
      else
        out += " USING (" +
               join(std::get<DistinctNames>(j.constraint->v).names(), ",", [](const Name& n) { return n.text; }) + ")";
    }
    return out;
  }
  std::string from(const FromClause& f) const {
    std::string out = "FROM";
    if (f.select) out += " " + source(*f.select);
    // The test for an empty list matters because the space is added before the joined text;
    // without it the clause would end in a space.
    if (f.joins && !f.joins->empty())
      out += " " + join(*f.joins, " ", [this](const JoinedSelectTable& j) { return joined(j); });
    return out;
  }
  std::string column(const SelectColumn& c) const {
    if (auto* ec = std::get_if<SelectColumn::ExprColumn>(&c.v))
      return expr(ec->expr) + (ec->alias ? " " + alias(*ec->alias) : "");
    if (std::holds_alternative<SelectColumn::Star>(c.v)) return "*";
    return std::get<SelectColumn::TableStar>(c.v).table.text + ".*";
  }
  std::string core(const SelectCore& c) const {
    // VALUES rows are each put in parentheses, as in "VALUES (1, 2), (3, 4)". Otherwise the
    // variant holds an owned SelectInner, which is dereferenced below and must not be null.
    if (auto* rows = std::get_if<std::vector<ExprList>>(&c.v))
      return "VALUES " + join(*rows, ", ", [this](const ExprList& r) { return "(" + exprs(r, ", ") + ")"; });
    auto& in = *std::get<std::unique_ptr<SelectInner>>(c.v);
    // HAVING is stored inside the GROUP BY node, so both are built as one part, which stays empty
    // when there is no grouping.
    std::string group;
    if (in.group_by) {
      group = "GROUP BY " + exprs(in.group_by->exprs, ",");
      if (in.group_by->having) group += " HAVING " + expr(*in.group_by->having);
    }
    // The order of the parts is the order of the clauses in the text. WHERE and WINDOW are parts
    // of their own, and spaced puts the space between them and what follows.
    return spaced({"SELECT", in.distinctness ? distinctness_text(*in.distinctness) : "",
                   join(in.columns, ", ", [this](const SelectColumn& col) { return column(col); }),
                   in.from ? from(*in.from) : "", in.where_clause ? "WHERE" : "",
                   in.where_clause ? expr(*in.where_clause) : "", group, in.window_clause ? "WINDOW" : "",
                   in.window_clause ? join(*in.window_clause, ",", [this](const WindowDef& d) {
                     return d.name.text + " AS " + window(d.window);
                   }) : ""});
  }
  std::string with(const With& w) const {
    return std::string("WITH ") + (w.recursive ? "RECURSIVE " : "") +
           join(w.ctes, ", ", [this](const CommonTableExpr& c) {
             // An unspecified choice is empty text and must not gain a space: it gives "AS (...)",
             // the others for example "AS NOT MATERIALIZED (...)".
             std::string m = materialization_text(c.materialized);
             if (!m.empty()) m += " ";
             return spaced({c.tbl_name.text,
                            c.columns
                                ? "(" + join(*c.columns, ", ", [](const IndexedColumn& i) { return i.display(); }) + ")"
                                : "",
                            "AS " + m + "(" + select(*c.select) + ")"});
           });
  }
  std::string select(const Select& s) const {
    // The compound members are appended to the body first, because ORDER BY and LIMIT apply to the
    // whole compound and so come after its last member.
    std::string body = core(s.body.select);
    if (s.body.compounds)
      for (auto& c : *s.body.compounds) body += std::string(" ") + compound_operator_text(c.op) + " " + core(c.select);
    std::string lim;
    if (s.limit) lim = "LIMIT " + expr(s.limit->expr) + (s.limit->offset ? " OFFSET " + expr(*s.limit->offset) : "");
    return spaced({s.with ? with(*s.with) : "", body, s.order_by ? "ORDER BY " + sorted_list(*s.order_by) : "", lim});
  }
};

}  // namespace

// The Renderer is a temporary that lives until the call returns; the result is an independent
// string, so neither the tree nor the context is needed afterwards.
std::string render_sql(const Expr& e, const RenderContext& ctx) { return Renderer{ctx}.expr(e); }
std::string render_sql(const Select& s, const RenderContext& ctx) { return Renderer{ctx}.select(s); }
std::string render_sql(const With& w, const RenderContext& ctx) { return Renderer{ctx}.with(w); }

}  // namespace quorl::parser
