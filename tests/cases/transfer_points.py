#!/usr/bin/env python3
"""Checks that a node of a transfer file's mesh lies at each given point: within TOL of it
in every coordinate. The coordinates are Python expressions over the math module, so a
point can be written as its closed form. The file prints ten significant digits.

Usage: transfer_points.py FILE TOL X1 Y1 [Z1] [X2 Y2 [Z2] ...]  (Z only in a 3D file)
"""
import math
import sys

NAMES = {k: getattr(math, k) for k in dir(math) if not k.startswith("_")}


def nodes(path):
    """The nodes of every block of the file, as coordinate tuples."""
    lines = open(path).read().split("\n")
    at = next(i for i, l in enumerate(lines) if l.strip().endswith("DIMENSIONS"))
    dims = int(lines[at].split()[0])
    found = []
    for i, l in enumerate(lines):
        words = l.split()
        if len(words) == 2 and words[1] == "NODES":
            n = int(words[0])
            found += [tuple(float(w) for w in lines[i + 1 + k].split()[:dims]) for k in range(n)]
    return dims, found


if __name__ == "__main__":
    path, tol = sys.argv[1], float(sys.argv[2])
    dims, points = nodes(path)
    values = [float(eval(e, {"__builtins__": {}}, NAMES)) for e in sys.argv[3:]]
    if len(values) % dims != 0 or not points:
        print("%s: %d coordinates for %d dimensions, %d nodes" % (path, len(values), dims, len(points)))
        sys.exit(1)
    faults = 0
    for k in range(0, len(values), dims):
        want = values[k:k + dims]
        off = min(max(abs(p[j] - want[j]) for j in range(dims)) for p in points)
        if off > tol:
            print("%s: no node at %s; the nearest is %.3g away" % (path, want, off))
            faults += 1
    sys.exit(1 if faults else 0)
