#!/usr/bin/env bash
# The C++ sources keep to the 120 columns of .clang-format: lists every line past it and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
long=$(git ls-files '*.cpp' '*.hpp' '*.h' | xargs awk 'length > 120 { printf "%s:%d: %d columns\n", FILENAME, FNR, length }')
if [[ -n $long ]]; then
  printf '%s\n' "$long"
  echo "lines longer than 120 columns (reflow them, e.g. clang-format --lines=N:N)" >&2
  exit 1
fi
