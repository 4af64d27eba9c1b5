#!/usr/bin/env python3
"""Reads a TECPLOT export with VTK's reader (python3-vtk9) and checks one of its variables
against a closed form at every point of every zone.

Usage: tecplot_field.py FILE VARIABLE EXPR TOL [zones=N] [times=T1,T2,...]

EXPR is a Python expression over the math module in the point's coordinates x, y (and z)
and, in a time-dependent file, t (the zone's time, read from its title "... TIME=t");
TOL (an expression too, in t) bounds the largest difference. zones= gives the number of
zones; times= the times of the zones: their distinct values in rising order (a zone of a
time may be repeated; no other time may appear).
"""
import math
import re
import sys

from vtkmodules.vtkIOGeometry import vtkTecplotReader

path, name, formula, tol = sys.argv[1:5]
options = dict(a.partition("=")[::2] for a in sys.argv[5:])
r = vtkTecplotReader()
r.SetFileName(path)
r.Update()
out = r.GetOutput()
faults = []
zones = out.GetNumberOfBlocks()
if "zones" in options and zones != int(options["zones"]):
    faults.append("%d zones, expected %s" % (zones, options["zones"]))
times = []
for b in range(zones):
    block = out.GetBlock(b)
    title = out.GetMetaData(b).Get(out.NAME()) if out.HasMetaData(b) else ""
    m = re.search(r"TIME=\s*([-+0-9.eE]+)", title)
    t = float(m.group(1)) if m else None
    times.append(t)
    arr = block.GetPointData().GetArray(name)
    if arr is None or block.GetNumberOfPoints() == 0 or block.GetNumberOfCells() == 0:
        faults.append("zone %d '%s': no %s, %d points, %d cells"
                      % (b + 1, title, name, block.GetNumberOfPoints(), block.GetNumberOfCells()))
        continue
    names = dict(vars(math))
    names["t"] = t
    worst, at = 0.0, None
    for i in range(block.GetNumberOfPoints()):
        p = block.GetPoint(i)
        names.update(x=p[0], y=p[1], z=p[2])
        off = abs(arr.GetValue(i) - eval(formula, {"__builtins__": {}}, names))
        if at is None or not off <= worst:
            worst, at = off, p
    allowed = float(eval(tol, {"__builtins__": {}}, names))
    if not worst <= allowed:
        faults.append("zone %d '%s': largest error %g at %s, allowed %g"
                      % (b + 1, title, worst, at, allowed))
if "times" in options:
    want = [round(float(v), 7) for v in options["times"].split(",")]
    if None in times or sorted(set(round(t, 7) for t in times)) != want or times != sorted(times):
        faults.append("zone times %s, expected %s" % (times, want))
print("\n".join(faults))
sys.exit(1 if faults else 0)
