"""The eigenvalue file of modes_cap: exactly COUNT values, finite and ascending, each at
least the exact eigenvalue of its rank on the unit square, pi^2 (j^2 + k^2), the lowest
within 5 % of 2 pi^2.  Usage: modes_cap_check.py FILE COUNT"""
import math
import sys

path, count = sys.argv[1], int(sys.argv[2])
values = []
with open(path) as f:
    for line in f:
        head, sep, value = line.partition(":")
        if sep and head.strip().isdigit():
            values.append(float(value))
exact = sorted(math.pi ** 2 * (j * j + k * k) for j in range(1, 12) for k in range(1, 12))
faults = []
if len(values) != count:
    faults.append(f"{len(values)} eigenvalues, expected {count}")
for i, v in enumerate(values):
    if not math.isfinite(v):
        faults.append(f"eigenvalue {i + 1} is {v}")
    elif v < exact[i] * (1 - 1e-9):
        faults.append(f"eigenvalue {i + 1} = {v} lies below the exact {exact[i]:.6g}")
    if i > 0 and v < values[i - 1]:
        faults.append(f"eigenvalue {i + 1} = {v} is below the one before, {values[i - 1]}")
if values and not abs(values[0] - exact[0]) <= 0.05 * exact[0]:
    faults.append(f"the lowest eigenvalue {values[0]} is not within 5 % of {exact[0]:.6g}")
print("; ".join(faults))
sys.exit(1 if faults else 0)
