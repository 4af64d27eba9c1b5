#!/usr/bin/env python3
"""time_history_start.py FILE TOL: the printed history of U in FILE starts (at t = 0) with
sin(pi x) sin(pi y) at each of its points (x, y), within TOL."""
import math
import re
import sys

text = open(sys.argv[1], encoding="latin-1").read()
tol = float(sys.argv[2])
parts = re.split(r"\n (T  \d+|DATA \{[^}]*\})\n", text)
faults, points = [], 0
for head, body in zip(parts[1::2], parts[2::2]):
    m = re.fullmatch(r"DATA \{ T : U AT \(([^,]+),([^)]+)\) \}", head)
    if m is None:
        continue
    x, y = float(m.group(1)), float(m.group(2))
    first = float(body.split()[0])
    want = math.sin(math.pi * x) * math.sin(math.pi * y)
    points += 1
    if abs(first - want) > tol:
        faults.append(f"U({x:g}, {y:g}) at t = 0 is {first:.9g}, not {want:.9g}")
if points == 0:
    faults.append(f"no history of U in {sys.argv[1]}")
print("\n".join(faults))
sys.exit(1 if faults else 0)
