#!/usr/bin/env python3
"""Reads the first group of a plot file and checks that its node and cell counts are those
of the last GRID line of the log.

Usage: plotfile_counts.py FILE LOG
"""
import re
import struct
import sys

data = open(sys.argv[1], "rb").read()
grids = re.findall(r"\| GRID \d+ Nodes=\s*(\d+) Cells=\s*(\d+)", open(sys.argv[2]).read())
if not grids:
    print("no GRID line in %s" % sys.argv[2])
    sys.exit(1)
want = [int(g) for g in grids[-1]]
# The header: two counted texts, then the plot count, the mode count and the kind (three
# 16-bit words); the first group starts with its node and cell counts.
pos = 0
for _ in range(2):
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
pos += 6
found = list(struct.unpack_from("<ii", data, pos))
if found != want:
    print("%s: nodes and cells %s, the mesh has %s" % (sys.argv[1], found, want))
    sys.exit(1)
