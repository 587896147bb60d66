#!/usr/bin/env python3
"""Checks the SQL shell's own behaviour: arguments, database files, output form, errors, -bail and the exit
status. Usage: shell_behaviour.py SHELL"""

import os
import subprocess
import sys
import tempfile

SHELL = os.path.abspath(sys.argv[1])
failures = []


def run(args, sql, cwd=None):
    r = subprocess.run([SHELL] + args, input=sql.encode(), capture_output=True, timeout=120, cwd=cwd)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")


# Rows: one line each, columns joined by '|', NULL as the empty text; statements without rows print nothing.
check("rows", run([], "SELECT 1, NULL, 'a', 2.5;\nSELECT 'x' || 'y';"), (0, "1||a|2.5\nxy\n", ""))
check("no statements", run([], "  -- nothing\n"), (0, "", ""))

# An error goes to standard error with "Error: " and the script goes on; the status is 1.
code, out, err = run([], "SELECT 1;\nSELECT FROM;\nSELECT 2;")
check("error status", code, 1)
check("error goes on", out, "1\n2\n")
check("error text", err.startswith("Error: "), True)
check("one error line", err.count("\n"), 1)

# A bad token spoils only its own statement; an unterminated quote runs to the end of the script.
code, out, err = run([], "SELECT x'zz';\nSELECT 2;\nSELECT 'open;\nSELECT 3;")
check("bad token", (code, out, err.count("\n"), err.startswith("Error: ")), (1, "2\n", 2, True))

# An engine message that begins "Error: " itself is shown once with that word, not twice.
code, out, err = run([], "CREATE TABLE t(a);\nCREATE INDEX i ON t(a);\nCREATE INDEX i ON t(a);\n"
                         "CREATE INDEX j ON nosuch(a);")
check("one Error: prefix", (code, err), (1, "Error: Parse error: index with name 'i' already exists.\n"
                                            "Error: Parse error: table 'nosuch' does not exist.\n"))

# -bail stops at the first failing statement.
code, out, err = run(["-bail"], "SELECT 1;\nSELECT FROM;\nSELECT 2;")
check("bail", (code, out, err.startswith("Error: ")), (1, "1\n", True))

# A run-time failure after some rows is an error as well, never a quietly shortened result.
code, out, err = run([], "SELECT abs(-9223372036854775807 - 1);")
check("runtime error", (code, err.startswith("Error: ")), (1, True))

# A database file is created when absent and opened again afterwards.
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "new.db")
    check("create", run([path], "SELECT 7;"), (0, "7\n", ""))
    check("file exists", os.path.getsize(path) >= 4096, True)
    check("reopen", run([path], "SELECT 8;"), (0, "8\n", ""))
    check("no log left beside a file that was only read", os.path.exists(path + "-wal"), False)
    bad = os.path.join(tmp, "bad.db")
    with open(bad, "w") as f:
        f.write("not a database" * 20)
    code, out, err = run([bad], "SELECT 1;")
    check("not a database", (code, err), (1, "Error: File is not a database\n"))

# ":memory:" (in any case) is a new database in memory, as the engine's open takes it: no file is made.
with tempfile.TemporaryDirectory() as tmp:
    for name in (":memory:", ":MEMORY:"):
        check(f"{name} status", run([name], "CREATE TABLE t(a);\nINSERT INTO t VALUES (5);\nSELECT a FROM t;",
                                    cwd=tmp), (0, "5\n", ""))
    check("no file for :memory:", os.listdir(tmp), [])

# A line beginning with "." where a statement would begin is a shell command; the shell has none, so each
# is an error of its own and the statements around it run. A "." line inside a statement is the statement's.
unknown = "Error: unknown command: {}\n"
for name, args, sql, want in [
    ("command then statement", [], ".tables\nSELECT 42;", (1, "42\n", unknown.format(".tables"))),
    ("command with arguments", [], "SELECT 1;\n  .mode csv  \nSELECT 2;\n",
     (1, "1\n2\n", unknown.format(".mode"))),
    ("after a comment", [], "-- the tables\n.schema\nSELECT 3;", (1, "3\n", unknown.format(".schema"))),
    ("at the end", [], "SELECT 4;\n.quit", (1, "4\n", unknown.format(".quit"))),
    ("inside a string", [], "SELECT 'a\n.b';", (0, "a\n.b\n", "")),
    ("bail", ["-bail"], ".tables\nSELECT 42;", (1, "", unknown.format(".tables"))),
]:
    check(name, run(args, sql), want)

# EXPLAIN QUERY PLAN prints its plan as text on standard output.
check("query plan", run([], "CREATE TABLE t(a);\nEXPLAIN QUERY PLAN SELECT a FROM t;\nSELECT 1;"),
      (0, "QUERY PLAN\n`--SCAN t\n1\n", ""))

# EXPLAIN prints the program's listing like any query's rows (addr|opcode|p1|p2|p3|p4|p5|comment) and does
# not run it: the table stays empty.
code, out, err = run([], "CREATE TABLE t(a);\nEXPLAIN INSERT INTO t VALUES (1) RETURNING a;\nSELECT count(*) FROM t;")
lines = out.splitlines()
listing = [line.split("|") for line in lines[:-1]]
check("explain status", (code, err), (0, ""))
check("explain columns", {len(row) for row in listing}, {8})
check("explain addresses", [row[0] for row in listing], [str(i) for i in range(len(listing))])
check("explain opcodes", (listing[0][1], "Insert" in [row[1] for row in listing]), ("Init", True))
check("explain runs nothing", lines[-1], "0")

# A trigger's body is one statement with its CREATE TRIGGER, also behind EXPLAIN and EXPLAIN QUERY PLAN: no
# piece of the body runs at top level (where DELETE would empty `important` and END would run as COMMIT),
# and an EXPLAIN makes nothing. Each script runs on a file holding three rows in `important`; afterwards
# the rows are all there, no trigger is stored, and the statement after the trigger ran ("after").
explained_bodies = [
    "INSERT INTO log VALUES (0); DELETE FROM important;",
    "INSERT INTO log VALUES (CASE WHEN 1 THEN 2 ELSE 3 END); DELETE FROM important;",
    "UPDATE log SET a = CASE a WHEN 1 THEN (CASE WHEN 0 THEN 1 END) END; DELETE FROM important;",
    "INSERT INTO log VALUES ('x;END;'); /* ; END; */ DELETE FROM important; -- ; END;\n",
    "SELECT 1 ! 2; DELETE FROM important;",
    "SELECT 'it''s;' ! 'END;'; DELETE FROM important;",
]
explained_heads = [
    "EXPLAIN CREATE TRIGGER tr AFTER INSERT ON log",
    "EXPLAIN QUERY PLAN CREATE TRIGGER tr AFTER INSERT ON log",
    "EXPLAIN CREATE TEMP TRIGGER tr AFTER INSERT ON log",
    "explain query plan create temporary trigger if not exists tr before delete on log",
    "EXPLAIN /* ; */ CREATE -- ;\n TRIGGER \"tr;x\" AFTER INSERT ON \"log\" FOR EACH ROW WHEN new.a > 0",
    "EXPLAIN CREATE TRIGGER [tr;] AFTER UPDATE OF a ON log",
    # A trigger that does not parse: it fails as one statement, its body with it.
    "CREATE TRIGGER tr AFTER INSERT ON log ! 1",
    "CREATE TEMP ! TRIGGER tr AFTER INSERT ON log",
    "EXPLAIN ! QUERY PLAN CREATE TRIGGER tr AFTER INSERT ON log",
]
with tempfile.TemporaryDirectory() as tmp:
    for i, head in enumerate(explained_heads):
        for j, body in enumerate(explained_bodies):
            path = os.path.join(tmp, f"explain{i}_{j}.db")
            run([path], "CREATE TABLE important(x);\nINSERT INTO important VALUES (1), (2), (3);\n"
                        "CREATE TABLE log(a);")
            code, out, err = run([path], f"{head} BEGIN {body} END;\nSELECT 'after';\n")
            name = f"trigger behind {head!r} with body {body!r}"
            check(name + ": the statement after it runs", out.splitlines()[-1:], ["after"])
            check(name + ": at most its own error", err.count("\n") <= 1, True)
            check(name + ": nothing changed",
                  run([path], "INSERT INTO log VALUES (5);\nSELECT count(*) FROM important;\n"
                              "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger';"),
                  (0, "3\n0\n", ""))

# The same forms without EXPLAIN store a trigger that works, whatever its body holds.
with tempfile.TemporaryDirectory() as tmp:
    for name, sql, temp in [
        ("plain", "CREATE TRIGGER tr AFTER INSERT ON log BEGIN INSERT INTO seen VALUES (new.a); "
                  "INSERT INTO seen VALUES (CASE new.a WHEN 5 THEN 'five;' END); END;", False),
        ("temp, if not exists", "CREATE TEMPORARY TRIGGER IF NOT EXISTS \"t;r\" AFTER INSERT ON log BEGIN "
                                "/* ; END; */ INSERT INTO seen VALUES (new.a); -- END;\n "
                                "INSERT INTO seen VALUES ('five;'); END;", True),
    ]:
        path = os.path.join(tmp, name.replace(",", "").replace(" ", "_") + ".db")
        run([path], "CREATE TABLE log(a);\nCREATE TABLE seen(v);")
        check(f"trigger {name}", run([path], sql + "\nINSERT INTO log VALUES (5);\nSELECT v FROM seen;\nSELECT 'after';"),
              (0, "5\nfive;\nafter\n", ""))
        check(f"trigger {name} stored", run([path], "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger';"),
              (0, "0\n" if temp else "1\n", ""))

# A bad token spoils its statement, which still ends at its own ";": one inside a quote or comment after
# the bad token ends nothing, and the statement after it runs.
for sql, want in [
    ("SELECT 1 ! 'x;y'; SELECT 3;", "3\n"),
    ("SELECT 1 ! \"x;y\"; SELECT 3;", "3\n"),
    ("SELECT 1 ! [x;y]; SELECT 3;", "3\n"),
    ("SELECT 1 ! /* ; */ 2; SELECT 3;", "3\n"),
    ("SELECT 1 ! -- ;\n 2; SELECT 3;", "3\n"),
    ("SELECT 12abc 'x;y'; SELECT 3;", "3\n"),
    ("SELECT 0x1g 'x;y'; SELECT 3;", "3\n"),
    ("SELECT 1 ^'x;y'; SELECT 3;", "3\n"),
    ("SELECT 1^2;SELECT 3;", "3\n"),
    ("SELECT 1 ^ 'a;b' ! 'c;d'; SELECT 3; SELECT ':;';", "3\n:;\n"),
    ("SELECT :; SELECT 3;", "3\n"),
]:
    code, out, err = run([], sql)
    check(f"bad token in {sql!r}", (code, out, err.count("\n")), (1, want, 1))

# A virtual table whose module nobody registered is left out of the schema with a warning on standard
# error, at open and at ATTACH; the rest of the database is usable. The file is made by the shell with
# an ordinary table whose schema row is then rewritten in place (same length; root page 0, as a virtual
# table's row has it) into a CREATE VIRTUAL TABLE of an unknown module.
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "vt.db")
    run([path], "CREATE TABLE vt (" + "a" * 30 + ");\nCREATE TABLE kept(a);\nINSERT INTO kept VALUES (5);")
    with open(path, "rb") as f:
        image = f.read()
    row = b"tablevtvt\x02CREATE TABLE vt (" + b"a" * 30 + b")"
    virtual = b"tablevtvt\x00CREATE VIRTUAL TABLE vt USING nosuch(" + b"a" * 10 + b")"
    check("schema row found", (len(row) == len(virtual), image.count(row)), (True, 1))
    with open(path, "wb") as f:
        f.write(image.replace(row, virtual))
    warning = "Warning: Virtual table module not found: nosuch\n"
    check("warning at open", run([path], "SELECT a FROM kept;"), (0, "5\n", warning))
    check("warning at attach", run([], f"ATTACH '{path}' AS x;\nSELECT a FROM x.kept;"), (0, "5\n", warning))

# Usage errors.
check("two databases", run(["a.db", "b.db"], "")[0], 2)
check("unknown option", run(["-x"], "")[0], 2)

for f in failures:
    print(f, file=sys.stderr)
print(f"{'FAILED' if failures else 'ok'}: {len(failures)} failures")
sys.exit(1 if failures else 0)
