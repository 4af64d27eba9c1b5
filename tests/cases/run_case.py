#!/usr/bin/env python3
"""Runs one program case: NAME.pde through `quorvex -B -X` in a scratch folder, then every
check of NAME.expect.  Prints one line per failed check with what was expected and found;
exits 0 when every check holds (or when a case marked `xfail` fails), 1 otherwise.

Usage: run_case.py --program QUORVEX --cases DIR --work DIR NAME

The expectation file holds one check per line ('#' starts a comment; words are split as a
shell splits them, so a text with blanks is quoted).  EXPR below is a Python expression
over the math module (pi, sqrt, exp, ...), so an expected value can be written as its
closed form.  OP is one of = <= >= < > (with `=` the check is |found - expected| <= TOL).

  exit N                       the program's exit status (default: 0)
  args WORD...                 the program's switches (default: -B -X)
  timeout SECONDS              the run's limit (default 120)
  env NAME=VALUE | NAME=       set (or, with nothing after =, remove) a variable for the run
  copy FILE...                 more files of the cases folder copied beside the script
  mkdir DIR...                 folders made in the scratch folder before the run (a folder
                               where the program would write a file makes the write fail)
  fifo NAME...                 FIFOs (named pipes) made in the scratch folder before the run
  link NAME TARGET             a symbolic link NAME to TARGET (which need not exist) made in
                               the scratch folder before the run
  run SCRIPT [STATUS]          after the main run, run another script of the scratch folder
  view FILE [STATUS]           after the main run and the scripts, the viewer on a plot file
                               of the scratch folder (`-V FILE`, with the case's env); its
                               output is viewout and viewerr, each status is checked
                               (default 0)
  xfail WHY                    the case is known to fail until WHY (an issue) is mended
  value[K] FILE LABEL OP EXPR [TOL]
                               the K-th (1-based, -1 last; default 1) printed value
                               "LABEL= number" in FILE (a glob; the first match)
  eigenvalue FILE K OP EXPR [TOL]
                               the K-th eigenvalue of an eigenvalue file ("K:  value");
                               `eigenvalue FILE count OP N` counts them
  grid[S] LOG WHICH FIELD OP EXPR [TOL]
                               a "GRID n Nodes= Cells= RMS ERR=" line of the log: WHICH is
                               first, last or a number (the k-th such line); FIELD is grid,
                               nodes, cells or rms; `grid LOG count OP N` counts the lines.
                               With [S] only the lines of stage S of a staged run count:
                               those after the (S-1)-th "END STAGE" line and before the S-th
  line FILE TEXT               some line of FILE contains TEXT (FILE may be stdout, stderr,
                               viewout, viewerr)
  noline FILE TEXT             no line of FILE contains TEXT
  regex FILE PATTERN           some line of FILE matches the regular expression
  order FILE PATTERN...        lines matching each regular expression, in this order
  count FILE TEXT OP N         the number of lines of FILE containing TEXT
  error LINE COLUMN TEXT       the log reports "Line LINE ERROR: TEXT" with its '*' under
                               COLUMN of the echoed script line
  file PATTERN [N]             files matching the glob exist and are not empty (N of them)
  nofile PATTERN               no file matches the glob
  kind PATH KIND               what stands at PATH of the scratch folder, not following a
                               link: regular, directory, fifo, link or none
  table FILE EXPR TOL [LABEL]  every value of a printed or exported table (X, Y [, Z] axes
                               and DATA) within TOL of EXPR in x, y, z (and v, the
                               value found, for points the check leaves free); a printed
                               elevation's DISTANCE axis is d. With LABEL only the values
                               of the DATA block of that heading count (the text in braces
                               after DATA, as "XCOMP(FLUX)" in a printed elevation of
                               several expressions)
  history FILE LABEL EXPR TOL  every value of the printed history LABEL (the text of its
                               DATA heading, as "U AT (0.5,0.5)") within TOL of EXPR,
                               both in t, the time of the value (and v, the value found)
  assert EXPR [MESSAGE]        a Python expression over the math module and
                               val(file, label, k=1), grid(log, which, field, stage=None),
                               steps(log): (step, time, dt, nodes) of each "Step n
                                 Time= Dt= Nodes=" line of the log,
                               times(file), history(file, label): the times and the
                                 values of a history print,
                               axes(file): the axes of a table, by name,
                               lines(file): the lines of a file (or stdout, stderr)
                               holds
  check SCRIPT [ARG...]        a Python check script of the cases folder, run in the
                               scratch folder; it prints its faults and exits non-zero.
                               It runs under the system's python3 (/usr/bin/python3, which
                               sees the Debian packages such as python3-netcdf4 and
                               python3-vtk9) where there is one, else under the runner's own
"""

import argparse
import glob
import math
import operator
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import time

OPS = {"=": None, "<=": operator.le, ">=": operator.ge, "<": operator.lt, ">": operator.gt}
MATH = {k: getattr(math, k) for k in dir(math) if not k.startswith("_")}
NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
STEP_LINE = re.compile(r"\| Step (\d+) Time=\s*(" + NUMBER + r")\s+Dt=\s*(" + NUMBER +
                       r")(?:.*Nodes=\s*(\d+))?")
STAGE_END = re.compile(r"\| END STAGE \d+\s*$")
GRID_LINE = re.compile(r"\| GRID (\d+) Nodes=\s*(\d+) Cells=\s*(\d+) RMS ERR=\s*(" + NUMBER + ")")
SANITIZER = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
             "AddressSanitizer:DEADLYSIGNAL")


# The interpreter of check scripts: the system's, whose module path holds the Debian
# packages the checks read files with, when the runner itself runs under another one.
CHECK_PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable


class CheckFailed(Exception):
    pass


def path_kind(path):
    """What stands at path, a link itself rather than what it points to."""
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        return "none"
    for test, name in ((stat.S_ISLNK, "link"), (stat.S_ISREG, "regular"),
                       (stat.S_ISDIR, "directory"), (stat.S_ISFIFO, "fifo")):
        if test(mode):
            return name
    return "other"


class Case:
    def __init__(self, work):
        self.work = work
        self.outputs = {}

    def path(self, name):
        if name in self.outputs:
            return None
        matches = sorted(glob.glob(os.path.join(self.work, name)))
        if not matches:
            raise CheckFailed(f"no file {name}")
        return matches[0]

    def lines(self, name):
        if name in self.outputs:
            return self.outputs[name].splitlines()
        with open(self.path(name), encoding="latin-1") as f:
            return f.read().splitlines()

    def values(self, name, label):
        """Every number printed as "LABEL= number" (or "LABEL = number") in the file."""
        pattern = re.compile(r"(?:^|\s)" + re.escape(label) + r"\s*=\s*(" + NUMBER + r")")
        found = []
        for line in self.lines(name):
            m = pattern.search(line)
            if m:
                found.append(float(m.group(1)))
        return found

    def val(self, name, label, k=1):
        found = self.values(name, label)
        if not found:
            raise CheckFailed(f"no value '{label}' in {name}")
        try:
            return found[k - 1] if k > 0 else found[k]
        except IndexError:
            raise CheckFailed(f"'{label}' is printed {len(found)} times in {name}, not {k}")

    def grids(self, log, stage=None):
        """The GRID lines of the log, of one stage when stage is given."""
        rows, now = [], 1
        for line in self.lines(log):
            if STAGE_END.search(line):
                now += 1
                continue
            m = GRID_LINE.search(line)
            if m and (stage is None or now == stage):
                rows.append(tuple(float(g) for g in m.groups()))
        return rows

    def eigenvalues(self, name):
        found = {}
        for line in self.lines(name):
            m = re.fullmatch(r"\s*(\d+):\s*(" + NUMBER + r")\s*", line)
            if m:
                found[int(m.group(1))] = float(m.group(2))
        return found

    def steps(self, log):
        return [(int(m.group(1)), float(m.group(2)), float(m.group(3)), int(m.group(4) or 0))
                for m in (STEP_LINE.search(line) for line in self.lines(log)) if m]

    def grid(self, log, which, field, stage=None):
        rows = self.grids(log, stage)
        if which == "count":
            return len(rows)
        where = f"{log}" + (f" (stage {stage})" if stage is not None else "")
        if not rows:
            raise CheckFailed(f"no GRID line in {where}")
        k = {"first": 0, "last": -1}.get(which)
        if k is None:
            k = int(which) - 1
            if k >= len(rows):
                raise CheckFailed(f"{where} has {len(rows)} GRID lines, not {which}")
        fields = {"grid": 0, "nodes": 1, "cells": 2, "rms": 3}
        if field not in fields:
            raise CheckFailed(f"unknown GRID field {field}")
        return rows[k][fields[field]]


BUILTINS = {"abs": abs, "min": min, "max": max, "len": len, "round": round, "sum": sum,
            "all": all, "any": any, "zip": zip, "sorted": sorted, "range": range, "set": set,
            "int": int, "float": float}


def expr(text, extra=None):
    # One namespace, so that comprehensions inside the expression see every name.
    names = dict(MATH)
    if extra:
        names.update(extra)
    names["__builtins__"] = BUILTINS
    try:
        return eval(text, names)
    except CheckFailed:
        raise
    except Exception as e:  # a malformed expression is the case's own fault
        raise CheckFailed(f"cannot evaluate '{text}': {e}")


def compare(what, found, op, want_text, tol_text=None):
    want = expr(want_text)
    if op not in OPS:
        raise CheckFailed(f"unknown comparison '{op}'")
    if op == "=":
        tol = expr(tol_text) if tol_text else 0.0
        if not (abs(found - want) <= tol):
            raise CheckFailed(f"{what}: expected {want:.10g} within {tol:.3g}, "
                              f"found {found:.10g} (off by {found - want:.3g})")
    elif not OPS[op](found, want):
        raise CheckFailed(f"{what}: expected {op} {want:.10g}, found {found:.10g}")


def read_table(lines, label=None):
    """Axes and values of a printed or exported table; braces hold its comments. With a
    label, only the DATA block whose braced heading is that label gives values."""
    axes, data, mode, depth = {}, [], None, 0
    for line in lines:
        words = line.split()
        if not depth and words[:1] == ["DATA"]:  # "DATA" may carry a braced label
            m = re.search(r"\{\s*(.*?)\s*\}", line)
            mode = "DATA" if label is None or (m and m.group(1) == label) else "SKIP"
            continue
        if "{" in line or "}" in line or depth:
            depth += line.count("{") - line.count("}")
            continue
        if not words:
            continue
        if words[0] in ("X", "Y", "Z", "DISTANCE") and len(words) == 2 and words[1].isdigit():
            mode = words[0]
            axes[mode] = []
            continue
        target = data if mode == "DATA" else axes.get(mode)
        if target is None:
            continue
        target.extend(float(w) for w in words)
    return axes, data


def check_table(case, name, formula, tol, label=None):
    axes, data = read_table(case.lines(name), label)
    if label is not None and not data:
        raise CheckFailed(f"{name}: no DATA block '{label}'")
    xs, ys, zs = axes.get("X", axes.get("DISTANCE", [])), axes.get("Y", [None]), axes.get("Z", [None])
    if not xs or len(data) != len(xs) * len(ys) * len(zs):
        raise CheckFailed(f"{name}: {len(xs)} x {len(ys)} x {len(zs)} axes, {len(data)} values")
    tol = expr(tol)
    worst, at, n = 0.0, None, 0
    for z in zs:
        for y in ys:
            for x in xs:
                want = expr(formula, {"x": x, "d": x, "y": y, "z": z, "v": data[n]})
                off = abs(data[n] - want)
                off = math.inf if math.isnan(off) else off
                if at is None or off > worst:
                    worst, at = off, (x, y, z, data[n], want)
                n += 1
    if not worst <= tol:
        x, y, z, got, want = at
        where = "(" + ", ".join(f"{c:g}" for c in (x, y, z) if c is not None) + ")"
        raise CheckFailed(f"{name}: at {where} expected {want:.10g} within {tol:.3g}, "
                          f"found {got:.10g} (largest error {worst:.3g})")


def read_history(lines):
    """The times of a history print and its curves by their DATA headings."""
    times, curves, target, depth = [], {}, None, 0
    for line in lines:
        words = line.split()
        if not depth and words[:1] == ["DATA"]:
            m = re.search(r"\{\s*T\s*:\s*(.*?)\s*\}", line)
            target = curves.setdefault(m.group(1) if m else "", [])
            continue
        if "{" in line or "}" in line or depth:
            depth += line.count("{") - line.count("}")
            continue
        if len(words) == 2 and words[0] == "T" and words[1].isdigit():
            target = times
            continue
        if target is not None:
            target.extend(float(w) for w in words)
    return times, curves


def history_values(case, name, label):
    times, curves = read_history(case.lines(name))
    if label not in curves:
        raise CheckFailed(f"{name}: no history '{label}' (found {sorted(curves) or 'none'})")
    if len(curves[label]) != len(times):
        raise CheckFailed(f"{name}: {len(times)} times, {len(curves[label])} values of '{label}'")
    return times, curves[label]


def check_history(case, name, label, formula, tol_text):
    worst, at = -math.inf, None
    for t, got in zip(*history_values(case, name, label)):
        want = expr(formula, {"t": t, "v": got})
        tol = expr(tol_text, {"t": t, "v": got})
        off = abs(got - want)
        off = math.inf if math.isnan(off) else off
        if off - tol > worst:
            worst, at = off - tol, (t, got, want, tol)
    if at is None:
        raise CheckFailed(f"{name}: the history '{label}' is empty")
    if worst > 0:
        t, got, want, tol = at
        raise CheckFailed(f"{name} '{label}': at t = {t:g} expected {want:.10g} within "
                          f"{tol:.3g}, found {got:.10g}")


def check_error(case, log, line_no, column, text):
    lines = case.lines(log)
    marker = f"Line {line_no} ERROR: {text}"
    for i, line in enumerate(lines):
        if line.strip() == marker or line.strip().endswith("| " + marker):
            if i < 2 or "*" not in lines[i - 1]:
                raise CheckFailed(f"'{marker}' has no echoed line and marker above it")
            echoed, star = lines[i - 2], lines[i - 1].index("*")
            prefix = echoed.index("| ") + 2 if "| " in echoed else 0
            found = star - prefix + 1
            if found != int(column):
                raise CheckFailed(f"'{marker}': marker at column {found}, expected {column}")
            return
    reported = [l.strip() for l in lines if "ERROR" in l]
    raise CheckFailed(f"no '{marker}' in {log}; errors reported: {reported or 'none'}")


def split(line):
    try:
        return shlex.split(line, comments=True)
    except ValueError as e:
        raise CheckFailed(f"unreadable check line '{line}': {e}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--cases", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("name")
    a = ap.parse_args()

    expect_path = os.path.join(a.cases, a.name + ".expect")
    with open(expect_path) as f:
        checks = [(n + 1, split(l)) for n, l in enumerate(f)]
    checks = [(n, w) for n, w in checks if w]

    settings = {"exit": 0, "args": ["-B", "-X"], "timeout": 120.0, "xfail": None}
    env = dict(os.environ)
    copies, folders, runs, views, tests = [a.name + ".pde"], [], [], [], []
    fifos, links = [], []
    for n, w in checks:
        kind = w[0]
        if kind == "exit":
            settings["exit"] = int(w[1])
        elif kind == "args":
            settings["args"] = w[1:]
        elif kind == "timeout":
            settings["timeout"] = float(w[1])
        elif kind == "env":
            for item in w[1:]:
                k, _, v = item.partition("=")
                if v:
                    env[k] = v
                else:
                    env.pop(k, None)
        elif kind == "copy":
            copies.extend(w[1:])
        elif kind == "mkdir":
            folders.extend(w[1:])
        elif kind == "fifo":
            fifos.extend(w[1:])
        elif kind == "link":
            links.append((w[1], w[2]))
        elif kind == "run":
            runs.append(w[1:])
        elif kind == "view":
            views.append(w[1:])
        elif kind == "xfail":
            settings["xfail"] = " ".join(w[1:])
        else:
            tests.append((n, w))

    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    for c in copies:
        shutil.copy(os.path.join(a.cases, c), a.work)
    for d in folders:
        os.makedirs(os.path.join(a.work, d), exist_ok=True)
    for name in fifos:
        os.mkfifo(os.path.join(a.work, name))
    for name, target in links:
        os.symlink(target, os.path.join(a.work, name))

    case = Case(a.work)
    faults = []

    def run(script, status, args=None, out_name="stdout", err_name="stderr"):
        start = time.monotonic()
        args = settings["args"] if args is None else args
        try:
            p = subprocess.run([os.path.abspath(a.program)] + args + [script],
                               cwd=a.work, env=env, capture_output=True,
                               timeout=settings["timeout"])
        except subprocess.TimeoutExpired as e:
            faults.append(f"{script}: still running after {settings['timeout']:g} s")
            out, err, code = e.stdout or b"", e.stderr or b"", None
        else:
            out, err, code = p.stdout, p.stderr, p.returncode
        out, err = out.decode("latin-1"), err.decode("latin-1")
        case.outputs[out_name] = case.outputs.get(out_name, "") + out
        case.outputs[err_name] = case.outputs.get(err_name, "") + err
        if code is not None and code != status:
            faults.append(f"{script}: exit status {code}, expected {status}")
        for line in err.splitlines():
            if any(s in line for s in SANITIZER):
                faults.append(f"{script}: sanitizer: {line.strip()}")
                break
        return time.monotonic() - start

    elapsed = run(a.name + ".pde", settings["exit"])
    for r in runs:
        elapsed += run(r[0], int(r[1]) if len(r) > 1 else 0)
    for v in views:
        elapsed += run(v[0], int(v[1]) if len(v) > 1 else 0, ["-V"], "viewout", "viewerr")

    for n, w in tests:
        kind, m = w[0], re.fullmatch(r"(value)\[(-?\d+)\]", w[0])
        g = re.fullmatch(r"grid\[(\d+)\]", kind)
        stage = int(g.group(1)) if g else None
        try:
            if m or kind == "value":
                k = int(m.group(2)) if m else 1
                name, label, op, want = w[1:5]
                found = case.val(name, label, k)
                compare(f"{name} '{label}'" + (f" [{k}]" if m else ""), found, op, want,
                        w[5] if len(w) > 5 else None)
            elif kind == "eigenvalue":
                found = case.eigenvalues(w[1])
                if w[2] == "count":
                    compare(f"{w[1]}: eigenvalues", len(found), w[3], w[4])
                elif int(w[2]) not in found:
                    raise CheckFailed(f"{w[1]}: no eigenvalue {w[2]} (found {len(found)})")
                else:
                    compare(f"{w[1]}: eigenvalue {w[2]}", found[int(w[2])], w[3], w[4],
                            w[5] if len(w) > 5 else None)
            elif kind == "grid" or g:
                log, which = w[1], w[2]
                what = f"{log} GRID" + (f" of stage {stage}" if g else "")
                if which == "count":
                    compare(f"{what} lines", case.grid(log, "count", None, stage), w[3], w[4])
                else:
                    field, op, want = w[3:6]
                    compare(f"{what} {which} {field}", case.grid(log, which, field, stage), op,
                            want, w[6] if len(w) > 6 else None)
            elif kind == "line":
                if not any(w[2] in l for l in case.lines(w[1])):
                    raise CheckFailed(f"no line of {w[1]} contains '{w[2]}'")
            elif kind == "noline":
                bad = [l for l in case.lines(w[1]) if w[2] in l]
                if bad:
                    raise CheckFailed(f"{w[1]} has a line with '{w[2]}': {bad[0].strip()}")
            elif kind == "regex":
                if not any(re.search(w[2], l) for l in case.lines(w[1])):
                    raise CheckFailed(f"no line of {w[1]} matches /{w[2]}/")
            elif kind == "order":
                lines, at = case.lines(w[1]), 0
                for pattern in w[2:]:
                    hit = next((i for i in range(at, len(lines)) if re.search(pattern, lines[i])),
                               None)
                    if hit is None:
                        raise CheckFailed(f"no line of {w[1]} matches /{pattern}/ after line {at}")
                    at = hit + 1
            elif kind == "count":
                found = sum(1 for l in case.lines(w[1]) if w[2] in l)
                compare(f"lines of {w[1]} with '{w[2]}'", found, w[3], w[4])
            elif kind == "error":
                check_error(case, a.name + ".log", w[1], w[2], w[3])
            elif kind == "file":
                matches = [p for p in glob.glob(os.path.join(a.work, w[1]))
                           if os.path.getsize(p) > 0]
                if len(w) > 2 and len(matches) != int(w[2]):
                    raise CheckFailed(f"{len(matches)} files {w[1]}, expected {w[2]}")
                if not matches:
                    raise CheckFailed(f"no file {w[1]} (or only empty ones)")
            elif kind == "nofile":
                matches = glob.glob(os.path.join(a.work, w[1]))
                if matches:
                    raise CheckFailed(f"unexpected file {os.path.basename(matches[0])}")
            elif kind == "kind":
                found = path_kind(os.path.join(a.work, w[1]))
                if found != w[2]:
                    raise CheckFailed(f"{w[1]} is {found}, expected {w[2]}")
            elif kind == "table":
                check_table(case, w[1], w[2], w[3], w[4] if len(w) > 4 else None)
            elif kind == "history":
                check_history(case, w[1], w[2], w[3], w[4])
            elif kind == "assert":
                ok = expr(w[1], {"val": case.val, "grid": case.grid, "steps": case.steps,
                                 "times": lambda f: read_history(case.lines(f))[0],
                                 "axes": lambda f: read_table(case.lines(f))[0],
                                 "lines": case.lines,
                                 "history": lambda f, l: history_values(case, f, l)[1]})
                if not ok:
                    raise CheckFailed(w[2] if len(w) > 2 else f"does not hold: {w[1]}")
            elif kind == "check":
                p = subprocess.run([CHECK_PYTHON, os.path.join(a.cases, w[1])] + w[2:],
                                   cwd=a.work, capture_output=True, text=True, timeout=120)
                if p.returncode != 0:
                    text = (p.stdout + p.stderr).strip().replace("\n", "; ")
                    raise CheckFailed(f"{w[1]}: {text or 'failed'}")
            else:
                raise CheckFailed(f"unknown check '{kind}'")
        except CheckFailed as e:
            faults.append(f"{a.name}.expect:{n}: {e}")

    why = settings["xfail"]
    if faults:
        for f in faults:
            print("FAIL " + f)
        print(f"{a.name}: {len(faults)} faults in {len(tests)} checks ({elapsed:.1f} s)")
        if why:
            print(f"{a.name}: expected to fail until: {why}")
            return 0
        return 1
    if why:
        print(f"{a.name}: passes, yet is marked to fail until: {why}; remove the mark")
        return 1
    print(f"{a.name}: {len(tests)} checks passed ({elapsed:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
