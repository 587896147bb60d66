#!/usr/bin/env python3
"""Runs one SQL script test through the SQL shell and compares what it prints.

A script is a sequence of blocks separated by blank lines; lines starting with '#' between blocks are
comments. The first comment may choose the database every block runs against:

    # database: epsg      a private copy of data/epsg/epsg.sqlite
    # database: memory    a new in-memory database for each block (nothing persists between blocks)

Without it the blocks share a new, empty database file. Each block runs in its own shell process and is
one of:

    statement ok            the SQL runs without output or error
    <sql>

    statement error TEXT    the shell reports "Error: " followed by a message that starts with TEXT
    <sql>

    query                   the SQL prints exactly the lines after "----" (a line "~" stands for an
    <sql>                   empty output line); the block ends at a blank line
    ----
    <expected rows>

    output                  as query, but errors are expected too: the lines after "----" are the rows
    <sql>                   and the "Error: ..." lines, in the order the shell prints them (the shell
    ----                    goes on after a failing statement)
    <expected lines>

Usage: run_sql_script.py SHELL SCRIPT [--fixtures DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


class Block:
    def __init__(self, kind, arg, sql, expected, line):
        self.kind, self.arg, self.sql, self.expected, self.line = kind, arg, sql, expected, line


def parse(text):
    database = None
    blocks = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        if line.startswith("#"):
            body = line[1:].strip()
            if body.startswith("database:") and not blocks and database is None:
                database = body.split(":", 1)[1].strip()
            i += 1
            continue
        start = i
        head = line.split(None, 2)
        if head[0] == "statement" and len(head) >= 2 and head[1] in ("ok", "error"):
            kind = "ok" if head[1] == "ok" else "error"
            arg = head[2] if len(head) > 2 else ""
        elif head[0] in ("query", "output") and len(head) == 1:
            kind, arg = head[0], ""
        else:
            raise SystemExit(f"line {i + 1}: unknown block header: {line!r}")
        i += 1
        sql = []
        while i < len(lines) and lines[i].strip() and lines[i] != "----":
            sql.append(lines[i])
            i += 1
        expected = None
        if kind in ("query", "output"):
            if i >= len(lines) or lines[i] != "----":
                raise SystemExit(f"line {start + 1}: a {kind} block needs a '----' line")
            i += 1
            expected = []
            while i < len(lines) and lines[i].strip():
                expected.append("" if lines[i] == "~" else lines[i])
                i += 1
        blocks.append(Block(kind, arg, "\n".join(sql) + "\n", expected, start + 1))
    return database, blocks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("shell")
    ap.add_argument("script")
    ap.add_argument("--fixtures", default=os.path.join(os.path.dirname(__file__), "..", "..", "data", "epsg"))
    args = ap.parse_args()
    with open(args.script, encoding="utf-8") as f:
        database, blocks = parse(f.read())
    failures = []
    with tempfile.TemporaryDirectory(prefix="quorl_sql_") as tmp:
        if database == "memory":
            db_args = []
        elif database is None:
            db_args = [os.path.join(tmp, "test.db")]
        else:
            source = os.path.join(args.fixtures, database + ".sqlite")
            target = os.path.join(tmp, os.path.basename(source))
            shutil.copyfile(source, target)
            db_args = [target]
        for b in blocks:
            # The shell flushes its rows before each error, so one pipe keeps them in order.
            merged = subprocess.STDOUT if b.kind == "output" else subprocess.PIPE
            r = subprocess.run([args.shell] + db_args, input=b.sql.encode(), stdout=subprocess.PIPE, stderr=merged,
                               timeout=300)
            out = r.stdout.decode(errors="replace")
            err = r.stderr.decode(errors="replace") if r.stderr is not None else ""
            problem = None
            if b.kind == "ok":
                if r.returncode != 0 or out or err:
                    problem = "expected no output and no error"
            elif b.kind == "error":
                want = "Error: " + b.arg
                if r.returncode != 1 or not err.startswith(want):
                    problem = f"expected an error starting {want!r}"
            else:
                got = out.split("\n")
                if got and got[-1] == "":
                    got.pop()
                status = 0
                if b.kind == "output" and any(line.startswith("Error: ") for line in b.expected):
                    status = 1
                if r.returncode != status or err or got != b.expected:
                    problem = "expected rows:\n  " + "\n  ".join(b.expected)
            if problem:
                failures.append(f"{args.script}:{b.line}: {problem}\n--- sql\n{b.sql}--- exit {r.returncode}\n"
                                f"--- stdout\n{out}--- stderr\n{err}")
    for f in failures:
        print(f, file=sys.stderr)
    print(f"{len(blocks) - len(failures)} of {len(blocks)} blocks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
