// Identities of operators and functions: two forms that must give the same value for any operands, such
// as (x < y) and (y > x), coalesce and its CASE, substr pieces joined back, hex of a value and of its
// blob. The operands are random values in the untyped columns of a one-row table.
#include "relation.hpp"
#include "row_compare.hpp"

namespace quorl::metamorphic {

namespace {

struct Identity {
  const char* left;
  const char* right;
};

// x, y and z stand for the operands k.v0, k.v1 and k.v2.
const std::vector<Identity> kIdentities = {
    {"x = y", "y = x"},
    {"x < y", "y > x"},
    {"x <= y", "y >= x"},
    {"x <> y", "NOT (x = y)"},
    {"x IS NOT y", "NOT (x IS y)"},
    {"(x < y) IS NOT NULL", "x IS NOT NULL AND y IS NOT NULL"},
    {"x BETWEEN y AND z", "x >= y AND x <= z"},
    {"x NOT BETWEEN y AND z", "NOT (x BETWEEN y AND z)"},
    {"x IN (y, z)", "x = y OR x = z"},
    {"x NOT IN (y, z)", "NOT (x IN (y, z))"},
    {"x IS NULL", "typeof(x) = 'null'"},
    {"NOT (NOT x)", "CASE WHEN x THEN 1 WHEN NOT x THEN 0 END"},
    {"x AND y", "CASE WHEN NOT x OR NOT y THEN 0 WHEN x AND y THEN 1 END"},
    {"coalesce(x, y)", "CASE WHEN x IS NOT NULL THEN x ELSE y END"},
    {"ifnull(x, y)", "coalesce(x, y)"},
    {"nullif(x, y)", "CASE WHEN x IS y THEN NULL ELSE x END"},
    {"iif(x, y, z)", "CASE WHEN x THEN y ELSE z END"},
    {"CASE x WHEN y THEN 1 ELSE 0 END", "CASE WHEN x = y THEN 1 ELSE 0 END"},
    {"max(x, y)", "max(y, x)"},
    {"min(x, y)", "min(y, x)"},
    // A real beside a blob is written in its SQL text form, elsewhere in its shortest form (as the ||
    // operator is specified), so the grouping only commutes without reals.
    {"CASE WHEN 'real' NOT IN (typeof(x), typeof(y), typeof(z)) THEN (x || y) || z END",
     "CASE WHEN 'real' NOT IN (typeof(x), typeof(y), typeof(z)) THEN x || (y || z) END"},
    {"x LIKE y", "like(y, x)"},
    {"x GLOB y", "glob(y, x)"},
    {"upper(upper(x))", "upper(x)"},
    {"lower(lower(x))", "lower(x)"},
    {"trim(x)", "ltrim(rtrim(x))"},
    {"hex(x)", "hex(CAST(x AS BLOB))"},
    {"CAST(CAST(x AS TEXT) AS TEXT)", "CAST(x AS TEXT)"},
    {"CAST(CAST(x AS INTEGER) AS INTEGER)", "CAST(x AS INTEGER)"},
    {"CAST(CAST(x AS REAL) AS REAL)", "CAST(x AS REAL)"},
    {"typeof(CAST(x AS REAL))", "CASE WHEN x IS NULL THEN 'null' ELSE 'real' END"},
    {"typeof(CAST(x AS INTEGER))", "CASE WHEN x IS NULL THEN 'null' ELSE 'integer' END"},
    {"round(x)", "round(x, 0)"},
    // abs() of a text or blob is 0.0 as specified (the text is not read as a number): numbers only.
    {"CASE WHEN typeof(x) IN ('integer', 'real') THEN abs(x) END",
     "CASE WHEN typeof(x) IN ('integer', 'real') THEN abs(-x) END"},
    {"octet_length(x)", "length(CAST(x AS BLOB))"},
    {"CASE WHEN typeof(x) = 'text' THEN substr(x, 1, 2) || substr(x, 3) ELSE x END", "x"},
    {"CASE WHEN typeof(x) = 'text' THEN substr(x, -2) ELSE 1 END",
     "CASE WHEN typeof(x) = 'text' THEN substr(x, max(length(x) - 1, 1)) ELSE 1 END"},
    {"CASE WHEN typeof(x) = 'text' AND typeof(y) = 'text' THEN length(x || y) END",
     "CASE WHEN typeof(x) = 'text' AND typeof(y) = 'text' THEN length(x) + length(y) END"},
    {"CASE WHEN typeof(x) = 'text' AND typeof(y) = 'text' THEN replace(x, y, y) END",
     "CASE WHEN typeof(x) = 'text' AND typeof(y) = 'text' THEN x END"},
    {"CASE WHEN typeof(x) = 'text' THEN x || '' END", "CASE WHEN typeof(x) = 'text' THEN CAST(x AS TEXT) END"},
    {"CASE WHEN typeof(x) IN ('integer', 'text') THEN length(x) END",
     "CASE WHEN typeof(x) IN ('integer', 'text') THEN length(CAST(x AS TEXT)) END"},
    {"CASE WHEN typeof(x) = 'text' AND length(x) > 0 THEN unicode(char(unicode(x))) END",
     "CASE WHEN typeof(x) = 'text' AND length(x) > 0 THEN unicode(x) END"},
    {"CASE WHEN typeof(x) IN ('integer', 'real') THEN sign(x) END",
     "CASE WHEN typeof(x) IN ('integer', 'real') THEN CASE WHEN x > 0 THEN 1 WHEN x < 0 THEN -1 ELSE 0 END END"},
    // printf writes NULL as the empty text (CAST gives NULL) and reads %d from numbers only: values, and %s
    // only.
    {"CASE WHEN x IS NOT NULL THEN printf('%s', x) END", "CAST(x AS TEXT)"},
    {"CASE WHEN x IS NOT NULL AND y IS NOT NULL THEN printf('%s%s', x, y) END",
     "CASE WHEN x IS NOT NULL AND y IS NOT NULL THEN CAST(x AS TEXT) || CAST(y AS TEXT) END"},
    {"CASE WHEN typeof(x) = 'text' THEN substr(x, 2) END",
     "CASE WHEN typeof(x) = 'text' THEN substr(x, 2, length(x)) END"},
    {"CASE WHEN typeof(x) = 'text' THEN trim(x, ' ') END", "CASE WHEN typeof(x) = 'text' THEN trim(x) END"},
    {"coalesce(NULL, x)", "x"},
    {"CAST(CAST(x AS NUMERIC) AS NUMERIC)", "CAST(x AS NUMERIC)"},
    {"CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN concat(x, y) END",
     "CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN coalesce(CAST(x AS TEXT), '') || coalesce(CAST(y AS TEXT), "
     "'') END"},
    // JSON: values go into arrays and objects and come back out unchanged (blobs are no JSON values).
    {"CASE WHEN 'blob' NOT IN (typeof(x), typeof(y), typeof(z)) THEN json_array_length(json_array(x, y, z)) END",
     "CASE WHEN 'blob' NOT IN (typeof(x), typeof(y), typeof(z)) THEN 3 END"},
    {"CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN json_extract(json_array(x, y), '$[1]') END",
     "CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN y END"},
    {"CASE WHEN typeof(x) <> 'blob' THEN json_extract(json_object('k', x), '$.k') END",
     "CASE WHEN typeof(x) <> 'blob' THEN x END"},
    {"CASE WHEN typeof(x) <> 'blob' THEN json_extract(json_set('{}', '$.a', x), '$.a') END",
     "CASE WHEN typeof(x) <> 'blob' THEN x END"},
    {"CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN json_remove(json_array(x, y), '$[0]') END",
     "CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN json_array(y) END"},
    {"CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN json_array_length(json_insert(json_array(x), '$[#]', y)) END",
     "CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN 2 END"},
    {"CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN json(json_array(x, y)) END",
     "CASE WHEN 'blob' NOT IN (typeof(x), typeof(y)) THEN json_array(x, y) END"},
    {"CASE WHEN typeof(x) <> 'blob' THEN json_extract(json(jsonb(json_array(x))), '$[0]') END",
     "CASE WHEN typeof(x) <> 'blob' THEN x END"},
    {"CASE WHEN typeof(x) = 'text' AND typeof(y) = 'text' THEN instr(x || y, x) END",
     "CASE WHEN typeof(x) = 'text' AND typeof(y) = 'text' THEN 1 END"},
};

std::string with_operands(std::string text) {
  const char* names[] = {"x", "y", "z"};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const bool alone = (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != '_') &&
                       (i + 1 == text.size() || (!std::isalnum(static_cast<unsigned char>(text[i + 1])) &&
                                                 text[i + 1] != '_' && text[i + 1] != '\''));
    bool replaced = false;
    for (int k = 0; k < 3 && alone; ++k) {
      if (ch == names[k][0]) {
        out += "k.v" + std::to_string(k);
        replaced = true;
      }
    }
    if (!replaced) out += ch;
  }
  return out;
}

// The case: `values` holds the operand literals, `group_by` the identity's index.
QueryCase generate(Rng& rng, const SchemaSpec&) {
  QueryCase c;
  for (int i = 0; i < 3; ++i) c.values.push_back(random_literal(rng));
  c.group_by = std::to_string(rng.below(static_cast<int>(kIdentities.size())));
  return c;
}

Verdict check(FuzzDb& db, const QueryCase& c) {
  const Identity& id = kIdentities.at(std::stoul(c.group_by));
  const std::string values = c.values[0] + ", " + c.values[1] + ", " + c.values[2];
  for (const std::string& s : {std::string("DROP TABLE IF EXISTS k"), std::string("CREATE TABLE k(v0, v1, v2)"),
                               "INSERT INTO k VALUES (" + values + ")"}) {
    Outcome o = db.run(s);
    if (o.fault) return Verdict::fail("engine fault: " + o.error + "\n" + case_script(c, {s}));
    if (!o.ok) return Verdict::skip();
  }
  const std::string left = with_operands(id.left);
  const std::string right = with_operands(id.right);
  QueryRun run = run_queries(db, c, {"SELECT " + left + ", " + right + ", (" + left + ") IS (" + right + ") FROM k"});
  if (run.stop) return *run.stop;
  const Row& r = run.outcomes[0].rows.at(0);
  if (r[2].is_integer() && r[2].as_integer() == 1) return Verdict::pass();
  return relation_failure(c, run.queries,
                          std::string(id.left) + " gives " + value_text(r[0]) + " but " + id.right + " gives " +
                              value_text(r[1]),
                          "  CREATE TABLE k(v0, v1, v2);\n  INSERT INTO k VALUES (" + values + ");\n");
}

}  // namespace

const Relation& identities_relation() {
  static const Relation r{"identities", generate, check};
  return r;
}

}  // namespace quorl::metamorphic
