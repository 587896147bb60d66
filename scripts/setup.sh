#!/usr/bin/env bash
# Installs what building and testing meridra needs, skipping what is already there:
# Debian packages (C++ test and benchmark libraries, nlohmann-json, ccache), the Python build and test tools,
# and RE2 and SLEEF built from their Debian source as position-independent archives. Safe to run again.
set -euo pipefail

if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi

DEB_PACKAGES=(g++ make curl xz-utils perl unicode-data pkg-config libgtest-dev nlohmann-json3-dev libbenchmark-dev ccache)
missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

PY=${PYTHON:-python3}
need=()
"$PY" -c "import scikit_build_core" 2>/dev/null || need+=("scikit-build-core>=0.10")
"$PY" -c "import pytest" 2>/dev/null || need+=(pytest)
"$PY" -c "import numpy" 2>/dev/null || need+=(numpy)
# The missing values of pandas' nullable columns are tested with pandas itself (a few seconds to install).
"$PY" -c "import pandas" 2>/dev/null || need+=(pandas)
"$PY" -c "import mypy" 2>/dev/null || need+=(mypy)
"$PY" -c "import mpmath" 2>/dev/null || need+=(mpmath)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja)
if ((${#need[@]})); then
  echo "setup: pip installing ${need[*]}"
  "$PY" -m pip install -q "${need[@]}"
fi

# RE2 and SLEEF are linked statically into the module, a shared object, so their archives must be
# position-independent; the distribution ships none such. Each is built from a Debian source tarball,
# checked against a pinned SHA-256 before anything in it is unpacked or run, into a fixed prefix outside
# the repository, and moved there whole, so an interrupted run never leaves a prefix that looks finished.
# Skipped once the prefix holds the archive built from that very tarball.
#   from_debian_source NAME PREFIX ARCHIVE URL SHA256 BUILD
# BUILD is called with the unpacked source folder and the folder to install into.
from_debian_source() {
  local name=$1 prefix=$2 archive=$3 url=$4 sha256=$5 build=$6
  if [[ -f $prefix/$archive && $(cat "$prefix/SOURCE-SHA256" 2>/dev/null) == "$sha256" ]]; then return 0; fi
  echo "setup: building a position-independent $name archive into $prefix"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  local tarball=$work/${url##*/}
  curl -fsSL --retry 3 -o "$tarball" "$url"
  echo "$sha256  $tarball" | sha256sum -c --quiet -
  mkdir "$work/src"
  tar -xf "$tarball" -C "$work/src" --strip-components=1
  "$build" "$work/src" "$work/stage"
  echo "$sha256" >"$work/stage/SOURCE-SHA256"
  "${SUDO[@]}" mkdir -p "$(dirname "$prefix")"
  "${SUDO[@]}" rm -rf "$prefix" "$prefix.partial"
  "${SUDO[@]}" cp -a "$work/stage" "$prefix.partial"
  "${SUDO[@]}" mv "$prefix.partial" "$prefix"
  rm -rf "$work"
  trap - EXIT
}

# RE2 20220601. Debian's tarball leaves out the generated Unicode and Perl class tables; they are made again
# from the Unicode data files of the unicode-data package, as Debian's own build does (its scripts otherwise
# fetch the files from the web, through a Python 2 compatibility module). Only the library: no tests, no
# shared object; -O2 like the rest of the build.
build_re2() {
  local src=$1 stage=$2
  sed -i -e 's|^_UNICODE_DIR = .*|_UNICODE_DIR = "/usr/share/unicode"|' \
         -e 's|^from six.moves import urllib$|import urllib.request|' "$src/re2/unicode.py"
  local re2_make=(make -s -C "$src" REBUILD_TABLES=1 CXXFLAGS="-O2 -fPIC")
  "${re2_make[@]}" -j "${MERIDRA_JOBS:-2}" obj/libre2.a >/dev/null
  "${re2_make[@]}" prefix="$stage" static-install >/dev/null
}
from_debian_source RE2 "${MERIDRA_RE2_PREFIX:-/opt/meridra-deps/re2-pic}" lib/libre2.a \
  http://deb.debian.org/debian/pool/main/r/re2/re2_20220601+dfsg.orig.tar.xz \
  3bc61251da3b0b97be40a8a127818c517c62516e4eda11fc901d29496663df54 build_re2

# SLEEF 3.9.0, the release Debian's pool serves, with CMake: only libsleef, static, -O2 -fPIC; no DFT or
# quad-precision library, no GNU ABI wrappers, no scalar library, no inline headers, no tests (so nothing
# looks for MPFR, OpenSSL, FFTW or OpenMP, and TLFloat, which its testers use and CMake would otherwise
# clone, stays off). Of the x86 families the kernels call purec, sse2, avx and avx512fnofma (the last comes
# with AVX-512 F); SSE4, FMA4 and AVX2 are left out, which nearly halves the build.
build_sleef() {
  local src=$1 stage=$2
  cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE=-O2 \
    -DCMAKE_C_FLAGS=-fPIC -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF \
    -DSLEEF_BUILD_DFT=OFF -DSLEEF_BUILD_QUAD=OFF -DSLEEF_BUILD_GNUABI_LIBS=OFF -DSLEEF_BUILD_SCALAR_LIB=OFF \
    -DSLEEF_BUILD_INLINE_HEADERS=OFF -DSLEEF_BUILD_TESTS=OFF -DSLEEF_ENABLE_TESTER4=OFF \
    -DSLEEF_ENABLE_TLFLOAT=OFF -DSLEEF_DISABLE_MPFR=ON -DSLEEF_DISABLE_SSL=ON -DSLEEF_DISABLE_FFTW=ON \
    -DSLEEF_DISABLE_OPENMP=ON -DSLEEF_DISABLE_SSE4=ON -DSLEEF_DISABLE_FMA4=ON -DSLEEF_DISABLE_AVX2=ON \
    -DSLEEF_SHOW_CONFIG=OFF -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
  cmake --build "$src/build" -j "${MERIDRA_JOBS:-2}" >/dev/null
  cmake --install "$src/build" >/dev/null
}
from_debian_source SLEEF "${MERIDRA_SLEEF_PREFIX:-/opt/meridra-deps/sleef-pic}" lib/libsleef.a \
  http://deb.debian.org/debian/pool/main/s/sleef/sleef_3.9.0.orig.tar.gz \
  b2a1acd3f1860299848b4e24238a4609fbb85761a1a85bac5573347b90d0440b build_sleef
