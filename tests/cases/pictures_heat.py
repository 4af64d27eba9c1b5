"""The pictures of the heat example's batch run, known without the program:

- a plot window is 640 x 480 pixels and shows the title "Heat flow in a plate" where the
  stroke font puts it (picture.page_faults says where);
- the temperature is T = 1 + x - 2x^2 (T'' = -4, T(0) = 1, T(1) = 0, no flux through top
  and bottom), from 0 to 9/8: 15 wanted intervals give the step 0.05 (9/8 / 22.5 = 0.05)
  and the levels 0, 0.05, ..., 1.10, 23 of them; level i of 23 takes the ramp colour
  11 + trunc((i - 1) * 32 / 23), and no other ramp colour is drawn;
- every picture shows its frame in the axis colour (palette 37) and is mostly white.
"""

import math
import sys

import picture

faults = []


def fault(text):
    faults.append(text)


def check_common(name, p):
    faults.extend(picture.page_faults(name, p, "Heat flow in a plate"))
    return (p.width, p.height) == (picture.WIDTH, picture.HEIGHT)


def check_contour(p):
    levels = [0.05 * k for k in range(23)]
    want = {picture.RAMP[math.floor(i * 32 / len(levels))] for i in range(len(levels))}
    found = {tuple(c) for c in p.colours() if tuple(c) in picture.RAMP}
    if found != want:
        extra = sorted(picture.RAMP.index(c) + 11 for c in found - want)
        missing = sorted(picture.RAMP.index(c) + 11 for c in want - found)
        fault(f"contour: ramp colours beyond the levels {extra}, levels not shown {missing}")


for slot, kind in ((1, "contour"), (2, "vector"), (3, "elevation")):
    name = f"pictures_heat_0{slot}.png"
    try:
        p = picture.read_png(name)
    except (OSError, ValueError) as e:
        fault(f"{name}: {e}")
        continue
    if check_common(name, p) and kind == "contour":
        check_contour(p)

print("; ".join(faults))
sys.exit(1 if faults else 0)
