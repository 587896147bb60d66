#!/usr/bin/env bash
# Developer loop: builds everything with the C++ tests in build/dev (no install), runs ctest, then runs
# pytest against the module built there. Pass ctest/pytest filters through the environment:
#   CTEST_ARGS="-R engine" PYTEST_ARGS="-k coordinate" bash scripts/dev-test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The layers first: an include running upward fails before anything is built.
bash scripts/check_includes.sh
JOBS=${MERIDRA_JOBS:-4}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
if [[ ! -f build/dev/build.ninja ]]; then
  cmake -S . -B build/dev -G Ninja -DMERIDRA_BUILD_TESTS=ON -DMERIDRA_BUILD_TOOLS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build/dev -j "$JOBS"
ctest --test-dir build/dev --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
PYTHONPATH="$PWD/build/dev" python3 -m pytest -q -p no:cacheprovider tests/python ${PYTEST_ARGS:-}
