// Every way SQL compares two values answers as `=` and `<` do, against the comparison rules of the file
// format's dialect written out here as a model:
// - an operand's affinity is its column's (none for a literal, for +col and for other expressions);
// - when one side has INTEGER, REAL or NUMERIC affinity and the other TEXT or none, the other side's text
//   that is wholly a number becomes that number; when one side has TEXT affinity and the other none, the
//   other side's number becomes its text; otherwise both compare as they are;
// - NULL compares as unknown; numbers compare by exact value (an integer with a real too), before texts,
//   before blobs; two texts compare under the explicit collation of the left side, else of the right,
//   else the column collation of the left, else of the right, else byte by byte;
// - CASE base WHEN v compares as base = v; x IN (v, ...) compares under x's affinity and collation alone;
//   nullif, min and max compare without affinity under their first collation (NULL makes min and max NULL).
// Each form is asked of a table without indexes, of a table with an index on every column (seeks, ranges,
// BETWEEN, IN), of that table NOT INDEXED, and for +col; every answer must be the model's.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../api/api_fixture.hpp"

namespace quorl {
namespace {

using core::Value;

static_assert(std::numeric_limits<long double>::digits >= 64, "the model compares integers and reals exactly");

enum class Aff { None, Text, Numeric };  // INTEGER, REAL and NUMERIC all compare as Numeric
enum class Coll { Binary, NoCase, Rtrim };

struct V {
  enum class K { Null, Int, Real, Text, Blob } k = K::Null;
  std::int64_t i = 0;
  double r = 0;
  std::string t;
  std::string as_text;  // a number's text, as TEXT affinity makes it

  static V null() { return {}; }
  static V integer(std::int64_t i) { return {K::Int, i, 0, "", std::to_string(i)}; }
  static V real(double r, std::string text) { return {K::Real, 0, r, "", std::move(text)}; }
  static V text(std::string t) { return {K::Text, 0, 0, std::move(t), ""}; }
  static V blob(std::string bytes) { return {K::Blob, 0, 0, std::move(bytes), ""}; }
  bool number() const { return k == K::Int || k == K::Real; }
  long double exact() const { return k == K::Int ? static_cast<long double>(i) : static_cast<long double>(r); }
};

// The number a text holds when the whole text (blanks around it allowed) is one.
std::optional<V> whole_number(const std::string& text) {
  std::size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const std::string s = text.substr(b, e - b + 1);
  std::size_t p = s[0] == '-' || s[0] == '+' ? 1 : 0;
  const std::size_t digits = p;
  while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
  bool real = false;
  if (p < s.size() && s[p] == '.') real = true, ++p;
  while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
  if (p == digits || (real && p == digits + 1)) return std::nullopt;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    real = true;
    ++p;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) ++p;
    const std::size_t exp = p;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
    if (p == exp) return std::nullopt;
  }
  if (p != s.size()) return std::nullopt;
  const std::string body = s[0] == '+' ? s.substr(1) : s;
  if (!real) {
    std::int64_t i = 0;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), i);
    if (ec == std::errc() && end == body.data() + body.size()) return V::integer(i);
  }
  double d = 0;
  std::from_chars(body.data(), body.data() + body.size(), d);
  return V::real(d, "");
}

int fold(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int compare_texts(std::string a, std::string b, Coll c) {
  if (c == Coll::Rtrim) {
    while (!a.empty() && a.back() == ' ') a.pop_back();
    while (!b.empty() && b.back() == ' ') b.pop_back();
  }
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    int x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
    if (c == Coll::NoCase) x = fold(x), y = fold(y);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int rank(const V& v) { return v.number() ? 1 : v.k == V::K::Text ? 2 : 3; }

// The order of two values that are not NULL.
int order(const V& a, const V& b, Coll c) {
  if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
  if (a.number()) return a.exact() < b.exact() ? -1 : a.exact() > b.exact() ? 1 : 0;
  return compare_texts(a.t, b.t, a.k == V::K::Text ? c : Coll::Binary);
}

struct Operand {
  V v;
  Aff aff = Aff::None;
  std::optional<Coll> coll;  // a column's collation (Binary when it declares none), or an explicit one
  bool explicit_coll = false;
};

V as_numeric(const V& v) {
  if (v.k != V::K::Text) return v;
  return whole_number(v.t).value_or(v);
}
V as_text(const V& v) { return v.number() ? V::text(v.as_text) : v; }

// What a comparison of a with b converts them to, by their affinities.
void convert(V& a, V& b, Aff fa, Aff fb) {
  if (fa == Aff::Numeric && fb != Aff::Numeric) b = as_numeric(b);
  if (fb == Aff::Numeric && fa != Aff::Numeric) a = as_numeric(a);
  if (fa == Aff::Text && fb == Aff::None) b = as_text(b);
  if (fb == Aff::Text && fa == Aff::None) a = as_text(a);
}

Coll collation(const Operand& a, const Operand& b) {
  if (a.explicit_coll) return *a.coll;
  if (b.explicit_coll) return *b.coll;
  if (a.coll) return *a.coll;
  return b.coll.value_or(Coll::Binary);
}

// The three-valued answer of a op b: none for NULL.
std::optional<bool> compare(const Operand& a, const Operand& b, const std::string& op) {
  if (a.v.k == V::K::Null || b.v.k == V::K::Null) return std::nullopt;
  V x = a.v, y = b.v;
  convert(x, y, a.aff, b.aff);
  const int o = order(x, y, collation(a, b));
  if (op == "=") return o == 0;
  if (op == "<>") return o != 0;
  if (op == "<") return o < 0;
  if (op == "<=") return o <= 0;
  if (op == ">") return o > 0;
  return o >= 0;
}

std::optional<bool> and3(std::optional<bool> a, std::optional<bool> b) {
  if (a == false || b == false) return false;
  if (!a || !b) return std::nullopt;
  return true;
}

// x IN (values): each value compared under x's affinity alone (applied to both sides) and x's collation.
std::optional<bool> in_list(const Operand& x, const std::vector<Operand>& values) {
  bool unknown = x.v.k == V::K::Null;
  for (const Operand& w : values) {
    if (x.v.k == V::K::Null || w.v.k == V::K::Null) {
      unknown = true;
      continue;
    }
    V a = x.v, b = w.v;
    if (x.aff == Aff::Numeric) a = as_numeric(a), b = as_numeric(b);
    if (x.aff == Aff::Text) a = as_text(a), b = as_text(b);
    if (order(a, b, x.coll.value_or(Coll::Binary)) == 0) return true;
  }
  if (unknown) return std::nullopt;
  return false;
}

Value truth(std::optional<bool> b) { return b ? Value::integer(*b ? 1 : 0) : Value::null(); }

Value value_of(const V& v) {
  switch (v.k) {
    case V::K::Null: return Value::null();
    case V::K::Int: return Value::integer(v.i);
    case V::K::Real: return Value::real(v.r);
    case V::K::Text: return Value::text(v.t);
    case V::K::Blob: return Value::blob(core::Blob(v.t.begin(), v.t.end()));
  }
  return Value::null();
}

// The same kind and the same value (a real compared bit for bit but for the sign of zero).
bool same(const Value& a, const Value& b) { return a.kind() == b.kind() && (a.is_null() || a.eq(b)); }

struct Column {
  std::string name;
  std::string decl;
  Aff aff;
  Coll coll;
  std::vector<std::pair<std::string, V>> rows;  // the literal inserted and the value stored
};

V real(double r, const char* text) { return V::real(r, text); }

std::vector<Column> columns() {
  const auto i = [](std::int64_t v) { return std::make_pair(std::to_string(v), V::integer(v)); };
  const auto t = [](const std::string& v) { return std::make_pair("'" + v + "'", V::text(v)); };
  // A real with the text TEXT affinity makes of it (15 significant digits, a whole number with ".0").
  const auto r = [](const char* lit, double v, const char* text) {
    return std::make_pair(std::string(lit), V::real(v, text));
  };
  const auto n = std::make_pair(std::string("NULL"), V::null());
  return {
      {"i", "INTEGER", Aff::Numeric, Coll::Binary,
       {i(10), i(9007199254740993), i(9007199254740992), i(-1), i(0), n, i(2), i(3)}},
      {"x", "TEXT", Aff::Text, Coll::Binary, {t("10"), t("abc"), t("10.0"), t("9"), t("ABC"), n, t(" 10"), t("b")}},
      {"an", "TEXT COLLATE NOCASE", Aff::Text, Coll::NoCase,
       {t("abc"), t("ABC"), t("b"), t("10"), t("Abd"), n, t("abc "), t("B")}},
      {"rt", "TEXT COLLATE RTRIM", Aff::Text, Coll::Rtrim,
       {t("a"), t("a  "), t("b"), t("10"), t("A"), n, t("10 "), t("")}},
      {"r", "REAL", Aff::Numeric, Coll::Binary,
       {r("9007199254740992.0", 9007199254740992.0, "9.00719925474099e+15"),
        r("9007199254740994.0", 9007199254740994.0, "9.00719925474099e+15"), r("10.0", 10.0, "10.0"),
        r("2.5", 2.5, "2.5"), r("-1.5", -1.5, "-1.5"), n, r("1e300", 1e300, "1e+300"), r("0.0", 0.0, "0.0")}},
      {"nu", "NUMERIC", Aff::Numeric, Coll::Binary,
       {i(9007199254740993), i(10), r("2.5", 2.5, "2.5"), t("abc"), i(-1), n, i(9007199254740992), i(3)}},
      {"b", "", Aff::None, Coll::Binary,
       {i(10), t("10"), r("2.5", 2.5, "2.5"), t("abc"),
        std::make_pair(std::string("x'00'"), V::blob(std::string(1, '\0'))), n,
        r("9007199254740992.0", 9007199254740992.0, "9.00719925474099e+15"), t("9007199254740993")}},
  };
}

struct Literal {
  std::string sql;
  V v;
};

std::vector<Literal> literals() {
  return {
      {"10", V::integer(10)},
      {"9007199254740993", V::integer(9007199254740993)},
      {"9007199254740992", V::integer(9007199254740992)},
      {"-1", V::integer(-1)},
      {"10.0", real(10.0, "10.0")},
      {"2.5", real(2.5, "2.5")},
      {"9007199254740992.0", real(9007199254740992.0, "9.00719925474099e+15")},
      {"'10'", V::text("10")},
      {"'10.0'", V::text("10.0")},
      {"' 10 '", V::text(" 10 ")},
      {"'abc'", V::text("abc")},
      {"'ABC'", V::text("ABC")},
      {"'9007199254740993'", V::text("9007199254740993")},
      {"'a '", V::text("a ")},
      {"'b'", V::text("b")},
      {"NULL", V::null()},
      {"x'00'", V::blob(std::string(1, '\0'))},
  };
}

// One column of a statement's rows, as values.
std::vector<Value> column_values(Connection& c, const std::string& sql) {
  std::vector<Value> out;
  auto s = c.prepare(sql);
  if (!s.ok()) {
    ADD_FAILURE() << sql << ": " << s.error().to_string();
    return out;
  }
  for (;;) {
    auto r = (*s)->step();
    if (!r.ok()) {
      ADD_FAILURE() << sql << ": " << r.error().to_string();
      return out;
    }
    if (*r == StepResult::IO) {
      (void)(*s)->run_once();
      continue;
    }
    if (*r != StepResult::Row) break;
    out.push_back((*s)->row_value(0));
  }
  return out;
}

std::string shown(const std::vector<Value>& vs) {
  std::string out;
  for (const Value& v : vs) out += v.debug() + " ";
  return out;
}

class ComparisonRules : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = testing::memory_connection();
    cols_ = columns();
    std::string decl;
    for (const Column& col : cols_) decl += ", " + col.name + " " + col.decl;
    for (const char* t : {"tu", "ti"}) {
      const std::string create = std::string("CREATE TABLE ") + t + "(id INTEGER PRIMARY KEY" + decl + ")";
      ASSERT_EQ(testing::query_text(*c_, create), "");
    }
    for (const Column& col : cols_) {
      ASSERT_EQ(testing::query_text(*c_, "CREATE INDEX ti_" + col.name + " ON ti(" + col.name + ")"), "");
    }
    for (std::size_t k = 0; k < rows(); ++k) {
      std::string values = std::to_string(k + 1);
      for (const Column& col : cols_) values += ", " + col.rows[k].first;
      for (const char* t : {"tu", "ti"}) {
        ASSERT_EQ(testing::query_text(*c_, std::string("INSERT INTO ") + t + " VALUES (" + values + ")"), "");
      }
    }
    // What was stored is what the model holds.
    for (const Column& col : cols_) {
      const std::vector<Value> got = column_values(*c_, "SELECT " + col.name + " FROM tu ORDER BY id");
      ASSERT_EQ(got.size(), rows());
      for (std::size_t k = 0; k < rows(); ++k) {
        ASSERT_TRUE(same(got[k], value_of(col.rows[k].second))) << col.name << " row " << k + 1 << ": "
                                                               << got[k].debug();
      }
    }
  }

  std::size_t rows() const { return cols_.front().rows.size(); }

  Operand cell(const Column& col, std::size_t k) const { return {col.rows[k].second, col.aff, col.coll, false}; }

  // Every row's value of `expr` over the table without indexes against the model's.
  void expect_values(const std::string& expr, const std::vector<Value>& want) {
    const std::string sql = "SELECT " + expr + " FROM tu ORDER BY id";
    const std::vector<Value> got = column_values(*c_, sql);
    bool ok = got.size() == want.size();
    for (std::size_t k = 0; ok && k < got.size(); ++k) ok = same(got[k], want[k]);
    EXPECT_TRUE(ok) << sql << "\n got:  " << shown(got) << "\n want: " << shown(want);
    ++asked_;
  }

  // The rows `where` keeps: the model's, through the indexed table (with an index where the plan takes
  // one), NOT INDEXED, and the table without indexes.
  void expect_rows(const std::string& where, const std::vector<std::optional<bool>>& model, bool index_expected) {
    std::vector<Value> want;
    for (std::size_t k = 0; k < model.size(); ++k) {
      if (model[k] == true) want.push_back(Value::integer(static_cast<std::int64_t>(k + 1)));
    }
    for (const std::string from : {"ti", "ti NOT INDEXED", "tu"}) {
      const std::string sql = "SELECT id FROM " + from + " WHERE " + where + " ORDER BY id";
      const std::vector<Value> got = column_values(*c_, sql);
      bool ok = got.size() == want.size();
      for (std::size_t k = 0; ok && k < got.size(); ++k) ok = same(got[k], want[k]);
      EXPECT_TRUE(ok) << sql << "\n got:  " << shown(got) << "\n want: " << shown(want);
    }
    if (index_expected) {
      auto r = c_->query("EXPLAIN QUERY PLAN SELECT id FROM ti WHERE " + where);
      const std::string plan = r.ok() ? c_->take_query_plan() : "error: " + r.error().to_string();
      EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << where << "\n" << plan;
      ++seeks_;
    }
    ++asked_;
  }

  std::shared_ptr<Connection> c_;
  std::vector<Column> cols_;
  int asked_ = 0;
  int seeks_ = 0;
};

// col op v, v op col and +col op v, as values and as filters.
TEST_F(ComparisonRules, ComparisonOperators) {
  for (const Column& col : cols_) {
    for (const Literal& lit : literals()) {
      const Operand v{lit.v};
      for (const std::string op : {"=", "<>", "<", "<=", ">", ">="}) {
        std::vector<Value> left, right, plus;
        std::vector<std::optional<bool>> keep, keep_plus;
        for (std::size_t k = 0; k < rows(); ++k) {
          Operand bare = cell(col, k);
          bare.aff = Aff::None;
          left.push_back(truth(compare(cell(col, k), v, op)));
          right.push_back(truth(compare(v, cell(col, k), op)));
          plus.push_back(truth(compare(bare, v, op)));
          keep.push_back(compare(cell(col, k), v, op));
          keep_plus.push_back(compare(bare, v, op));
        }
        expect_values(col.name + " " + op + " " + lit.sql, left);
        expect_values(lit.sql + " " + op + " " + col.name, right);
        expect_values("+" + col.name + " " + op + " " + lit.sql, plus);
        if (op == "<>") continue;
        const bool seekable = lit.v.k != V::K::Null;
        expect_rows(col.name + " " + op + " " + lit.sql, keep, seekable);
        expect_rows("+" + col.name + " " + op + " " + lit.sql, keep_plus, false);
      }
    }
  }
  EXPECT_GT(seeks_, 500);
}

// Explicit collations on either side, and columns compared with columns.
TEST_F(ComparisonRules, CollationsAndColumnPairs) {
  const std::vector<std::pair<std::string, Coll>> colls = {
      {"BINARY", Coll::Binary}, {"NOCASE", Coll::NoCase}, {"RTRIM", Coll::Rtrim}};
  for (const Column& col : cols_) {
    for (const Literal& lit : literals()) {
      for (const auto& [name, coll] : colls) {
        for (const std::string op : {"=", "<", ">="}) {
          std::vector<Value> on_left, on_right;
          std::vector<std::optional<bool>> keep;
          for (std::size_t k = 0; k < rows(); ++k) {
            Operand a = cell(col, k);
            a.coll = coll;
            a.explicit_coll = true;
            const Operand b{lit.v, Aff::None, coll, true};
            on_left.push_back(truth(compare(a, Operand{lit.v}, op)));
            on_right.push_back(truth(compare(cell(col, k), b, op)));
            keep.push_back(compare(cell(col, k), b, op));
          }
          expect_values(col.name + " COLLATE " + name + " " + op + " " + lit.sql, on_left);
          expect_values(col.name + " " + op + " " + lit.sql + " COLLATE " + name, on_right);
          expect_rows(col.name + " " + op + " " + lit.sql + " COLLATE " + name, keep, false);
        }
      }
    }
  }
  for (const Column& a : cols_) {
    for (const Column& b : cols_) {
      for (const std::string op : {"=", "<"}) {
        std::vector<Value> want;
        for (std::size_t k = 0; k < rows(); ++k) want.push_back(truth(compare(cell(a, k), cell(b, k), op)));
        expect_values(a.name + " " + op + " " + b.name, want);
      }
    }
  }
}

// CASE base WHEN value compares as base = value; BETWEEN as two comparisons.
TEST_F(ComparisonRules, CaseAndBetween) {
  const std::vector<Literal> lits = literals();
  for (const Column& col : cols_) {
    for (std::size_t a = 0; a < lits.size(); ++a) {
      const Literal& l1 = lits[a];
      const Literal& l2 = lits[(a + 5) % lits.size()];
      std::vector<Value> case_col, case_lit, case_collate;
      std::vector<std::optional<bool>> between;
      for (std::size_t k = 0; k < rows(); ++k) {
        const Operand x = cell(col, k);
        const std::optional<bool> w1 = compare(x, Operand{l1.v}, "=");
        const std::optional<bool> w2 = compare(x, Operand{l2.v}, "=");
        case_col.push_back(Value::integer(w1 == true ? 1 : w2 == true ? 2 : 0));
        case_lit.push_back(Value::integer(compare(Operand{l1.v}, x, "=") == true ? 1 : 0));
        const Operand nocase{l1.v, Aff::None, Coll::NoCase, true};
        case_collate.push_back(Value::integer(compare(nocase, x, "=") == true ? 1 : 0));
        between.push_back(and3(compare(x, Operand{l1.v}, ">="), compare(x, Operand{l2.v}, "<=")));
      }
      expect_values("CASE " + col.name + " WHEN " + l1.sql + " THEN 1 WHEN " + l2.sql + " THEN 2 ELSE 0 END",
                    case_col);
      expect_values("CASE " + l1.sql + " WHEN " + col.name + " THEN 1 ELSE 0 END", case_lit);
      expect_values("CASE " + l1.sql + " COLLATE NOCASE WHEN " + col.name + " THEN 1 ELSE 0 END", case_collate);
      std::vector<Value> between_values;
      for (const auto& b : between) between_values.push_back(truth(b));
      expect_values(col.name + " BETWEEN " + l1.sql + " AND " + l2.sql, between_values);
      const bool seekable = l1.v.k != V::K::Null && l2.v.k != V::K::Null;
      expect_rows(col.name + " BETWEEN " + l1.sql + " AND " + l2.sql, between, seekable);
    }
  }
}

// x IN (values): short lists compared value by value, long ones looked up, lists holding columns; as
// values and as filters (a seek through the index for a list of fixed values).
TEST_F(ComparisonRules, InLists) {
  const std::vector<Literal> lits = literals();
  std::vector<Literal> filler;
  for (int f = 0; f < 10; ++f) filler.push_back({std::to_string(1000 + f), V::integer(1000 + f)});
  for (const Column& col : cols_) {
    for (std::size_t a = 0; a < lits.size(); ++a) {
      for (bool long_list : {false, true}) {
        std::vector<Literal> values = {lits[a], lits[(a + 3) % lits.size()]};
        if (long_list) values.insert(values.end(), filler.begin(), filler.end());
        std::string list;
        for (const Literal& v : values) list += (list.empty() ? "" : ", ") + v.sql;
        std::vector<Operand> operands;
        for (const Literal& v : values) operands.push_back(Operand{v.v});
        std::vector<Value> in, not_in;
        std::vector<std::optional<bool>> keep;
        for (std::size_t k = 0; k < rows(); ++k) {
          const std::optional<bool> m = in_list(cell(col, k), operands);
          in.push_back(truth(m));
          not_in.push_back(truth(m ? std::optional<bool>(!*m) : std::nullopt));
          keep.push_back(m);
        }
        expect_values(col.name + " IN (" + list + ")", in);
        expect_values(col.name + " NOT IN (" + list + ")", not_in);
        expect_rows(col.name + " IN (" + list + ")", keep, !long_list || values.size() > 2);
      }
      // The literal on the left and columns in the list: the list's values bring no affinity or collation.
      for (const Column& other : cols_) {
        std::vector<Value> want;
        for (std::size_t k = 0; k < rows(); ++k) {
          want.push_back(truth(in_list(Operand{lits[a].v}, {cell(col, k), cell(other, k), Operand{V::integer(-1)}})));
        }
        expect_values(lits[a].sql + " IN (" + col.name + ", " + other.name + ", -1)", want);
      }
    }
  }
}

// nullif, min and max compare without affinity, under the first collation among their arguments.
TEST_F(ComparisonRules, NullifMinMax) {
  for (const Column& col : cols_) {
    for (const Literal& lit : literals()) {
      for (bool col_first : {true, false}) {
        for (bool collate_literal : {false, true}) {
          std::vector<Value> nullif, mx, mn;
          for (std::size_t k = 0; k < rows(); ++k) {
            const V& x = col.rows[k].second;
            const V& first = col_first ? x : lit.v;
            const V& second = col_first ? lit.v : x;
            // The first argument with a collation: the literal's explicit one when it comes first, else
            // the column's.
            const Coll coll = collate_literal && !col_first ? Coll::NoCase : col.coll;
            const bool any_null = first.k == V::K::Null || second.k == V::K::Null;
            const bool equal = !any_null ? order(first, second, coll) == 0 : first.k == second.k;
            nullif.push_back(equal ? Value::null() : value_of(first));
            const int o = any_null ? 0 : order(first, second, coll);
            mx.push_back(any_null ? Value::null() : value_of(o > 0 ? first : second));
            mn.push_back(any_null ? Value::null() : value_of(o <= 0 ? first : second));
          }
          const std::string l = lit.sql + (collate_literal ? " COLLATE NOCASE" : "");
          const std::string args = col_first ? col.name + ", " + l : l + ", " + col.name;
          expect_values("nullif(" + args + ")", nullif);
          expect_values("max(" + args + ")", mx);
          expect_values("min(" + args + ")", mn);
        }
      }
    }
  }
}

// Wherever else an integer meets a real it meets it by exact value: IN (SELECT ...), joins, compound
// SELECTs, DISTINCT, GROUP BY, ORDER BY, the min and max aggregates, and row-id seeks by a real.
TEST_F(ComparisonRules, IntegersMeetRealsExactlyEverywhere) {
  const Column& r = cols_[4];
  const Column& i = cols_[0];
  ASSERT_EQ(r.name, "r");
  ASSERT_EQ(i.name, "i");
  // r IN (SELECT i ...) and r = i over every pair of rows, from the model.
  std::vector<std::optional<bool>> in_select;
  std::int64_t pairs = 0;
  for (std::size_t a = 0; a < rows(); ++a) {
    std::vector<Operand> all_i;
    for (std::size_t b = 0; b < rows(); ++b) {
      all_i.push_back(Operand{i.rows[b].second});
      if (compare(cell(r, a), cell(i, b), "=") == true) ++pairs;
    }
    in_select.push_back(in_list(cell(r, a), all_i));
  }
  expect_rows("r IN (SELECT i FROM tu)", in_select, false);
  expect_rows("r IN (SELECT 9007199254740993)", std::vector<std::optional<bool>>(rows(), false), false);
  for (const char* from : {"ti a, tu b", "ti a NOT INDEXED, tu b", "tu b, ti a"}) {
    EXPECT_EQ(testing::query_text(*c_, std::string("SELECT count(*) FROM ") + from + " WHERE a.r = b.i"),
              std::to_string(pairs))
        << from;
  }
  struct Case {
    const char* sql;
    const char* want;
  };
  const Case cases[] = {
      {"SELECT count(*) FROM (SELECT 9007199254740993 UNION SELECT 9007199254740992.0)", "2"},
      {"SELECT count(DISTINCT x) FROM (SELECT 9007199254740993 AS x UNION ALL SELECT 9007199254740992.0)", "2"},
      {"SELECT count(*) FROM (SELECT x FROM (SELECT 9007199254740993 AS x UNION ALL SELECT 9007199254740992.0) "
       "GROUP BY x)",
       "2"},
      {"SELECT typeof(x) FROM (SELECT 9007199254740993 AS x UNION ALL SELECT 9007199254740992.0) ORDER BY x",
       "real\ninteger"},
      {"SELECT max(x), typeof(min(x)) FROM (SELECT 9007199254740993 AS x UNION ALL SELECT 9007199254740992.0)",
       "9007199254740993|real"},
      {"SELECT id FROM tu WHERE id = 2.0 OR id = 3.5", "2"},
      {"SELECT id FROM tu WHERE id > 1.5 AND id < 3.5 ORDER BY id", "2\n3"},
      {"SELECT count(*) FROM ti WHERE r > 9007199254740992 AND r < 9007199254740994", "0"},
      {"SELECT count(*) FROM ti WHERE r >= 9007199254740993 AND r <= 9007199254740994", "1"},
  };
  for (const Case& k : cases) EXPECT_EQ(testing::query_text(*c_, k.sql), k.want) << k.sql;
}

// A column of INTEGER affinity stores a text that reads as a whole number as that integer, as NUMERIC
// does: '1.0', '1e1' and '5.' are 1, 10 and 5, so that arithmetic on them is integer arithmetic.
TEST(ComparisonRulesStorage, IntegerAffinityStoresWholeNumbersAsIntegers) {
  auto c = testing::memory_connection();
  ASSERT_EQ(testing::query_text(*c, "CREATE TABLE s(i INTEGER, n NUMERIC, r REAL, t TEXT, b)"), "");
  struct Case {
    const char* text;
    Value want;  // what INTEGER and NUMERIC both store
  };
  const Case cases[] = {
      {"1e1", Value::integer(10)},       {"1.0", Value::integer(1)},         {"5.", Value::integer(5)},
      {" 7 ", Value::integer(7)},        {"-2.0e0", Value::integer(-2)},     {"12", Value::integer(12)},
      {"1.5", Value::real(1.5)},         {"1e300", Value::real(1e300)},      {"abc", Value::text("abc")},
      {"0x10", Value::text("0x10")},    {"1e", Value::text("1e")},          {"", Value::text("")},
      {"4503599627370496.0", Value::real(4503599627370496.0)},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(testing::query_text(*c, "DELETE FROM s"), "");
    const std::string q = std::string("'") + k.text + "'";
    ASSERT_EQ(testing::query_text(*c, "INSERT INTO s VALUES (" + q + ", " + q + ", " + q + ", " + q + ", " + q + ")"),
              "");
    for (const char* col : {"i", "n"}) {
      const std::vector<Value> got = column_values(*c, std::string("SELECT ") + col + " FROM s");
      ASSERT_EQ(got.size(), 1u);
      EXPECT_TRUE(same(got[0], k.want)) << col << " of '" << k.text << "': " << got[0].debug();
    }
  }
  ASSERT_EQ(testing::query_text(*c, "DELETE FROM s"), "");
  ASSERT_EQ(testing::query_text(*c, "INSERT INTO s(i) VALUES ('1.0'), ('1e1'), ('5.')"), "");
  EXPECT_EQ(testing::query_text(*c, "SELECT i / 4, typeof(i) FROM s"), "0|integer\n2|integer\n1|integer");
}

}  // namespace
}  // namespace quorl
