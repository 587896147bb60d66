// Mutated SQL never breaks an internal invariant (every token sequence goes through rule actions whose stack
// values have the kinds the actions expect), and whatever parses round-trips through its canonical text.
#include <gtest/gtest.h>

#include "common/invariant.hpp"
#include "parse_helpers.hpp"
#include "sql/parser/lexer/scanner.hpp"

namespace quorl::parser {
namespace {

const char* const kSeeds[] = {
    "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 10) SELECT DISTINCT n, count(*) "
    "FILTER (WHERE n > 1) OVER (PARTITION BY n ORDER BY n ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM c "
    "LEFT JOIN d USING (n) WHERE n IN (1, 2) GROUP BY n HAVING n > 0 ORDER BY 1 LIMIT 5 OFFSET 1",
    "INSERT OR IGNORE INTO main.t AS x(a, b) SELECT CAST(a AS INT), b FROM s WHERE 1 ON CONFLICT (a) DO UPDATE "
    "SET b = excluded.b WHERE b < 5 ON CONFLICT DO NOTHING RETURNING *",
    "UPDATE t INDEXED BY i SET (a, b) = (1, 2), c = CASE WHEN d THEN e ELSE f END FROM s WHERE t.k = s.k",
    "CREATE TABLE IF NOT EXISTS t (a INTEGER PRIMARY KEY DESC ON CONFLICT ABORT AUTOINCREMENT, b TEXT NOT NULL "
    "DEFAULT 'x' COLLATE nocase, c REFERENCES p (x) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED, d AS (a * 2) "
    "STORED, CONSTRAINT u UNIQUE (b) ON CONFLICT IGNORE, FOREIGN KEY (a) REFERENCES q (y), CHECK (a > 0)) "
    "WITHOUT ROWID",
    "CREATE TRIGGER IF NOT EXISTS tr BEFORE UPDATE OF a ON t FOR EACH ROW WHEN new.a > 0 BEGIN INSERT INTO log "
    "VALUES (new.a); UPDATE x SET y = RAISE(ABORT, 'm'); DELETE FROM z WHERE w; SELECT 1; END",
    "CREATE VIRTUAL TABLE v USING m(a, (b c), 'd')",
    "PRAGMA main.p = -5; ATTACH DATABASE 'f' AS x KEY 'k'; VACUUM main INTO 'f'; ALTER TABLE t ADD COLUMN c INT",
    "CREATE UNIQUE INDEX i ON t (a COLLATE x DESC, b + 1) WHERE c NOTNULL; DROP VIEW IF EXISTS v; "
    "BEGIN IMMEDIATE; ROLLBACK TO sp; EXPLAIN QUERY PLAN SELECT a -> 'x', b ->> 'y' FROM t",
};

std::vector<std::string> tokens_of(std::string_view sql) {
  std::vector<std::string> out;
  TokenScanner s(sql);
  for (;;) {
    auto r = s.scan();
    auto* t = std::get_if<std::optional<ScannedToken>>(&r);
    if (!t || !*t) break;
    out.emplace_back(sql.substr((*t)->start, (*t)->end - (*t)->start));
  }
  return out;
}

std::string join(const std::vector<std::string>& tokens) {
  std::string out;
  for (auto& t : tokens) out += t + " ";
  return out;
}

// Parsing never breaks an invariant, and whatever parses is written back to text that parses to the
// same text.
void check_round_trip(const std::string& sql) {
  try {
    auto out = testing::parse_all(sql);
    for (auto& c : out.commands) {
      std::string text = c.statement.write_tokens();
      auto again = testing::parse_all(text);
      ASSERT_FALSE(again.error) << sql << " -> " << text << ": " << again.error->display();
      ASSERT_EQ(again.commands.size(), 1u) << text;
      EXPECT_EQ(again.commands[0].statement.write_tokens(), text) << sql;
    }
  } catch (const meridra::common::InvariantError& e) {
    ADD_FAILURE() << sql << ": " << e.what();
  }
}

TEST(SqlRobustness, MutatedStatementsNeverBreakInvariants) {
  size_t parsed = 0;
  for (const char* seed : kSeeds) {
    auto tokens = tokens_of(seed);
    ASSERT_FALSE(testing::parse_all(seed).error) << seed;
    for (size_t i = 0; i < tokens.size(); ++i) {
      for (int mutation = 0; mutation < 3; ++mutation) {
        auto copy = tokens;
        if (mutation == 0) copy.erase(copy.begin() + static_cast<long>(i));                    // drop a token
        if (mutation == 1) copy.insert(copy.begin() + static_cast<long>(i), tokens[i]);        // repeat it
        if (mutation == 2) copy.insert(copy.begin() + static_cast<long>(i), tokens[(i * 7 + 3) % tokens.size()]);
        check_round_trip(join(copy));
        ++parsed;
      }
    }
  }
  EXPECT_GT(parsed, 500u);
}

// Dropping whole runs of tokens reaches shapes single mutations cannot, such as a constraint name whose
// constraint is gone ("CONSTRAINT u" alone at the end of the list).
TEST(SqlRobustness, StatementsWithADroppedRunOfTokensRoundTrip) {
  const char* const seeds[] = {
      kSeeds[3],
      "CREATE TABLE t (a CONSTRAINT x DEFAULT - 1 CONSTRAINT y NOT NULL, CONSTRAINT c PRIMARY KEY (a), "
      "CONSTRAINT d CHECK (a))",
  };
  for (const char* seed : seeds) {
    auto tokens = tokens_of(seed);
    for (size_t i = 0; i < tokens.size(); ++i) {
      for (size_t j = i + 1; j <= tokens.size(); ++j) {
        auto copy = tokens;
        copy.erase(copy.begin() + static_cast<long>(i), copy.begin() + static_cast<long>(j));
        check_round_trip(join(copy));
      }
    }
  }
}

}  // namespace
}  // namespace quorl::parser
