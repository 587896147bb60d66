// An UPDATE whose BEFORE trigger (or a trigger that one fires) changes the row being updated leaves the
// table and its indexes in step: each statement runs on a table with indexes and on a copy without them
// (the same columns, UNIQUE constraint, rows and triggers); both end with the same rows, every index
// finds what a read without it finds, and integrity_check passes. The triggers change columns the
// statement leaves alone and ones it assigns, an indexed column and a UNIQUE one, the row itself (deleted
// and inserted again, or moved away), directly or through a chain of triggers on other rows and tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "write_twins.hpp"

namespace quorl::metamorphic {
namespace {

// The triggers of each case, {t} the table they are on: a BEFORE UPDATE trigger, and the triggers its
// body's writes fire.
const std::vector<std::vector<const char*>> kTriggers = {
    {"BEFORE UPDATE OF v ON {t} BEGIN UPDATE {t} SET k = k + 100 WHERE id = old.id; END"},
    {"BEFORE UPDATE ON {t} BEGIN UPDATE {t} SET k = k + 1, w = w * 2 WHERE id = old.id; END"},
    {"BEFORE UPDATE ON {t} BEGIN UPDATE {t} SET u = u || '!', v = v || '?' WHERE id = old.id; END"},
    {"BEFORE UPDATE ON {t} BEGIN DELETE FROM {t} WHERE id = old.id + 1; END",
     "BEFORE DELETE ON {t} BEGIN UPDATE {t} SET k = 55, v = 'chain', w = w + 1 WHERE id = old.id - 1; END"},
    {"BEFORE UPDATE ON {t} BEGIN INSERT INTO {t}_log VALUES (old.id); END",
     "AFTER INSERT ON {t}_log BEGIN UPDATE {t} SET k = -k, w = w + 1 WHERE id = new.id; END"},
    {"BEFORE UPDATE ON {t} BEGIN DELETE FROM {t} WHERE id = old.id; "
     "INSERT INTO {t} VALUES (old.id, old.k + 7, old.u || '#', old.v, old.w + 3); END"},
    {"BEFORE UPDATE ON {t} WHEN old.id = 2 BEGIN UPDATE {t} SET id = id + 100 WHERE id = old.id; END"},
};

// The statements, {t} the table.
const char* const kUpdates[] = {
    "UPDATE {t} SET v = 'b' WHERE id = 1",
    "UPDATE {t} SET v = v || 'x'",
    "UPDATE {t} SET k = 9, v = 'z' WHERE id IN (2, 3)",
    "UPDATE {t} SET id = id + 10, v = 'm' WHERE id < 3",
    "UPDATE {t} SET w = w + 1 WHERE k > 1 RETURNING id, k, u, v, w",
    "UPDATE OR REPLACE {t} SET u = 'p4' WHERE id = 5",
    "UPDATE {t} SET v = 'q' WHERE v = 'b' RETURNING v, w, id",
    "UPDATE OR IGNORE {t} SET u = 'p1', k = k * 10 WHERE id >= 4",
};

std::vector<std::string> setup(const std::vector<const char*>& triggers) {
  std::vector<std::string> out;
  for (const std::string t : {"t", "c"}) {
    out.push_back("CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, k INTEGER, u TEXT UNIQUE, v TEXT, w INTEGER)");
    out.push_back("CREATE TABLE " + t + "_log(id INTEGER)");
    out.push_back("INSERT INTO " + t + " VALUES (1, 0, 'p1', 'a', 1), (2, 5, 'p2', 'b', 2), (3, 5, 'p3', 'b', 3), "
                  "(4, 2, 'p4', 'c', 4), (5, 7, 'p5', 'd', 5), (6, 1, 'p6', 'b', 6)");
    for (std::size_t n = 0; n < triggers.size(); ++n) {
      out.push_back("CREATE TRIGGER " + t + "_tr" + std::to_string(n) + " " + replace_all(triggers[n], "{t}", t));
    }
  }
  out.push_back("CREATE INDEX t_k ON t(k)");
  out.push_back("CREATE INDEX t_vw ON t(v, w)");
  return out;
}

TEST(BeforeTriggerRows, UpdatesKeepTheTableAndItsIndexesInStep) {
  for (const auto& triggers : kTriggers) {
    const std::vector<std::string> made = setup(triggers);
    for (const char* update : kUpdates) {
      TwinWrite w{"BEFORE trigger", made, replace_all(update, "{t}", "t"), replace_all(update, "{t}", "c"),
                  {{"SELECT * FROM t NOT INDEXED", "SELECT * FROM c"},
                   {"SELECT id, k FROM t INDEXED BY t_k WHERE k > -1000000", "SELECT id, k FROM c WHERE +k > -1000000"},
                   {"SELECT id, v, w FROM t INDEXED BY t_vw WHERE v > ''", "SELECT id, v, w FROM c WHERE +v > ''"},
                   {"SELECT id FROM t_log", "SELECT id FROM c_log"}}};
      EXPECT_EQ(twin_difference(w), "");
    }
  }
}

}  // namespace
}  // namespace quorl::metamorphic
