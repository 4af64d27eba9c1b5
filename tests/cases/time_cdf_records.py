#!/usr/bin/env python3
"""time_cdf_records.py FILE TIME...: the netCDF export of the heat problem of the
time_plot_once case holds one record at each TIME given, in that order, each record's
U within a hundredth of the peak of exp(-2 pi^2 t) sin(pi x) sin(pi y) at its time."""
import math
import sys
import warnings

import netCDF4
import numpy

warnings.simplefilter("ignore")
d = netCDF4.Dataset(sys.argv[1])
want = [float(t) for t in sys.argv[2:]]
t = [float(v) for v in d.variables["T"][:]]
if len(t) != len(want) or any(abs(a - b) > 1e-7 for a, b in zip(t, want)):
    print(f"record times {t}, expected {want}")
    sys.exit(1)
x, y, u = (numpy.asarray(d.variables[k][:], dtype=float) for k in ("X", "Y", "U"))
X, Y = numpy.meshgrid(x, y, indexing="ij")
faults = []
for k, time in enumerate(t):
    peak = math.exp(-2 * math.pi ** 2 * time)
    off = float(numpy.abs(u[k] - peak * numpy.sin(numpy.pi * X) * numpy.sin(numpy.pi * Y)).max())
    if off > 0.01 * peak:
        faults.append(f"record {k + 1} at t = {time:g}: off by {off:g} of {peak:g}")
if faults:
    print("\n".join(faults))
    sys.exit(1)
