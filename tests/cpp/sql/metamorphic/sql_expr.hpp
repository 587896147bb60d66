// SqlExpr: a generated SQL expression kept as a tree of text pieces around child expressions, so that a
// failing case can be shrunk by putting a child (or a plain literal) in place of a node and rendering again.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::metamorphic {

struct SqlExpr {
  // pieces.size() == children.size() + 1; the text is pieces[0] child[0] pieces[1] ... pieces[n].
  std::vector<std::string> pieces{""};
  std::vector<SqlExpr> children;

  static SqlExpr leaf(std::string text) { return SqlExpr{{std::move(text)}, {}}; }
  // A node from text with the children in the places of "$" (every "$" takes the next child).
  static SqlExpr node(std::string_view pattern, std::vector<SqlExpr> children);

  std::string sql() const;
  bool empty() const { return children.empty() && pieces.size() == 1 && pieces[0].empty(); }
  // Number of nodes (the size the shrinker makes smaller).
  std::size_t size() const;
};

// Every expression one step simpler than `e`: each node replaced by one of its children or by NULL, 0
// or 1 (largest nodes first, so that the shrinker cuts big pieces early).
std::vector<SqlExpr> simpler_forms(const SqlExpr& e);

}  // namespace quorl::metamorphic
