// A write checked against its twin: the same change asked of two tables that hold the same rows (in one
// database, or in two databases built alike), once in the form under test (a seek through an index, a read
// through a view, a table whose indexes a trigger's writes must keep in step) and once in a plain form
// that cannot take that road (`+col`, a table without indexes, the direct read of the table). Both must
// succeed, give the same RETURNING rows and changes(), leave the same rows (each pair of
// `compared` queries gives the same multiset of rows), and leave databases that pass integrity_check.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fuzz_db.hpp"

namespace quorl::metamorphic {

struct TwinWrite {
  std::string label;               // the case, for the failure text
  std::vector<std::string> setup;  // builds both tables (and their triggers, views, logs)
  std::string write;               // the form under test
  std::string twin;                // the plain form
  std::vector<std::pair<std::string, std::string>> compared;  // (query of the form's rows, the twin's)
  // The twin runs in a second database (the two forms write the same tables), built by `twin_setup` when
  // that is not empty (a trigger whose body reads in the plain form), else by `setup`.
  bool apart = false;
  std::vector<std::string> twin_setup = {};
};

// "" when the twins agree; else the case, its statements and what differs. Runs in new databases.
std::string twin_difference(const TwinWrite& w);
// The same in `db`, which holds the case's setup already (both twins in one database): the case runs
// inside a savepoint rolled back at its end, so that the next case finds the setup as it was.
std::string twin_difference_rolled_back(FuzzDb& db, const TwinWrite& w);

// `s` with every `from` replaced by `to` (the statements of a case are made from templates).
std::string replace_all(std::string s, const std::string& from, const std::string& to);

}  // namespace quorl::metamorphic
