#!/usr/bin/env bash
# Installs what building and testing meridra needs, skipping what is already there:
# Debian packages (C++ test and benchmark libraries, RE2, nlohmann-json, SLEEF vector maths, ccache) and the Python build and
# test tools. Safe to run again.
set -euo pipefail

DEB_PACKAGES=(g++ pkg-config libgtest-dev libre2-dev nlohmann-json3-dev libbenchmark-dev libsleef-dev ccache)
missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
  echo "setup: installing ${missing[*]}"
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

PY=${PYTHON:-python3}
need=()
"$PY" -c "import scikit_build_core" 2>/dev/null || need+=("scikit-build-core>=0.10")
"$PY" -c "import pytest" 2>/dev/null || need+=(pytest)
"$PY" -c "import numpy" 2>/dev/null || need+=(numpy)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja)
if ((${#need[@]})); then
  echo "setup: pip installing ${need[*]}"
  "$PY" -m pip install -q "${need[@]}"
fi
