#!/usr/bin/env python3
"""Times Quorvex against the FreeFEM peer on the same problems, in one run: the runs of the
two programs interleave, each single threaded, and the medians and their ratio are printed.

Usage: bench/peers.py [--quorvex PATH] [--baseline PATH] [--repeats N] [SECTION...]

Sections (default all):
  eigen      10 Dirichlet eigenvalues of the unit square, P1, at about 12.7k, 50k and 200k
             unknowns: whole-process seconds, the ratio at each size, and the growth of each
             program from the smallest to the largest size.
  heat       u_t = Laplace u, P1, about 50k unknowns, Crank-Nicolson, fixed step 1e-3:
             seconds per step (Quorvex: the difference of a 25-step and a 5-step run over
             20; the peer: its own per-step time) against the peer's kept-matrix form and
             its re-integrating form.
  nonlinear  u_t = div((1 + u^2) grad u), P1, about 50k unknowns, fixed step: seconds per
             step of Quorvex against the program given by --baseline (an earlier build), to
             show that the paths that keep no matrices did not slow down.

The peer is Debian's FreeFem++ (packages freefem++ and libfreefem++), with the scripts of
../shared/peers/freefem beside this repository (or --peers DIR). Machines are shared: the
load average at the start and at the end is printed with the figures.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

EIGEN = """TITLE 'eigen'
SELECT
  MODES = 10
  ORDER = 1
  NGRID = {n}
  REGRID = OFF
VARIABLES
  U
EQUATIONS
  U: DIV(GRAD(U)) + LAMBDA*U = 0
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
END
"""

HEAT = """TITLE 'heat'
SELECT
  ORDER = 1
  NGRID = {n}
  REGRID = OFF
  FIXDT
  TCENTER = 0.5
VARIABLES
  U
INITIAL VALUES
  U = SIN(PI*X)*SIN(PI*Y)
EQUATIONS
  U: {equation} = DT(U)
BOUNDARIES
  REGION 1
    START(0,0) VALUE(U) = 0 LINE TO (1,0) TO (1,1) TO (0,1) TO FINISH
TIME 0 TO {end} BY 0.001
END
"""


def load():
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def wall(cmd, cwd, env=None):
    t0 = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       text=True, errors="replace")
    return time.perf_counter() - t0, r


class Peer:
    def __init__(self, folder):
        self.folder = folder
        self.env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
        files = subprocess.run(["dpkg", "-L", "libfreefem++"], stdout=subprocess.PIPE, text=True).stdout
        plugin = next((l for l in files.splitlines() if l.endswith("/Element_P3.so")), None)
        if plugin:
            self.env["FF_LOADPATH"] = os.path.dirname(plugin)

    def run(self, script, args, cwd):
        seconds, r = wall(["FreeFem++-nw", "-nw", "-v", "0", os.path.join(self.folder, script)] + args,
                          cwd, self.env)
        line = next((l for l in r.stdout.splitlines() if l.startswith("RESULT")), "")
        fields = dict(w.split("=", 1) for w in line.split()[1:] if "=" in w)
        return seconds, fields


def quorvex(program, cwd, name, text):
    path = os.path.join(cwd, name + ".pde")
    with open(path, "w") as f:
        f.write(text)
    seconds, r = wall([program, "-B", "-X", path], cwd)
    if r.returncode != 0:
        sys.exit(f"{program} failed on {name}.pde (status {r.returncode})")
    return seconds


def med(values):
    return statistics.median(values)


def eigen(a, peer, cwd):
    sizes = [112, 224, 447]
    ours, theirs = {n: [] for n in sizes}, {n: [] for n in sizes}
    for n in sizes:
        reps = a.repeats if n < 400 else max(1, min(a.repeats, 3))
        for _ in range(reps):
            ours[n].append(quorvex(a.quorvex, cwd, f"eig{n}", EIGEN.format(n=n)))
            theirs[n].append(peer.run("eigen.edp", ["-mesh", "square", "-n", str(n), "-order", "1"], cwd)[0])
        print(f"eigen 10 modes P1 n={n} ({(n + 1) ** 2} unknowns): quorvex {med(ours[n]):.3f} s, "
              f"peer {med(theirs[n]):.3f} s, ratio {med(ours[n]) / med(theirs[n]):.2f}", flush=True)
    lo, hi = sizes[0], sizes[-1]
    g_ours, g_peer = med(ours[hi]) / med(ours[lo]), med(theirs[hi]) / med(theirs[lo])
    print(f"eigen growth n={lo} to n={hi}: quorvex x{g_ours:.2f}, peer x{g_peer:.2f}")


def per_step(program, cwd, name, equation):
    short = quorvex(program, cwd, name + "5", HEAT.format(n=224, equation=equation, end="0.005"))
    long = quorvex(program, cwd, name + "25", HEAT.format(n=224, equation=equation, end="0.025"))
    return (long - short) / 20.0


def heat(a, peer, cwd):
    ours, kept, integrated = [], [], []
    base = ["-n", "224", "-order", "1", "-dt", "1e-3", "-T", "0.1", "-theta", "0.5"]
    for _ in range(a.repeats):
        ours.append(per_step(a.quorvex, cwd, "heat", "DIV(GRAD(U))"))
        kept.append(float(peer.run("heat.edp", base + ["-form", "matrix"], cwd)[1].get("t_per_step", "nan")))
        integrated.append(float(peer.run("heat.edp", base + ["-refactor", "0"], cwd)[1].get("t_per_step", "nan")))
    print(f"heat P1 n=224 per step: quorvex {med(ours):.4f} s, peer kept matrices {med(kept):.4f} s "
          f"(ratio {med(ours) / med(kept):.2f}), peer re-integrating {med(integrated):.4f} s "
          f"(ratio {med(ours) / med(integrated):.2f})")


def nonlinear(a, cwd):
    if not a.baseline:
        print("nonlinear: skipped (no --baseline program)")
        return
    ours, before = [], []
    equation = "DIV((1 + U^2)*GRAD(U))"
    for _ in range(a.repeats):
        ours.append(per_step(a.quorvex, cwd, "nl", equation))
        before.append(per_step(a.baseline, cwd, "nlb", equation))
    print(f"nonlinear heat P1 n=224 per step: quorvex {med(ours):.4f} s, baseline {med(before):.4f} s, "
          f"ratio {med(ours) / med(before):.3f}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--quorvex", default=os.path.join(ROOT, "build", "release", "quorvex"))
    p.add_argument("--baseline", default="")
    p.add_argument("--peers", default=os.path.join(os.path.dirname(ROOT), "..", "shared", "peers", "freefem"))
    p.add_argument("--repeats", type=int, default=5)
    p.add_argument("sections", nargs="*", default=["eigen", "heat", "nonlinear"])
    a = p.parse_args()
    a.quorvex = os.path.abspath(a.quorvex)
    if a.baseline:
        a.baseline = os.path.abspath(a.baseline)
    folder = os.path.abspath(a.peers)
    if not os.path.isdir(folder):
        folder = "/work/shared/peers/freefem"
    peer = Peer(folder)
    print(f"load average at start: {load()}", flush=True)
    with tempfile.TemporaryDirectory(prefix="quorvex_peers_") as cwd:
        for s in a.sections:
            if s == "eigen":
                eigen(a, peer, cwd)
            elif s == "heat":
                heat(a, peer, cwd)
            elif s == "nonlinear":
                nonlinear(a, cwd)
            else:
                sys.exit(f"unknown section {s}")
    print(f"load average at end: {load()}")


if __name__ == "__main__":
    main()
