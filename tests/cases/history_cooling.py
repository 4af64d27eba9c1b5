#!/usr/bin/env python3
"""Reads the history print of the cooling plate (history_cooling.p02) and checks it against
the series solution of u_t = Laplace u on 2 x 1 from u = 1 with u = 0 on the sides:
  u = sum over odd m, n of 16 / (pi^2 m n) sin(m pi x / 2) sin(n pi y) exp(-pi^2 (m^2/4 + n^2) t).

Usage: history_cooling.py FILE LOG   (a time for the start and one for each step of LOG)
"""
import math
import re
import sys


def series(x, y, t):
    s = 0.0
    for m in range(1, 400, 2):
        for n in range(1, 400, 2):
            e = math.pi ** 2 * (m * m / 4 + n * n) * t
            if e > 60:
                break
            s += (16 / (math.pi ** 2 * m * n) * math.sin(m * math.pi * x / 2)
                  * math.sin(n * math.pi * y) * math.exp(-e))
    return s


text = open(sys.argv[1]).read()
steps = sum(1 for line in open(sys.argv[2]) if re.search(r"\| Step \d+ Time=", line))
heads = re.findall(r"\n (T  \d+|DATA \{[^}]*\})\n", text)
bodies = re.split(r"\n (?:T  \d+|DATA \{[^}]*\})\n", text)[1:]
numbers = [[float(w) for w in b.split("{")[0].split()] for b in bodies]
faults = []
times = numbers[0] if numbers else []
if not heads or heads[0] != "T  %d" % (steps + 1) or times[0] != 0 or times[-1] != 1 \
        or times != sorted(times):
    faults.append("times: %s, %d from %s to %s, %d steps"
                  % (heads[:1], len(times), times[:1], times[-1:], steps))
values = {}
for head, v in zip(heads[1:], numbers[1:]):
    m = re.fullmatch(r"DATA \{ T : (u|2\*u) AT \(([^,]+),([^)]+)\) \}", head)
    if m is None or len(v) != len(times):
        faults.append("%s: %d values" % (head, len(v)))
        continue
    values[m.group(1), float(m.group(2)), float(m.group(3))] = v
rate = math.pi ** 2 * 1.25
for x, y in [(0.5, 0.5), (1.5, 0.25)]:
    u, twice = values.get(("u", x, y)), values.get(("2*u", x, y))
    if u is None or twice is None:
        faults.append("no histories at (%g, %g)" % (x, y))
        continue
    if u[0] != 1 or any(abs(b - 2 * a) > 1e-9 * abs(a) for a, b in zip(u, twice)):
        faults.append("u(0) = %g at (%g, %g), or 2*u not twice u" % (u[0], x, y))
    for t, got in zip(times, u):
        if not 0 < t <= 0.1:
            continue
        want = series(x, y, t)
        if abs(got - want) > 0.03 * want:
            faults.append("u(%g, %g, %g) = %.6g, series %.6g" % (x, y, t, got, want))
            break
    half = times.index(0.5) if 0.5 in times else None
    if half is None or abs(math.log(u[half] / u[-1]) / 0.5 - rate) > 0.05 * rate:
        faults.append("the decay at (%g, %g) from t = 0.5 to 1" % (x, y))
if len(values) == 4:
    ratio = values["u", 0.5, 0.5][-1] / values["u", 1.5, 0.25][-1]
    if abs(ratio - math.sqrt(2)) > 1e-3 * math.sqrt(2):
        faults.append("the ratio of the points at t = 1 is %g" % ratio)
print("\n".join(faults))
sys.exit(1 if faults else 0)
