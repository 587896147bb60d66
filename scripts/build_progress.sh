#!/usr/bin/env bash
# Reads the output of a pip install of meridra (pip -v) as it comes and prints what a person watching
# needs: the build's stages, the build's progress every 5 per cent, and the install's result, each line
# after the prefix given as the first argument. Everything else is left out.
set -euo pipefail
who=${1:-build}
shown=0
while IFS= read -r line; do
  line=${line#"${line%%[![:space:]]*}"}
  if [[ $line =~ ^\*\*\*\ (.*)$ ]]; then
    echo "$who:   ${BASH_REMATCH[1]}"
  elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
    step=${BASH_REMATCH[1]} steps=${BASH_REMATCH[2]}
    pct=$((100 * step / steps))
    ((step <= 1)) && shown=0
    if ((step == 1 || step == steps || pct >= shown + 5)); then
      echo "$who:   build step $step of $steps ($pct%)"
      shown=$pct
    fi
  elif [[ $line == "ninja: no work to do"* ]]; then
    echo "$who:   nothing to compile: the build is up to date"
  elif [[ $line == "Successfully installed "* ]]; then
    echo "$who:   $line"
  fi
done
