"""A write that reads a view or a common table expression, on a table with and without a trigger that
could write the view's table but changes nothing there (UPDATE g SET v = v WHERE id = -1 matches no row).
The view's rows are kept on the side while the statement runs; a trigger that leaves the view's table as
it was should leave them kept, so each statement with the trigger should cost about what it costs without
(goal: within 1.5x). Each case is timed from outside as the SQL shell's (quorl_shell) run of the statement
on a copy of the fixture, less its run of an empty script there; each line gives the fastest repeat's wall
and CPU time (user + system of the shell), and the ratio of the case with the trigger to the one without.

g: 16,000 rows in 1,000 groups (g = id mod 1000); the view vg AS SELECT g, sum(v) s FROM g GROUP BY g.
a: 100,000 rows, y = id mod 1000. u300, u10k, u100k: 300, 10,000 and 100,000 rows of the same shape, each
with a twin (..t) whose AFTER UPDATE trigger runs the UPDATE of g above; c, and ct with that trigger
AFTER INSERT.
  insert_join        INSERT INTO c|ct SELECT a.id, vg.s FROM a JOIN vg ON vg.g = a.y WHERE a.id < 1000
  insert_join/cte    the same through WITH m AS (SELECT g, sum(v) s FROM g GROUP BY g)
  update/300         UPDATE u300|u300t SET x = (SELECT s FROM vg WHERE vg.g = y)
  update/10k         the same over u10k|u10kt
  update/100k        the same over u100k|u100kt
  firing/100k        UPDATE u100k|u100kt SET x = y: no view, what firing the trigger costs by itself

Run against a build tree (or two, side by side):
    python3 bench/sql_kept_rows_bench.py build/pip/quorl_shell [other/quorl_shell] [--repeat R] [--only NAME]
        [--timeout S]
A case that runs longer than the timeout is shown as such.
"""
import argparse
import os
import shutil
import subprocess
import tempfile

from sql_shell_bench import run_shell

TRIGGER = "BEGIN UPDATE g SET v = v WHERE id = -1; END"


def grouped(table, rows):
    return (f"CREATE TABLE {table}(id INTEGER PRIMARY KEY, y INTEGER, x INTEGER);\n"
            f"INSERT INTO {table}(id, y, x) SELECT n, n % 1000, 0 FROM n WHERE n <= {rows};\n")


FIXTURE = (
    "CREATE TABLE d(x INTEGER);\nINSERT INTO d VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);\n"
    "CREATE TABLE n(n INTEGER PRIMARY KEY);\n"
    "INSERT INTO n SELECT 1 + a.x + b.x * 10 + c.x * 100 + e.x * 1000 + f.x * 10000 FROM d a, d b, d c, d e, d f;\n"
    "CREATE TABLE g(id INTEGER PRIMARY KEY, g INTEGER, v INTEGER);\n"
    "INSERT INTO g SELECT n, n % 1000, n % 7 FROM n WHERE n <= 16000;\n"
    "CREATE VIEW vg AS SELECT g, sum(v) s FROM g GROUP BY g;\n"
    + grouped("a", 100000)
    + "".join(grouped(name, rows) + grouped(name + "t", rows)
              + f"CREATE TRIGGER {name}t_upd AFTER UPDATE ON {name}t {TRIGGER};\n"
              for name, rows in (("u300", 300), ("u10k", 10000), ("u100k", 100000)))
    + "CREATE TABLE c(id INTEGER, s INTEGER);\nCREATE TABLE ct(id INTEGER, s INTEGER);\n"
    + f"CREATE TRIGGER ct_ins AFTER INSERT ON ct {TRIGGER};\n"
)


def insert_join(target):
    return f"INSERT INTO {target} SELECT a.id, vg.s FROM a JOIN vg ON vg.g = a.y WHERE a.id < 1000;\n"


def insert_join_cte(target):
    return (f"WITH m AS (SELECT g, sum(v) s FROM g GROUP BY g) INSERT INTO {target} SELECT a.id, m.s FROM a "
            "JOIN m ON m.g = a.y WHERE a.id < 1000;\n")


def update(table):
    return f"UPDATE {table} SET x = (SELECT s FROM vg WHERE vg.g = y);\n"


# (name, the statement without the trigger, the statement with it, the rows each changes)
CASES = [
    ("insert_join", insert_join("c"), insert_join("ct"), 999),
    ("insert_join/cte", insert_join_cte("c"), insert_join_cte("ct"), 999),
    ("update/300", update("u300"), update("u300t"), 300),
    ("update/10k", update("u10k"), update("u10kt"), 10000),
    ("update/100k", update("u100k"), update("u100kt"), 100000),
    ("firing/100k", "UPDATE u100k SET x = y;\n", "UPDATE u100kt SET x = y;\n", 100000),
]


def check(shell, fixture, scratch, script, changes):
    """Runs `script` once, untimed: it must change `changes` rows (a failed statement would time nothing)."""
    shutil.copyfile(fixture, scratch)
    done = subprocess.run([shell, scratch], input=(script + "SELECT changes();\n").encode(), capture_output=True)
    lines = done.stdout.decode().split()
    if done.returncode != 0 or done.stderr or not lines or lines[-1] != str(changes):
        raise SystemExit(f"{script.strip()} changed {lines[-1:]} rows, not {changes}: {done.stderr.decode()}")


def best_run(shell, fixture, scratch, script, repeat, timeout):
    """The fastest (wall, cpu) of `repeat` runs of `script`, each on a fresh copy of the fixture."""
    best = None
    for _ in range(repeat):
        shutil.copyfile(fixture, scratch)
        got = run_shell(shell, scratch, script, timeout)
        if got is None:
            return None
        best = got if best is None else (min(best[0], got[0]), min(best[1], got[1]))
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shells", nargs="+")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        for shell in [os.path.abspath(s) for s in args.shells]:
            print(shell)
            fixture = os.path.join(work, "fixture.db")
            if os.path.exists(fixture):
                os.remove(fixture)
            run_shell(shell, fixture, FIXTURE, None)
            scratch = os.path.join(work, "scratch.db")
            startup = best_run(shell, fixture, scratch, "", 5, None)
            for name, plain, triggered, changes in CASES:
                if args.only and args.only not in name:
                    continue
                check(shell, fixture, scratch, plain, changes)
                times = [best_run(shell, fixture, scratch, script, args.repeat, args.timeout)
                         for script in (plain, triggered)]
                cells = []
                for label, t in zip(("without", "with trigger"), times):
                    if t is None:
                        cells.append(f"{label} > {args.timeout:.0f} s")
                    else:
                        cells.append(f"{label} {(t[0] - startup[0]) * 1e3:9.1f} ms wall "
                                     f"{(t[1] - startup[1]) * 1e3:9.1f} ms cpu")
                ratio = ""
                if all(times):
                    plain_cpu = max(times[0][1] - startup[1], 1e-4)
                    ratio = f"  x{(times[1][1] - startup[1]) / plain_cpu:.2f} cpu"
                print(f"  {name:16} " + " | ".join(cells) + ratio)


if __name__ == "__main__":
    main()
