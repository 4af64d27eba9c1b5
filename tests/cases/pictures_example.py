#!/usr/bin/env python3
"""The pictures of an example's batch run: each is a plot window of 640 x 480 pixels that
shows the example's title where the stroke font puts it (picture.page_faults says how that
is known), and is not blank.

Usage: pictures_example.py TITLE KIND=GLOB...

KIND is plot (a drawn plot: a frame in the axis colour on a mostly white page), text (a
summary: the title and text below it) or list (an eigenvalue list: text only, no title).
Each GLOB must match at least one picture of the scratch folder.
"""
import glob
import sys

import picture

title, faults = sys.argv[1], []
for arg in sys.argv[2:]:
    kind, _, pattern = arg.partition("=")
    names = sorted(glob.glob(pattern))
    if kind not in ("plot", "text", "list"):
        faults.append(f"unknown kind {kind}")
        continue
    if not names:
        faults.append(f"no picture {pattern}")
    for name in names:
        try:
            p = picture.read_png(name)
        except (OSError, ValueError) as e:
            faults.append(f"{name}: {e}")
            continue
        if kind == "list":
            if (p.width, p.height) != (picture.WIDTH, picture.HEIGHT):
                faults.append(f"{name}: {p.width} x {p.height}")
            elif not p.ink((0, 0, p.width, p.height)):
                faults.append(f"{name}: blank")
            continue
        faults.extend(picture.page_faults(name, p, title, framed=kind == "plot"))
print("; ".join(faults))
sys.exit(1 if faults else 0)
