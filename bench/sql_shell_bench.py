"""Statements as a user runs them: SQL text fed to the SQL shell (quorl_shell) against a database file,
each case timed from outside as the shell's run of its script less the run of an empty script. Each
line gives the fastest repeat's wall time and CPU time (user + system of the shell), per row where the
case has a row count; the CPU time shows the cost itself when other work shares the machine.

  insert/statement    20,000 one-row INSERT statements in one transaction       goal: at most 8 us a row
  insert/values       20 INSERTs of 1,000-row VALUES in one transaction         goal: at most 8 us a row
  group_by/integer    SELECT g, count(*), sum(v) FROM big GROUP BY g (1M rows)  goal: at most 1 us a row
  group_by/text       the same grouped by a text column of 100 values          goal: at most 1 us a row
  order_by_limit/10   SELECT id, s, v FROM big ORDER BY v DESC, id LIMIT 10     goal: within 1.5 x scan
  order_by_limit/off  the same with LIMIT 10 OFFSET 1000                        goal: within 1.5 x scan
  scan                SELECT id, s, v FROM big WHERE v < 0 (reads every row, none out)
  cte_join/...        WITH m AS (SELECT g, sum(v) s FROM t GROUP BY g) SELECT count(*) FROM m a JOIN m b
                      ON a.g = b.g, over 16,000 rows in 1,000 groups and 100,000 rows in 20,000 groups
  totals_join/...     t joined to its own per-group totals, on the same tables
  .../temp            the same through TEMP tables (CREATE TEMP TABLE ... AS, then the join): the goal is
                      within twice that route

Run against a build tree:
    python3 bench/sql_shell_bench.py build/dev/quorl_shell [--repeat R] [--only NAME] [--timeout S]
A case that runs longer than the timeout is shown as such (the unbounded joins of old builds).
"""
import argparse
import os
import resource
import shutil
import subprocess
import tempfile
import time

DIGITS = "CREATE TABLE d(x INTEGER);\nINSERT INTO d VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);\n"

ORDERS = "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER, t TEXT, amount REAL, note TEXT);\n"

# big: 1,000,000 rows; g in 0..999 spread over the rows, v in 0..999, s one of 100 texts.
BIG = DIGITS + """CREATE TABLE big(id INTEGER PRIMARY KEY, g INTEGER, v INTEGER, s TEXT);
INSERT INTO big(g, v, s) SELECT (a.x * 7 + b.x * 131 + c.x * 13 + e.x * 1009 + f.x * 17 + h.x) % 1000,
  a.x + b.x * 10 + c.x * 100, 'row' || (a.x + 10 * b.x) FROM d a, d b, d c, d e, d f, d h;
"""


def groups_fixture(rows, groups):
    # t: `rows` rows whose g takes `groups` values, each about as often.
    return DIGITS + f"""CREATE TABLE t(id INTEGER PRIMARY KEY, g INTEGER, v INTEGER);
INSERT INTO t(g, v) SELECT (a.x + b.x * 10 + c.x * 100 + e.x * 1000 + f.x * 10000) * 7919 % {groups}, a.x + c.x
  FROM d a, d b, d c, d e, d f LIMIT {rows};
"""


def insert_statements(n):
    lines = ["BEGIN;"]
    for i in range(1, n + 1):
        lines.append(f"INSERT INTO orders VALUES ({i}, {i * 7919 % 5000}, '2024-01-{i % 28 + 1:02d} 10:{i % 60:02d}:00', "
                     f"{i * 37 % 100000 / 100}, 'note {i}');")
    lines.append("COMMIT;")
    return "\n".join(lines) + "\n"


def insert_values(statements, rows):
    lines = ["BEGIN;"]
    for s in range(statements):
        values = []
        for r in range(rows):
            i = s * rows + r + 1
            values.append(f"({i}, {i * 7919 % 5000}, '2024-01-{i % 28 + 1:02d} 10:{i % 60:02d}:00', "
                          f"{i * 37 % 100000 / 100}, 'note {i}')")
        lines.append("INSERT INTO orders VALUES " + ", ".join(values) + ";")
    lines.append("COMMIT;")
    return "\n".join(lines) + "\n"


CTE_JOIN = ("WITH m AS (SELECT g, sum(v) s FROM t GROUP BY g) "
            "SELECT count(*), sum(a.s) FROM m a JOIN m b ON a.g = b.g;\n")
CTE_JOIN_TEMP = ("CREATE TEMP TABLE m AS SELECT g, sum(v) s FROM t GROUP BY g;\n"
                 "SELECT count(*), sum(a.s) FROM m a JOIN m b ON a.g = b.g;\n")
TOTALS_JOIN = ("SELECT count(*), sum(m.s) FROM t JOIN (SELECT g, sum(v) s FROM t GROUP BY g) m "
               "ON t.g = m.g;\n")
TOTALS_JOIN_TEMP = ("CREATE TEMP TABLE m AS SELECT g, sum(v) s FROM t GROUP BY g;\n"
                    "SELECT count(*), sum(m.s) FROM t JOIN m ON t.g = m.g;\n")

SMALL = groups_fixture(16000, 1000)
LARGE = groups_fixture(100000, 20000)

# (name, fixture script, timed script, rows the time is divided by or None, writes the database)
CASES = [
    ("insert/statement", ORDERS, insert_statements(20000), 20000, True),
    ("insert/values", ORDERS, insert_values(20, 1000), 20000, True),
    ("group_by/integer", BIG, "SELECT g, count(*), sum(v) FROM big GROUP BY g;\n", 1000000, False),
    ("group_by/text", BIG, "SELECT s, count(*), sum(v) FROM big GROUP BY s;\n", 1000000, False),
    ("scan", BIG, "SELECT id, s, v FROM big WHERE v < 0;\n", 1000000, False),
    ("order_by_limit/10", BIG, "SELECT id, s, v FROM big ORDER BY v DESC, id LIMIT 10;\n", 1000000, False),
    ("order_by_limit/off", BIG, "SELECT id, s, v FROM big ORDER BY v DESC, id LIMIT 10 OFFSET 1000;\n", 1000000,
     False),
    ("cte_join/1000", SMALL, CTE_JOIN, None, False),
    ("cte_join/1000/temp", SMALL, CTE_JOIN_TEMP, None, False),
    ("totals_join/1000", SMALL, TOTALS_JOIN, None, False),
    ("totals_join/1000/temp", SMALL, TOTALS_JOIN_TEMP, None, False),
    ("cte_join/20000", LARGE, CTE_JOIN, None, False),
    ("cte_join/20000/temp", LARGE, CTE_JOIN_TEMP, None, False),
    ("totals_join/20000", LARGE, TOTALS_JOIN, None, False),
    ("totals_join/20000/temp", LARGE, TOTALS_JOIN_TEMP, None, False),
]


def run_shell(shell, database, script, timeout):
    """Wall and CPU seconds of one shell run; None when it ran past the timeout."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    try:
        done = subprocess.run([shell, database], input=script.encode(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        raise SystemExit(f"the shell failed: {done.stderr.decode(errors='replace')}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shell")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    shell = os.path.abspath(args.shell)
    with tempfile.TemporaryDirectory() as work:
        fixtures = {}
        empty = os.path.join(work, "empty.db")
        startup = min(run_shell(shell, empty, "", None) for _ in range(5))
        for name, fixture, script, rows, writes in CASES:
            if args.only and args.only not in name:
                continue
            if fixture not in fixtures:
                path = os.path.join(work, f"fixture{len(fixtures)}.db")
                run_shell(shell, path, fixture, None)
                fixtures[fixture] = path
            best = None
            for _ in range(args.repeat):
                database = fixtures[fixture]
                if writes:
                    database = os.path.join(work, "written.db")
                    shutil.copyfile(fixtures[fixture], database)
                got = run_shell(shell, database, script, args.timeout)
                if got is None:
                    best = None
                    break
                best = got if best is None else (min(best[0], got[0]), min(best[1], got[1]))
            if best is None:
                print(f"{name:24} did not end within {args.timeout:.0f} s")
                continue
            wall, cpu = best[0] - startup[0], best[1] - startup[1]
            if rows:
                print(f"{name:24} {wall * 1e6 / rows:8.3f} us/row wall {cpu * 1e6 / rows:8.3f} us/row cpu")
            else:
                print(f"{name:24} {wall * 1e3:10.1f} ms wall {cpu * 1e3:10.1f} ms cpu")


if __name__ == "__main__":
    main()
