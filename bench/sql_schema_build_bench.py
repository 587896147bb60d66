"""Building a schema: N pairs of CREATE TABLE and CREATE INDEX in one transaction, fed to the SQL shell
(quorl_shell) against a new database file, for N of 500 to 4,000. Each line gives the fastest repeat's
wall and CPU time (user + system of the shell) and the CPU time a pair; a cost a pair that stays flat as
N grows is a build that grows linearly, one that doubles with N a quadratic one.

Each statement adds its rows to the schema table and its objects to the connection's schema; the aim is
that nothing it does reads or copies again every object made before it (a flat cost a pair).

Run against a build tree:
    python3 bench/sql_schema_build_bench.py build/dev/quorl_shell [--repeat R] [--sizes 500,1000,...]

Figures (CPU time of the shell, one run each, 8-core machine shared with other builds):
                  before            now
      500 pairs:    323 ms            143 ms (286 us a pair)
    1,000 pairs:  1,104 ms            268 ms (268 us a pair)
    2,000 pairs:  5,010 ms            562 ms (281 us a pair)
    4,000 pairs: 24,714 ms            987 ms (247 us a pair)
Before, every CREATE copied the connection's whole schema (each table's and each index's entry, twice:
once to load the new row into, once to publish it) and searched every table's indexes for the new name,
so a build of N objects cost N^2 entry copies. Now the schema's maps share their entries with every copy
(a copy costs a few pointers, a change copies a path of the tree it touches), an index is found by name
through a map, and a CREATE reads back the schema rows from its own first one on, found by a seek.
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
