/*
 * Builds expression trees from "$" patterns, renders them by weaving text pieces between children,
 * and lists the one-step reductions of a tree.
 */
#include "sql_expr.hpp"

#include <functional>

#include "common/invariant.hpp"

namespace quorl::metamorphic {

SqlExpr SqlExpr::node(std::string_view pattern, std::vector<SqlExpr> children) {
  SqlExpr e;
  e.pieces.clear();
  std::string piece;
  for (char ch : pattern) {
    if (ch == '$') {
      e.pieces.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(ch);
    }
  }
  // The text after the last "$" is pushed even when empty, so "($ AND $)" gives "(", " AND " and
  // ")" around two children.
  e.pieces.push_back(std::move(piece));
  MERIDRA_INVARIANT(e.pieces.size() == children.size() + 1, "one child for every placeholder");
  e.children = std::move(children);
  return e;
}

std::string SqlExpr::sql() const {
  std::string out = pieces[0];
  for (std::size_t i = 0; i < children.size(); ++i) out += children[i].sql() + pieces[i + 1];
  return out;
}

std::size_t SqlExpr::size() const {
  std::size_t n = 1;
  for (const SqlExpr& c : children) n += c.size();
  return n;
}

namespace {

void collect(const SqlExpr& e, std::vector<SqlExpr>& out, const std::function<SqlExpr(SqlExpr)>& wrap) {
  for (const SqlExpr& c : e.children) out.push_back(wrap(c));
  // A leaf that is already one of these literals adds nothing, so repeated shrinking cannot swap
  // literals forever.
  if (e.children.empty() && (e.pieces[0] == "NULL" || e.pieces[0] == "0" || e.pieces[0] == "1")) return;
  for (const char* lit : {"NULL", "0", "1"}) out.push_back(wrap(SqlExpr::leaf(lit)));
  for (std::size_t i = 0; i < e.children.size(); ++i) {
    // Each level puts the replacement into a copy of its own node and passes that to its parent's
    // wrap, so out receives whole expressions, not fragments.
    collect(e.children[i], out, [&](SqlExpr replacement) {
      SqlExpr copy = e;
      copy.children[i] = std::move(replacement);
      return wrap(std::move(copy));
    });
  }
}

}  // namespace

std::vector<SqlExpr> simpler_forms(const SqlExpr& e) {
  std::vector<SqlExpr> out;
  collect(e, out, [](SqlExpr x) { return x; });
  return out;
}

}  // namespace quorl::metamorphic
