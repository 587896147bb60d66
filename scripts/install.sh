#!/usr/bin/env bash
# Builds and installs the meridra module with pip. With --with-tests the same build also compiles the
# C++ test binaries and the SQL shell they drive, so the tests and the installed module come from one
# compilation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY=${PYTHON:-python3}
JOBS=${MERIDRA_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$JOBS
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
args=(-Cbuild-dir=build/pip)
if [[ ${1:-} == --with-tests ]]; then
  args+=(-Ccmake.define.MERIDRA_BUILD_TESTS=ON -Ccmake.define.MERIDRA_BUILD_TOOLS=ON)
fi
"$PY" -m pip install -q --no-build-isolation "${args[@]}" .
