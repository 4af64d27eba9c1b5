#!/usr/bin/env python3
"""Checks the groups of a time run's plot file against the steps of its log: the monitor
(a record of every cycle) is drawn once at the start and once after every step, each
group carrying the step's number and time; the plots are drawn at their own times.

Usage: monitor_steps.py FILE LOG MONITOR_SLOT PLOT_SLOT TIME...
"""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "graphics"))
from viewstream_reader import read_lists_at  # noqa: E402

path, log, monitor, plot = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
plot_times = [float(t) for t in sys.argv[5:]]
data = open(path, "rb").read()
pos = 0


def take(fmt):
    global pos
    v = struct.unpack_from(fmt, data, pos)
    pos += struct.calcsize(fmt)
    return v


for _ in range(2):
    pos += 2 + take("<H")[0]
take("<3H")
groups = []  # (step, time, [(slot, records)])
while pos < len(data):
    nodes, cells, rms, time, step, stage, grid, n = take("<iiddHHHH")
    if nodes <= 0:
        break
    frames = []
    for _ in range(n):
        slot = take("<H")[0]
        pos += 2 + take("<H")[0]
        views, pos = read_lists_at(data, pos)
        frames.append((slot, sum(len(v) for v in views)))
    if take("<H")[0] != 0:
        print("%s: a group without its closing 0" % path)
        sys.exit(1)
    groups.append((step, time, frames))

steps = [(int(s), float(t)) for s, t in
         re.findall(r"\| Step (\d+) Time=\s*(\S+) ", open(log).read())]
faults = []
shown = [(s, t) for s, t, f in groups if [x[0] for x in f] == [monitor]]
want = [(0, 0.0)] + steps
if [s for s, _ in shown] != [s for s, _ in want]:
    faults.append("monitor groups at steps %s, the log's steps are %s"
                  % ([s for s, _ in shown], [s for s, _ in want]))
else:
    for (s, t), (_, logged) in zip(shown, want):
        if abs(t - logged) > 1e-3 * max(abs(logged), 1e-12):
            faults.append("the monitor of step %d has the time %g, the log %g" % (s, t, logged))
empty = [s for s, t, f in groups for slot, records in f if slot == monitor and records == 0]
if empty:
    faults.append("empty monitor pictures at steps %s" % empty)
drawn = []
for s, t, f in groups:
    if [x[0] for x in f] == [plot] and (not drawn or abs(drawn[-1] - t) > 1e-12):
        drawn.append(t)
if len(drawn) != len(plot_times) or any(abs(a - b) > 1e-9 for a, b in zip(drawn, plot_times)):
    faults.append("the plot is drawn at %s, its times are %s" % (drawn, plot_times))
for f in faults:
    print("%s: %s" % (path, f))
sys.exit(1 if faults else 0)
