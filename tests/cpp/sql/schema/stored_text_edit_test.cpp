#include "sql/core/schema/stored_text_edit.hpp"

#include <gtest/gtest.h>

namespace quorl::core {
namespace {

// A stored text keeps its own spelling (letter case, spacing, comments, quotes) where an edit left its
// tokens alone; only the renamed tokens take the writer's new form. Where the stored text does not line
// up with the writer's text token for token, the writer's new text is taken whole.
TEST(StoredTextEdit, ReplacesTheRenamedTokensAlone) {
  struct Case {
    const char* what;
    const char* stored;
    const char* before;
    const char* after;
    const char* expected;
  };
  const Case cases[] = {
      {"layout, comments and literals kept",
       "create view v as\n  select \"T\".a, 't' from t -- from t\n  where t.a > 0",
       "CREATE VIEW v AS SELECT t.a, 't' FROM t WHERE t.a > 0",
       "CREATE VIEW v AS SELECT u.a, 't' FROM u WHERE u.a > 0",
       "create view v as\n  select u.a, 't' from u -- from t\n  where u.a > 0"},
      {"a quoted new name",
       "CREATE VIEW v AS SELECT z FROM [a\"b]",
       "CREATE VIEW v AS SELECT z FROM \"a\"\"b\"",
       "CREATE VIEW v AS SELECT z FROM \"c\"\"d\"",
       "CREATE VIEW v AS SELECT z FROM \"c\"\"d\""},
      {"nothing renamed", "create view v as select 1", "CREATE VIEW v AS SELECT 1", "CREATE VIEW v AS SELECT 1",
       "create view v as select 1"},
      {"a stored form the writer spells with other tokens", "CREATE VIEW v AS SELECT a FROM t WHERE a NOTNULL",
       "CREATE VIEW v AS SELECT a FROM t WHERE a IS NOT NULL", "CREATE VIEW v AS SELECT a FROM u WHERE a IS NOT NULL",
       "CREATE VIEW v AS SELECT a FROM u WHERE a IS NOT NULL"},
      {"an edit that changed the token count", "CREATE VIEW v AS SELECT a FROM t",
       "CREATE VIEW v AS SELECT a FROM t", "CREATE VIEW v AS SELECT a FROM main.u",
       "CREATE VIEW v AS SELECT a FROM main.u"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edited_stored_text(c.stored, c.before, c.after), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quorl::core
