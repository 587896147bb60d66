"""The include rules of the source tree: within crs/ no include closes a loop, which would make one of its
files include another that stands above it. Each case lays out a small tree of its own and runs the
repository's check on it."""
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


LOOP_RULE = "include rule broken: no include in crs/ runs upward"


@pytest.mark.parametrize("files, loop", [
    # The two files of one loop, through a header and the other's .cpp.
    ({"crs/tables.hpp": [], "crs/tables.cpp": ["crs/tables.hpp", "crs/builder.hpp"],
      "crs/builder.hpp": ["crs/conversion.hpp"], "crs/builder.cpp": ["crs/builder.hpp", "crs/tables.hpp"]},
     ['crs/tables.cpp:2:#include "crs/builder.hpp"', 'crs/builder.cpp:2:#include "crs/tables.hpp"']),
    # Three files, one in a subfolder.
    ({"crs/a.cpp": ["crs/b.hpp"], "crs/b.hpp": ["crs/factory/c.hpp"], "crs/factory/c.cpp": ["crs/a.hpp"]},
     ['crs/a.cpp:1:#include "crs/b.hpp"', 'crs/b.hpp:1:#include "crs/factory/c.hpp"',
      'crs/factory/c.cpp:1:#include "crs/a.hpp"']),
])
def test_an_include_that_closes_a_loop_in_crs_is_refused_with_its_lines(tmp_path, files, loop):
    code, out = check(tmp_path, files)
    assert code == 1
    assert LOOP_RULE in out
    for line in loop:
        assert line in out
    # Only the loop's own lines are named.
    named = [line.strip() for line in out.splitlines() if '#include' in line]
    assert sorted(named) == sorted(loop)


def test_includes_that_run_one_way_pass(tmp_path):
    # A file and its header are one; many files may share what stands under them.
    code, out = check(tmp_path, {
        "crs/tables.hpp": [], "crs/tables.cpp": ["crs/tables.hpp"],
        "crs/builder.hpp": ["crs/tables.hpp"], "crs/builder.cpp": ["crs/builder.hpp", "crs/tables.hpp"],
        "crs/wkt/reader.cpp": ["crs/builder.hpp", "crs/tables.hpp"],
    })
    assert LOOP_RULE not in out
    assert code == 0, out

