"""The module needs nothing at run time beyond the C and C++ runtimes: RE2 and SLEEF are linked into it, so
an installation works where neither RE2 nor SLEEF is installed."""

import shutil
import subprocess
import sys

import pytest

import meridra

# The runtimes every C++ extension loads, by the start of their file names.
RUNTIMES = ("linux-vdso.so", "libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux")

linux_only = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads ELF dependencies")


@linux_only
@pytest.mark.skipif(shutil.which("ldd") is None, reason="needs ldd")
def test_the_module_depends_on_the_runtimes_alone():
    run = subprocess.run(["ldd", meridra.__file__], capture_output=True, text=True, check=True)
    names = [line.split()[0].rsplit("/", 1)[-1] for line in run.stdout.splitlines() if line.strip()]
    assert names, run.stdout
    assert [n for n in names if not n.startswith(RUNTIMES)] == []


@linux_only
def test_importing_the_module_maps_no_re2_or_sleef_library():
    code = "import meridra, sys; sys.stdout.write(open('/proc/self/maps').read())"
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    mapped = {line.split()[-1] for line in run.stdout.splitlines() if "/" in line}
    assert any("meridra" in path for path in mapped)
    assert [path for path in mapped if "libre2" in path or "libsleef" in path] == []
