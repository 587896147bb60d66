#!/usr/bin/env bash
# Installs meridra (building the C++ tests with it) and runs every test: the C++ suites through ctest,
# then the Python suite through pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
# The layers first: an include running upward fails before anything is built.
bash scripts/check_includes.sh
bash scripts/check_line_length.sh
bash scripts/install.sh --with-tests
JOBS=${MERIDRA_JOBS:-$(nproc)}
ctest --test-dir build/pip --output-on-failure -j "$JOBS"
PY=${PYTHON:-python3}
# Run from the tests folder so that the installed module is imported, not the source tree.
cd tests/python
"$PY" -m pytest -q -p no:cacheprovider .
