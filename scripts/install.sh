#!/usr/bin/env bash
# Builds and installs the meridra module with pip. With --with-tests the same build also compiles the
# C++ test binaries and the SQL shell they drive, so the tests and the installed module come from one
# compilation. Prints a line per stage and the compiler's progress; pip's whole output goes to
# build/pip-install.log (shown in part when the install fails). The build folder (build/pip) is kept, so
# installing an unchanged tree again compiles nothing. MERIDRA_JOBS caps the compiler jobs (default: one
# per core).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "install: checking what the build needs (scripts/setup.sh)"
bash scripts/setup.sh
PY=${PYTHON:-python3}
JOBS=${MERIDRA_JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$JOBS
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
args=(-Cbuild-dir=build/pip)
if [[ ${1:-} == --with-tests ]]; then
  args+=(-Ccmake.define.MERIDRA_BUILD_TESTS=ON -Ccmake.define.MERIDRA_BUILD_TOOLS=ON)
fi
mkdir -p build
log=build/pip-install.log
echo "install: building and installing the module with pip, $JOBS compiler jobs (a first build compiles" \
  "about 600 files, or 950 with the tests: minutes; a later one only what changed)"
# pip -v passes the build's output on as it comes: of it, the stages and the compiler's count are shown.
set +e
"$PY" -m pip install -v --no-build-isolation "${args[@]}" . 2>&1 | tee "$log" | bash scripts/build_progress.sh install
status=${PIPESTATUS[0]}
set -e
if ((status != 0)); then
  echo "install: pip failed (exit status $status); the end of $log:"
  tail -n 40 "$log"
  exit "$status"
fi
