"""The module carries RE2 inside itself: importing it maps no RE2 shared library into the process, so an
installation works where no RE2 is installed."""

import subprocess
import sys

import pytest


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/maps")
def test_importing_the_module_loads_no_re2_library():
    code = "import meridra, sys; sys.stdout.write(open('/proc/self/maps').read())"
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    mapped = {line.split()[-1] for line in run.stdout.splitlines() if "/" in line}
    assert any("meridra" in path for path in mapped)
    assert [path for path in mapped if "libre2" in path] == []
