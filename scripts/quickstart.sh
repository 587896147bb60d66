#!/usr/bin/env bash
# Installs meridra and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install.sh
cd examples
"${PYTHON:-python3}" quickstart.py
