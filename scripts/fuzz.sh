#!/usr/bin/env bash
# Builds the libFuzzer targets under AddressSanitizer and UBSan and runs each for a given time: fuzz_sql
# (SQL text against a small database), fuzz_dbfile (the bytes of a database file) and fuzz_crs_text (a CRS
# text or PROJ pipeline, read, written, identified and transformed). Not part of CI. Installs clang and
# its fuzzer and sanitizer runtimes when they are missing.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET=600] [JOBS=2] [TARGET...]
#   e.g. scripts/fuzz.sh 3600 4 fuzz_sql      fuzz_sql alone, an hour on 4 cores
#
# Work goes to build/fuzz (the build, the corpora, crash reproducers under build/fuzz/artifacts/<target>,
# each job's log and the targets' scratch files under build/fuzz/work/<target>). Each job runs for the
# whole time or until its first finding; the summary at the end gives per target the inputs run, the
# findings with the reason each job's log gives, and the exit status is 1 when there was any. A
# reproducer runs again with: (cd build/fuzz/work/<target> && ../../<target> <file>).
set -euo pipefail

SECONDS_PER_TARGET=${1:-600}
JOBS=${2:-2}
shift $(( $# > 2 ? 2 : $# ))
TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=(fuzz_sql fuzz_dbfile fuzz_crs_text)

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$ROOT/build/fuzz

missing=()
# clang 16 or later: the coordinate library makes aggregates with parentheses (C++20), which clang 14
# does not take.
for p in clang-16 libclang-rt-16-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then SUDO=(); else SUDO=(sudo); fi
  echo "fuzz: installing ${missing[*]}"
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# RE2 and the other libraries the configuration looks for.
bash "$ROOT/scripts/setup.sh" >/dev/null

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Release \
  -DMERIDRA_BUILD_FUZZ=ON -DMERIDRA_BUILD_TOOLS=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -Wno-dev >/dev/null
cmake --build "$BUILD" -j "$(( JOBS > 2 ? JOBS : 2 ))" --target "${TARGETS[@]}" quorl_shell

# Seeds: the statements of the SQL script tests, and small database files made by the shell.
seeds_sql=$BUILD/seeds/fuzz_sql
seeds_db=$BUILD/seeds/fuzz_dbfile
mkdir -p "$seeds_sql" "$seeds_db"
python3 - "$ROOT/tests/sql" "$seeds_sql" <<'PY'
import os, sys
src, out = sys.argv[1], sys.argv[2]
n = 0
for name in sorted(os.listdir(src)):
    if not name.endswith(".test"):
        continue
    block = []
    for line in open(os.path.join(src, name), encoding="utf-8").read().split("\n") + [""]:
        if line.startswith(("statement", "query", "#", "----")) or not line.strip():
            if block:
                open(os.path.join(out, f"{name}-{n}.sql"), "w").write("\n".join(block) + "\n")
                n += 1
                block = []
            continue
        block.append(line)
PY
# Seeds kept with the targets: small scripts that once showed a fault, and the CRS texts fuzz_crs_text
# starts from (texts of a few dozen codes in each form, and pipelines).
for target in "${TARGETS[@]}"; do
  if [[ -d "$ROOT/tests/fuzz/seeds/$target" ]]; then
    mkdir -p "$BUILD/seeds/$target"
    cp "$ROOT/tests/fuzz/seeds/$target"/* "$BUILD/seeds/$target/"
  fi
done
make_db() {
  local file=$seeds_db/$1.db
  rm -f "$file" "$file-wal"
  "$BUILD/quorl_shell" "$file" >/dev/null 2>&1 <<<"$2" || true
  # The seed is the database file with its log checkpointed into it.
  "$BUILD/quorl_shell" "$file" >/dev/null 2>&1 <<<"PRAGMA wal_checkpoint(TRUNCATE);" || true
  rm -f "$file-wal"
}
make_db rows "CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT, b); CREATE INDEX ta ON t(a);
INSERT INTO t(a, b) VALUES ('x', 1), ('y', 2.5), (NULL, x'00ff');"
make_db overflow "CREATE TABLE big(a, b); INSERT INTO big VALUES (zeroblob(9000), 'after');
CREATE TABLE w(k PRIMARY KEY, v) WITHOUT ROWID; INSERT INTO w VALUES ('k', 1), ('l', 2);"
make_db many "CREATE TABLE m(a, b UNIQUE);
INSERT INTO m SELECT x, hex(x) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400) SELECT x FROM c);
DELETE FROM m WHERE a % 3 = 0; CREATE VIEW v AS SELECT count(*) FROM m;
CREATE TRIGGER tr AFTER INSERT ON m BEGIN SELECT 1; END;"

status=0
summary=()
for target in "${TARGETS[@]}"; do
  corpus=$BUILD/corpus/$target
  artifacts=$BUILD/artifacts/$target
  work=$BUILD/work/$target
  mkdir -p "$corpus" "$artifacts"
  rm -rf "$work"
  mkdir -p "$work"
  find "$artifacts" -type f | sort >"$work/artifacts-before"
  echo "fuzz: $target for ${SECONDS_PER_TARGET}s with $JOBS jobs (logs in $work)"
  # Run in the work folder: the job logs and whatever files the inputs make land there (fuzz_sql keeps
  # them in a scratch folder of its own). A 30 s statement is a hang (the harness interrupts statements
  # after 1 s).
  (cd "$work" && "$BUILD/$target" "$corpus" "$BUILD/seeds/$target" -jobs="$JOBS" -workers="$JOBS" \
      -max_total_time="$SECONDS_PER_TARGET" -timeout=30 -rss_limit_mb=4096 -malloc_limit_mb=2200 \
      -max_len=65536 -close_fd_mask=1 -artifact_prefix="$artifacts/" -print_final_stats=1) >"$work/run.log" 2>&1 ||
    status=1
  runs=$(cat "$work"/fuzz-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' |
         awk '{ n += $1 } END { print n + 0 }')
  find "$artifacts" -type f | sort | comm -13 "$work/artifacts-before" - >"$work/artifacts-new"
  found=$(wc -l <"$work/artifacts-new")
  if ((found > 0)); then
    status=1
    summary+=("$target: $runs inputs, $found new finding(s):")
    while IFS= read -r line; do summary+=("  $line"); done < <(
      cat "$work"/fuzz-*.log 2>/dev/null |
        grep -E '^fuzz_sql: |^escaped exception|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|terminate called|what\(\): ' |
        sort | uniq -c | sort -rn | head -20)
    while IFS= read -r file; do summary+=("  reproducer: $file"); done < <(head -20 "$work/artifacts-new")
  else
    summary+=("$target: $runs inputs, no finding")
  fi
done
echo "fuzz: summary (${SECONDS_PER_TARGET}s per target, $JOBS jobs)"
printf '  %s\n' "${summary[@]}"
echo "fuzz: all findings so far in $BUILD/artifacts:"
find "$BUILD/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort
exit $status
