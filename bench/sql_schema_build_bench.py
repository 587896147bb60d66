"""Building a schema: N pairs of CREATE TABLE and CREATE INDEX in one transaction, fed to the SQL shell
(quorl_shell) against a new database file, for N of 500 to 4,000. Each line gives the fastest repeat's
wall and CPU time (user + system of the shell) and the CPU time a pair; a cost a pair that stays flat as
N grows is a build that grows linearly, one that doubles with N a quadratic one.

Each statement adds its rows to the schema table and its objects to the connection's schema; the aim is
that nothing it does reads or copies again every object made before it (a flat cost a pair).

Run against a build tree:
    python3 bench/sql_schema_build_bench.py build/dev/quorl_shell [--repeat R] [--sizes 500,1000,...]

Figures (CPU time of the shell, 8-core machine shared with other builds, wall times 3 to 6 times these):
      500 pairs:    636 ms (1,272 us a pair)
    1,000 pairs:  3,814 ms (3,814 us a pair)
    2,000 pairs: 16,811 ms (8,405 us a pair)
    4,000 pairs: past 300 s of wall time
These are the figures of the build this script came with too: the step below is found, not yet removed.
The cost a pair grows with the schema: every CREATE copies the connection's whole schema (each table's
and each index's entry, twice: once to load the new row into, once to publish it) and frees the copy it
replaces, so a build of N objects costs N^2 entry copies; a perf profile of 1,500 pairs puts 60 % of the
time in those copies and frees and 6 % in the search of every index for a name (find_index_by_name).
"""
import argparse
import os
import tempfile

from sql_shell_bench import run_shell


def script(pairs):
    lines = ["BEGIN;"]
    for i in range(pairs):
        lines.append(f"CREATE TABLE t{i}(id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL);")
        lines.append(f"CREATE INDEX t{i}_a ON t{i}(a, b);")
    lines.append("COMMIT;")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--sizes", default="500,1000,2000,4000")
    parser.add_argument("--timeout", type=float, default=300.0)
    args = parser.parse_args()
    shell = os.path.abspath(args.shell)
    with tempfile.TemporaryDirectory() as work:
        for pairs in (int(n) for n in args.sizes.split(",")):
            best = None
            for attempt in range(args.repeat):
                database = os.path.join(work, f"schema{pairs}_{attempt}.db")
                got = run_shell(shell, database, script(pairs), args.timeout)
                if got is None:
                    best = None
                    break
                best = got if best is None else (min(best[0], got[0]), min(best[1], got[1]))
            if best is None:
                print(f"{pairs:6} pairs  did not end within {args.timeout:.0f} s")
                continue
            wall, cpu = best
            print(f"{pairs:6} pairs {wall * 1e3:10.1f} ms wall {cpu * 1e3:10.1f} ms cpu {cpu * 1e6 / pairs:9.1f} us/pair")


if __name__ == "__main__":
    main()
