#!/usr/bin/env python3
"""Reads a netCDF export with python3-netcdf4 and checks one of its variables against a
closed form at every point of its grid.

Usage: netcdf_field.py FILE VARIABLE EXPR TOL [grid=N1,N2...] [times=T1,T2,...]

EXPR is a Python expression over numpy (sin, cos, exp, pi, sqrt ...) in the grid
coordinates x, y (and z) and, in a file with a time axis T, t; TOL bounds the largest
difference (an expression too, in t). With times=, the file must hold one record for each time given, in rising
order (a record of a time may be repeated; no other time may appear), and each record is
checked at its own time. The file must be netCDF classic, and the variable's valid_range
must hold every value.
"""
import sys
import warnings

import netCDF4
import numpy

warnings.simplefilter("ignore")
path, name, formula, tol = sys.argv[1:5]
want_times = want_grid = None
for extra in sys.argv[5:]:
    key, _, value = extra.partition("=")
    if key == "times":
        want_times = [float(v) for v in value.split(",")]
    elif key == "grid":
        want_grid = [int(v) for v in value.split(",")]
d = netCDF4.Dataset(path)
faults = []
if d.file_format != "NETCDF3_CLASSIC":
    faults.append("format %s" % d.file_format)
if name not in d.variables:
    print("%s: no variable %s (%s)" % (path, name, ", ".join(d.variables)))
    sys.exit(1)
var = d.variables[name]
axes = [a for a in var.dimensions if a != "T"]
if want_grid is not None and [len(d.dimensions[a]) for a in axes] != want_grid:
    faults.append("grid %s, expected %s" % ([len(d.dimensions[a]) for a in axes], want_grid))
coords = numpy.meshgrid(*(d.variables[a][:].astype(float) for a in axes), indexing="ij")
names = dict(vars(numpy))
names.update({a.lower(): c for a, c in zip(axes, coords)})
values = var[:].astype(float)
if "T" in var.dimensions:
    times = [float(t) for t in d.variables["T"][:]]
    if not d.dimensions["T"].isunlimited():
        faults.append("the time axis is not the unlimited dimension")
    if want_times is not None:
        distinct = sorted(set(round(t, 7) for t in times))
        if distinct != [round(t, 7) for t in want_times] or times != sorted(times):
            faults.append("record times %s, expected %s" % (times, want_times))
    records = list(zip(times, values))
else:
    if want_times is not None:
        faults.append("no time axis")
    records = [(None, values)]
for t, v in records:
    names["t"] = t
    exact = eval(formula, {"__builtins__": {}}, names) * numpy.ones_like(v)
    error = float(numpy.abs(v - exact).max())
    allowed = float(eval(tol, {"__builtins__": {}}, names))
    where = "" if t is None else " at t = %g" % t
    if not error <= allowed:
        faults.append("%s%s: largest error %g, allowed %g" % (name, where, error, allowed))
low, high = var.valid_range
if low > float(values.min()) or high < float(values.max()):
    faults.append("valid_range %g %g does not hold %g .. %g"
                  % (low, high, values.min(), values.max()))
print("\n".join(faults))
sys.exit(1 if faults else 0)
