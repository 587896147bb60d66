"""The include rules of the source tree: within no folder does an include close a loop, which would make one
of its files include another that stands above it, and the top folders include one another in no loop. Each
case lays out a small tree of its own and runs the repository's check on it."""
import shutil
import subprocess
from pathlib import Path

import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check_includes.sh"


def check(tree, files):
    (tree / "scripts").mkdir()
    shutil.copy(SCRIPT, tree / "scripts")
    for name, includes in files.items():
        path = tree / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(f'#include "{i}"\n' for i in includes))
    done = subprocess.run(["bash", str(tree / "scripts" / "check_includes.sh")], capture_output=True, text=True)
    return done.returncode, done.stdout


def loop_rule(folder):
    return f"include rule broken: no include in {folder}/ runs upward"


FOLDER_RULE = "include rule broken: no include runs upward between the folders of src/"


@pytest.mark.parametrize("files, rule, loop", [
    # The two files of one loop, through a header and the other's .cpp.
    ({"crs/tables.hpp": [], "crs/tables.cpp": ["crs/tables.hpp", "crs/builder.hpp"],
      "crs/builder.hpp": ["crs/conversion.hpp"], "crs/builder.cpp": ["crs/builder.hpp", "crs/tables.hpp"]},
     loop_rule("crs"),
     ['crs/tables.cpp:2:#include "crs/builder.hpp"', 'crs/builder.cpp:2:#include "crs/tables.hpp"']),
    # Three files, one in a subfolder.
    ({"crs/a.cpp": ["crs/b.hpp"], "crs/b.hpp": ["crs/factory/c.hpp"], "crs/factory/c.cpp": ["crs/a.hpp"]},
     loop_rule("crs"),
     ['crs/a.cpp:1:#include "crs/b.hpp"', 'crs/b.hpp:1:#include "crs/factory/c.hpp"',
      'crs/factory/c.cpp:1:#include "crs/a.hpp"']),
    # Any other folder: the CRS database access, a folder deep in the SQL engine, the geodesic kernel.
    ({"db/operation_ends.cpp": ["db/operation_ends.hpp", "db/operation_lists.hpp"],
      "db/operation_lists.cpp": ["db/operation_lists.hpp", "db/operation_ends.hpp"]},
     loop_rule("db"),
     ['db/operation_ends.cpp:2:#include "db/operation_lists.hpp"',
      'db/operation_lists.cpp:2:#include "db/operation_ends.hpp"']),
    ({"sql/core/types/value.cpp": ["sql/core/types/value.hpp", "sql/core/types/value_order.hpp"],
      "sql/core/types/value_order.hpp": ["sql/core/types/value.hpp"]},
     loop_rule("sql"),
     ['sql/core/types/value.cpp:2:#include "sql/core/types/value_order.hpp"',
      'sql/core/types/value_order.hpp:1:#include "sql/core/types/value.hpp"']),
    ({"engine/geodesic/geodesic.cpp": ["engine/geodesic/geodesic_line.hpp"],
      "engine/geodesic/geodesic_line.hpp": ["engine/geodesic/geodesic.hpp"]},
     loop_rule("engine"),
     ['engine/geodesic/geodesic.cpp:1:#include "engine/geodesic/geodesic_line.hpp"',
      'engine/geodesic/geodesic_line.hpp:1:#include "engine/geodesic/geodesic.hpp"']),
    # Two top folders that no other rule orders, each including the other.
    ({"common/a.hpp": ["compression/b.hpp"], "compression/b.cpp": ["compression/b.hpp", "common/a.hpp"]},
     FOLDER_RULE,
     ['common/a.hpp:1:#include "compression/b.hpp"', 'compression/b.cpp:2:#include "common/a.hpp"']),
])
def test_an_include_that_closes_a_loop_is_refused_with_its_lines(tmp_path, files, rule, loop):
    code, out = check(tmp_path, files)
    assert code == 1
    assert rule in out
    for line in loop:
        assert line in out
    # Only the loop's own lines are named.
    named = [line.strip() for line in out.splitlines() if '#include' in line]
    assert sorted(named) == sorted(loop)


def test_includes_that_run_one_way_pass(tmp_path):
    # A file and its header are one; many files may share what stands under them, in any folder.
    code, out = check(tmp_path, {
        "crs/tables.hpp": [], "crs/tables.cpp": ["crs/tables.hpp"],
        "crs/builder.hpp": ["crs/tables.hpp"], "crs/builder.cpp": ["crs/builder.hpp", "crs/tables.hpp"],
        "crs/wkt/reader.cpp": ["crs/builder.hpp", "crs/tables.hpp", "common/ascii.hpp"],
        "sql/core/types/value.hpp": [], "sql/core/types/value.cpp": ["sql/core/types/integer_order.hpp"],
        "sql/core/types/value_order.hpp": ["sql/core/types/value.hpp", "sql/core/types/integer_order.hpp"],
        "sql/core/types/value_order.cpp": ["sql/core/types/value_order.hpp", "common/ascii.hpp"],
        "common/ascii.hpp": [], "common/ascii.cpp": ["common/ascii.hpp"],
    })
    assert "include rule broken" not in out
    assert code == 0, out



def test_the_source_tree_keeps_every_include_rule():
    # The repository's own tree: no include runs upward in any folder, and no rule is broken elsewhere.
    done = subprocess.run(["bash", str(SCRIPT)], capture_output=True, text=True)
    assert "include rule" not in done.stdout, done.stdout
    assert done.returncode == 0, done.stdout + done.stderr
