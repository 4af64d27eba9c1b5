#!/usr/bin/env python3
"""An interrupt or a termination signal stops a running stage at once.

Usage: signal_test.py QUORVEX WORKDIR

Two long runs, a fixed-step time run of a million steps (its tables and contours written
every 20 cycles) and an adaptive Newton run on a fine grid, each sent SIGINT and, in a
second run, SIGTERM once it has worked a second inside its stage loop. Each must end within
two seconds of the signal, measured from the signal, with a non-zero status; its log must
say which signal stopped it and end whole ("--STOP--", then "END"); every table it exported
must hold all the values its axes call for; its plot file must open in the viewer without a
complaint (a file stopped before its first plot holds no plot data, which it may say). The waits before the signal are generous and bounded, so that a loaded machine
only makes the test slower: the two-second bound is the one thing it times.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

# The table reader of the program cases.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases"))
from run_case import read_table  # noqa: E402

TIME_RUN = """TITLE 'a long time run'
SELECT
  NGRID = 40
  FIXDT     { a fixed step of 1e-4 to time 100: a million steps }
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + 4 = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO 100 BY 1e-4
PLOTS
  FOR CYCLE = 20
    CONTOUR(U)
    TABLE(U) EXPORT
END
"""

NEWTON_RUN = """TITLE 'a long Newton run'
SELECT
  NGRID = 80
VARIABLES
  U
EQUATIONS
  U: DIV((1 + U^4)*GRAD(U)) + 40 = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
PLOTS
  CONTOUR(U)
END
"""

# The line that shows a run inside its stage loop, and how long the loop has worked
# before the signal comes.
RUNS = [("time", TIME_RUN, "| Step "), ("newton", NEWTON_RUN, "| Newton Step ")]
SIGNALS = [(signal.SIGINT, "User Interrupt"), (signal.SIGTERM, "Termination error")]
WORKED = 1.0
REACH_LIMIT = 300.0  # seconds a (sanitized, loaded) run may take to reach its loop
BOUND = 2.0          # seconds from the signal to the end of the process
EXIT_LIMIT = 60.0    # after this the process is killed and the test fails

faults = []


def read(path):
    try:
        with open(path, encoding="latin-1") as f:
            return f.read()
    except OSError:
        return ""


def table_whole(path):
    """The axes' counts and the DATA values of an exported table agree."""
    axes, data = read_table(read(path).splitlines())
    need = 1
    for values in axes.values():
        need *= len(values)
    return bool(axes) and len(data) == need


def one(program, work, name, script, marker, sig, message):
    where = os.path.join(work, f"{name}_{sig.name}")
    shutil.rmtree(where, ignore_errors=True)
    os.makedirs(where)
    with open(os.path.join(where, name + ".pde"), "w") as f:
        f.write(script)
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    # Under the sanitizers the leak scan at exit reads the whole heap of a fine mesh (a
    # second and more): the work of the sanitizer, not of the program, so it is left out of
    # the timed runs. Their memory on the interrupted path is checked by the unit tests.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":detect_leaks=0"
    what = f"{name} run, {sig.name}"
    log = os.path.join(where, name + ".log")
    p = subprocess.Popen([program, "-B", "-X", name + ".pde"], cwd=where, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        start = time.monotonic()
        while marker not in read(log):
            if p.poll() is not None:
                faults.append(f"{what}: ended (status {p.returncode}) before its loop began")
                return
            if time.monotonic() - start > REACH_LIMIT:
                faults.append(f"{what}: no '{marker.strip()}' line after {REACH_LIMIT:g} s")
                return
            time.sleep(0.05)
        time.sleep(WORKED)
        if p.poll() is not None:
            faults.append(f"{what}: ended (status {p.returncode}) before the signal")
            return
        sent = time.monotonic()
        p.send_signal(sig)
        try:
            status = p.wait(timeout=EXIT_LIMIT)
        except subprocess.TimeoutExpired:
            faults.append(f"{what}: still running {EXIT_LIMIT:g} s after the signal")
            return
        took = time.monotonic() - sent
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    if took > BOUND:
        faults.append(f"{what}: ended {took:.2f} s after the signal, more than {BOUND:g} s")
    if status == 0:
        faults.append(f"{what}: ended with status 0")
    lines = [l.strip() for l in read(log).splitlines() if l.strip()]
    if not any(l.endswith("| " + message) for l in lines):
        faults.append(f"{what}: the log does not say '{message}'")
    if not any(l.endswith("| --STOP--") for l in lines):
        faults.append(f"{what}: the log has no '--STOP--'")
    if not lines or not lines[-1].endswith("| END"):
        faults.append(f"{what}: the log does not end with END: {lines[-1:] or 'empty'}")
    for t in sorted(f for f in os.listdir(where) if f.endswith(".tbl")):
        if not table_whole(os.path.join(where, t)):
            faults.append(f"{what}: the exported table {t} is not whole")
    # The plot file stays whole: the viewer reads every group it holds (a line each, the
    # problem's name first) or, stopped before its first plot, finds no more plot data.
    view = subprocess.run([program, "-V", name + ".pgx"], cwd=where, env=env,
                          capture_output=True, text=True, timeout=120)
    said = [l for l in view.stderr.splitlines()
            if l.strip() and "No More Plot Data" not in l and not l.startswith(name.upper() + "  ")]
    if view.returncode != 0 or said:
        faults.append(f"{what}: the plot file does not open: status {view.returncode}, "
                      f"{view.stderr.strip()[:200]}")
    print(f"{what}: ended {took:.2f} s after the signal, status {status}")


def main():
    program, work = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(work, exist_ok=True)
    for name, script, marker in RUNS:
        for sig, message in SIGNALS:
            one(program, work, name, script, marker, sig, message)
    for f in faults:
        print("FAIL " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
