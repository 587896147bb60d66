/*
 * Supplies the fixed keyword texts of the SELECT tree and the logic of join operators. Join words
 * are turned into flag bits one by one by JoinType::from_keyword, combined and checked by
 * JoinOperator::from_words, and turned back into words by the display methods. Refusals are
 * returned as a ParseFailure in the variant, with the words quoted in a debug notation.
 */
#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

// The enumerator's value is the index, so the table has to keep the declaration order: UnionAll is
// 1 and gives "UNION ALL". The other tables below work the same way.
const char* compound_operator_text(CompoundOperator op) {
  static const char* const texts[] = {"UNION", "UNION ALL", "EXCEPT", "INTERSECT"};
  return texts[static_cast<int>(op)];
}
const char* sort_direction_text(SortDirection d) { return d == SortDirection::Asc ? "ASC" : "DESC"; }
const char* nulls_placement_text(NullsPlacement n) { return n == NullsPlacement::First ? "NULLS FIRST" : "NULLS LAST"; }
// Unspecified maps to empty text, which lets the renderer tell that there is no word to print.
const char* materialization_text(Materialization m) {
  static const char* const texts[] = {"", "MATERIALIZED", "NOT MATERIALIZED"};
  return texts[static_cast<int>(m)];
}
const char* frame_units_text(FrameUnits u) {
  static const char* const texts[] = {"GROUPS", "RANGE", "ROWS"};
  return texts[static_cast<int>(u)];
}
const char* frame_exclude_text(FrameExclude e) {
  static const char* const texts[] = {"EXCLUDE NO OTHERS", "EXCLUDE CURRENT ROW", "EXCLUDE GROUP", "EXCLUDE TIES"};
  return texts[static_cast<int>(e)];
}

std::string IndexHint::display() const {
  return kind == Kind::NotIndexed ? std::string("NOT INDEXED") : "INDEXED BY " + name.display();
}

namespace {

// Debug notation of a text: between double quotes, a double quote or backslash escaped.
std::string quoted_debug(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string name_debug(const Name* n) { return n ? "Some(Name(" + quoted_debug(n->text) + "))" : "None"; }
}  // namespace

// Compares without regard to ASCII case. One word may set several flags: "left" gives LEFT and
// OUTER, 0x08 | 0x20 = 0x28, and "cross" also counts as INNER.
std::variant<JoinType, ParseFailure> JoinType::from_keyword(std::string_view word) {
  static const struct { const char* word; uint8_t bits; } table[] = {
      {"natural", NATURAL}, {"cross", INNER | CROSS}, {"inner", INNER}, {"outer", OUTER},
      {"right", RIGHT | OUTER}, {"left", LEFT | OUTER}, {"full", LEFT | RIGHT | OUTER},
  };
  for (auto& e : table)
    if (equals_ignore_ascii_case(word, e.word)) return JoinType{e.bits};
  return ParseFailure::custom("unsupported JOIN type: Ok(" + quoted_debug(word) + ")");
}

std::string JoinType::display() const {
  std::string out;
  auto word = [&out](const char* w) {
    if (!out.empty()) out += ' ';
    out += w;
  };
  if (has(NATURAL)) word("NATURAL");
  // LEFT and RIGHT together are what "full" sets, so the pair is tested before either alone. OUTER
  // is not printed: 0x28 displays as "LEFT".
  if (has(LEFT) && has(RIGHT)) word("FULL");
  else if (has(LEFT)) word("LEFT");
  else if (has(RIGHT)) word("RIGHT");
  if (has(INNER)) word("INNER");
  if (has(CROSS)) word("CROSS");
  return out;
}

std::string JoinType::debug() const {
  static const struct { uint8_t bit; const char* name; } names[] = {
      {INNER, "INNER"}, {CROSS, "CROSS"}, {NATURAL, "NATURAL"}, {LEFT, "LEFT"}, {RIGHT, "RIGHT"}, {OUTER, "OUTER"}};
  std::string out;
  for (auto& n : names)
    if (has(n.bit)) out += (out.empty() ? "" : " | ") + std::string(n.name);
  return out;
}

std::variant<JoinOperator, ParseFailure> JoinOperator::from_words(std::string_view first, const Name* second,
                                                                 const Name* third) {
  auto r = JoinType::from_keyword(first);
  if (auto* f = std::get_if<ParseFailure>(&r)) return *f;
  JoinType t = std::get<JoinType>(r);
  // Absent words are skipped and the rest are or-ed together, so their order doesn't matter:
  // "natural left" gives 0x04 | 0x28 = 0x2C. An unknown word returns its own failure at once.
  for (const Name* n : {second, third}) {
    if (!n) continue;
    auto more = JoinType::from_keyword(n->text);
    if (auto* f = std::get_if<ParseFailure>(&more)) return *f;
    t.bits |= std::get<JoinType>(more).bits;
  }
  // Refuses combinations that contradict themselves, such as "inner left", and OUTER with no side,
  // such as "outer" alone. The message then names all three words, with None for a missing one.
  if ((t.has(JoinType::INNER) && t.has(JoinType::OUTER)) ||
      (t.has(JoinType::OUTER) && !t.has(JoinType::LEFT) && !t.has(JoinType::RIGHT))) {
    return ParseFailure::custom("unsupported JOIN type: Ok(" + quoted_debug(first) + ") " + name_debug(second) + " " +
                                name_debug(third));
  }
  return JoinOperator::typed(t);
}

std::string JoinOperator::display() const {
  if (comma) return ",";
  // Absent flags and a zero flag set both mean a plain JOIN.
  if (!type || type->bits == 0) return "JOIN";
  return type->display() + " JOIN";
}

}  // namespace quorl::parser
