#!/usr/bin/env bash
# Installs what building and testing meridra needs, skipping what is already there:
# Debian packages (C++ test and benchmark libraries, nlohmann-json, ccache), RE2 built from its source as a
# position-independent archive, and the Python build and test tools. Safe to run again.
set -euo pipefail

DEB_PACKAGES=(g++ make curl xz-utils perl unicode-data pkg-config libgtest-dev nlohmann-json3-dev libbenchmark-dev ccache)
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

# RE2 is linked statically into the module, a shared object, so its archive must be position-independent;
# the distribution's libre2.a is not. Build the same release the distribution ships (20220601) from its
# Debian source tarball, checked against a pinned SHA-256 before anything in it is unpacked or run, into a
# fixed prefix outside the repository; skipped once that prefix holds the archive of this source.
RE2_PREFIX=${MERIDRA_RE2_PREFIX:-/opt/meridra-deps/re2-pic}
RE2_TARBALL=re2_20220601+dfsg.orig.tar.xz
RE2_URL=http://deb.debian.org/debian/pool/main/r/re2/$RE2_TARBALL
RE2_SHA256=3bc61251da3b0b97be40a8a127818c517c62516e4eda11fc901d29496663df54
if [[ ! -f $RE2_PREFIX/lib/libre2.a || $(cat "$RE2_PREFIX/SOURCE-SHA256" 2>/dev/null) != "$RE2_SHA256" ]]; then
  echo "setup: building a position-independent RE2 archive into $RE2_PREFIX"
  if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  curl -fsSL --retry 3 -o "$work/$RE2_TARBALL" "$RE2_URL"
  echo "$RE2_SHA256  $work/$RE2_TARBALL" | sha256sum -c --quiet -
  tar -xJf "$work/$RE2_TARBALL" -C "$work"
  src=$work/re2-2022-06-01
  # Debian's tarball leaves out the generated Unicode and Perl class tables; they are made again from the
  # Unicode data files of the unicode-data package, as Debian's own build does (its scripts otherwise
  # fetch the files from the web, through a Python 2 compatibility module).
  sed -i -e 's|^_UNICODE_DIR = .*|_UNICODE_DIR = "/usr/share/unicode"|' \
         -e 's|^from six.moves import urllib$|import urllib.request|' "$src/re2/unicode.py"
  # Only the library: no tests, no shared object; -O2 like the rest of the build.
  re2_make=(make -s -C "$src" REBUILD_TABLES=1 CXXFLAGS="-O2 -fPIC")
  "${re2_make[@]}" -j "${MERIDRA_JOBS:-2}" obj/libre2.a >/dev/null
  staged=$work/stage
  "${re2_make[@]}" prefix="$staged" static-install >/dev/null
  echo "$RE2_SHA256" >"$staged/SOURCE-SHA256"
  # Moved into place whole, so an interrupted run never leaves a prefix that looks finished.
  "${SUDO[@]}" mkdir -p "$(dirname "$RE2_PREFIX")"
  "${SUDO[@]}" rm -rf "$RE2_PREFIX" "$RE2_PREFIX.partial"
  "${SUDO[@]}" cp -a "$staged" "$RE2_PREFIX.partial"
  "${SUDO[@]}" mv "$RE2_PREFIX.partial" "$RE2_PREFIX"
  rm -rf "$work"
  trap - EXIT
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
