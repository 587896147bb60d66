"""The main job, examples/quickstart.py, runs to its end and shows what users come for: CRSs from EPSG
codes with their names and areas of use, and a transformation between two codes."""
import os
import subprocess
import sys
from pathlib import Path

import meridra

EXAMPLES = Path(__file__).resolve().parents[2] / "examples"


def test_quickstart_runs_and_shows_epsg_codes():
    env = dict(os.environ)
    # The module under test, wherever it was imported from (a build tree or site-packages).
    env["PYTHONPATH"] = os.pathsep.join([str(Path(meridra.__file__).resolve().parent), env.get("PYTHONPATH", "")])
    done = subprocess.run([sys.executable, "quickstart.py"], cwd=EXAMPLES, env=env, capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    out = done.stdout
    assert "EPSG:27700: OSGB36 / British National Grid, projected" in out
    assert "area of use: longitude -9.01 to 2.01, latitude 49.75 to 61.01" in out
    assert "lat 51.4778, lon -0.0015 -> E 538883.158, N 177320.306" in out
    assert "is EPSG:32631" in out
