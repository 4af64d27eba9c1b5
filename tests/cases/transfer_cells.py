#!/usr/bin/env python3
"""Reads the mesh of a 2D transfer file and checks where its smallest cell lies: its
centroid within 0.01 of (X, Y), and the largest cell at least RATIO times its area.

Usage: transfer_cells.py FILE X Y RATIO
"""
import math
import sys


def smallest_cell(path):
    """The centroid of the smallest cell and the ratio of the largest cell area to it."""
    lines = open(path).read().split("\n")
    at = next(i for i, l in enumerate(lines) if l.strip().endswith("DIMENSIONS"))
    dims = int(lines[at].split()[0])
    at = next(i for i, l in enumerate(lines) if l.strip().endswith("NODES"))
    n = int(lines[at].split()[0])
    nodes = [tuple(float(w) for w in lines[at + 1 + k].split()[:dims]) for k in range(n)]
    at += 1 + n
    cells = int(lines[at].split()[0])
    smallest, largest, where = None, 0.0, None
    for k in range(cells):
        ids = [int(w) for w in lines[at + 1 + k].split()[1:4]]
        (x1, y1), (x2, y2), (x3, y3) = (nodes[i - 1] for i in ids)
        area = abs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1)) / 2
        largest = max(largest, area)
        if smallest is None or area < smallest:
            smallest, where = area, ((x1 + x2 + x3) / 3, (y1 + y2 + y3) / 3)
    return where, largest / smallest


if __name__ == "__main__":
    path, x, y, ratio = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    (cx, cy), found = smallest_cell(path)
    if math.hypot(cx - x, cy - y) > 0.01 or found < ratio:
        print("%s: the smallest cell lies at (%.6f, %.6f), the largest %.1f times its area"
              % (path, cx, cy, found))
        sys.exit(1)
