#!/usr/bin/env python3
"""The title over the legend of a grid plot's picture, known from the window's layout without the
program:

- the legend is the view from x = 0.9 to 1.35 and y = 0.1 to 0.94 of the plot window's user
  coordinates (0 to 4/3 across, 0 to 1 up, 480 pixels to the unit): pixels from x = 432 to
  the window's right edge (the view runs past it), rows 28.8 to 432;
- its table has N = 30 rows (the frame's name size) up the view's 403.2 pixels, 13.44 each;
  the rule under the title rows lies at N - 3.5, 3.5 rows below the view's top, so its line
  covers pixel rows 75 and 76, and runs from table x = 1 to the view's right edge;
- the title stands on the baseline N - 2 (row 55.7), starting where the rule starts, in
  letters of 25 lines to the view's height (N / 1.2): their ink reaches the baseline and is
  more than 8 rows high, all of it between the view's top and the rule;
- a grid plot's legend has no levels: it holds nothing below the rule.

Usage: pictures_legend_title.py PICTURE
"""
import sys

import picture

name = sys.argv[1]
faults = []
p = picture.read_png(name)
if (p.width, p.height) != (picture.WIDTH, picture.HEIGHT):
    faults.append(f"{name}: {p.width} x {p.height}")
else:
    left, top, bottom = 432, 29, 432
    ink = p.ink((left, top, p.width, bottom), near=lambda c: max(c) < 160)
    rule = [y for y in range(70, 82)
            if sum(1 for x in range(left, p.width) if (x, y) in ink) > 150]
    if not rule or min(rule) not in (75, 76) or max(rule) > 76:
        faults.append(f"{name}: no rule in rows 75 and 76 of the legend (long rows: {rule})")
    else:
        start = min(x for x, y in ink if y == min(rule))
        ends = max(x for x, y in ink if y == min(rule))
        if not left < start < left + 27 or ends < p.width - 2:
            faults.append(f"{name}: the rule runs from x = {start} to {ends}")
        title = [(x, y) for x, y in ink if y < min(rule) - 1]
        if not title:
            faults.append(f"{name}: no title over the legend")
        else:
            xs, ys = [x for x, _ in title], [y for _, y in title]
            if abs(min(xs) - start) > 2:
                faults.append(f"{name}: the title starts at x = {min(xs)}, the rule at {start}")
            if not min(ys) < 55 <= max(ys) or max(ys) - min(ys) < 8:
                faults.append(f"{name}: the title's ink covers rows {min(ys)} to {max(ys)}")
        below = [(x, y) for x, y in ink if y > max(rule) + 1]
        if below:
            faults.append(f"{name}: {len(below)} pixels of ink below the rule")
print("; ".join(faults))
sys.exit(1 if faults else 0)
