#!/usr/bin/env bash
# Installs meridra and runs its main job, with a line for each stage (the install shows the build's
# progress as it compiles).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "quickstart: installing meridra (scripts/install.sh)"
bash scripts/install.sh
echo "quickstart: running the main job (examples/quickstart.py)"
cd examples
"${PYTHON:-python3}" quickstart.py
