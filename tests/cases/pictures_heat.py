"""The pictures of the heat example's batch run, known without the program:

- a plot window is 640 x 480 pixels, its user window 0 to 4/3 across and 0 to 1 up;
- the title "Heat flow in a plate" is stroke text of the label size, 30 lines per window
  height (a cell of 256 font units is 16 pixels high; across, the text size rule of the
  stroke fonts scales by the window's height over its width, 3/4), its baseline starting
  at the top left corner of the plot area (0.04, 0.96): its ink runs from x = 0.04 * 480
  to that plus its advance in pixels, in the rows above y = 0.04 * 480;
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
    if (p.width, p.height) != (640, 480):
        fault(f"{name}: {p.width} x {p.height}, not 640 x 480")
        return False
    colours = p.colours()
    white = colours.get(b"\xff\xff\xff", 0)
    if not 0.5 < white / (640 * 480) < 0.99:
        fault(f"{name}: {white} white pixels of {640 * 480}")
    if not any(picture.blend_of((78, 16, 230), tuple(c), 0.9) for c in colours):
        fault(f"{name}: no frame in the axis colour")
    # The title's ink, left of the time and version texts on the right.
    ink = p.ink((0, 0, 320, round(0.04 * 480) + 1))
    if not ink:
        fault(f"{name}: no title")
        return True
    cell = 480 / 30
    left = 0.04 * 480
    right = left + picture.stroke_width("Heat flow in a plate") / 256 * cell * 480 / 640
    xs = [x for x, _ in ink]
    if abs(min(xs) - left) > 2 or abs(max(xs) + 1 - right) > 2:
        fault(f"{name}: the title's ink runs from x = {min(xs)} to {max(xs) + 1}, "
              f"expected {left:.1f} to {right:.1f}")
    return True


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
