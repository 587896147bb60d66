// The nested loop of a SELECT, UPDATE or DELETE over its joined tables, outermost first in join order, in
// four phases, each in a file of its own under loop/: the set-up before the first loop (cursors, DISTINCT
// contexts, LEFT JOIN match flags), the loop heads (scan, rowid lookup, index or rowid range seek with its
// end check, automatic index, virtual-table filter, coroutine subquery) with the WHERE terms that can be
// decided there, the body of the innermost loop, and the loop ends with the NULL row of a LEFT JOIN.
#pragma once

#include "sql/core/translate/emitter/loop/loop_body.hpp"
#include "sql/core/translate/emitter/loop/loop_close.hpp"
#include "sql/core/translate/emitter/loop/loop_open.hpp"
#include "sql/core/translate/emitter/loop/loop_setup.hpp"
