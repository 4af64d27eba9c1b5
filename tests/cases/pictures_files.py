"""Checks pictures of a run by decoding them: PNG files directly, SVG files rendered by
rsvg-convert and PDF files by pdftoppm (at 72 dpi, a point to a pixel).

Usage: pictures_files.py PATTERN [WIDTH HEIGHT [LEVELS [painted]]]

Every file matching PATTERN (at least one) must decode to WIDTH x HEIGHT pixels (default
640 x 480, a plot window), be mostly white yet not blank, and show its frame in the axis
colour (palette 37). With LEVELS (a count n), the ramp colours drawn are exactly those of n
levels (or bands): level i of n takes ramp colour trunc((i - 1) * 32 / n) (the axis colour,
itself a ramp colour, may be there too). With "painted", the colours are those of n bands,
each shown, and the painted part of the plot area (the box of its ramp colours left of the
legend, less two pixels all round) holds no pixel with white in it: bands and cells that
meet leave no seam. (Where two bands meet, their edge pixels mix neighbouring ramp colours,
which can be the ramp colour between them: a painted picture may show more ramp colours.)
"""

import glob
import os
import subprocess
import sys
import tempfile

import picture


def decode(name, scratch):
    ext = os.path.splitext(name)[1].lower()
    if ext == ".png":
        return picture.read_png(name)
    if ext == ".svg":
        out = os.path.join(scratch, "svg.png")
        # Its size is in points: at 72 dpi a point is a pixel.
        subprocess.run(["rsvg-convert", "--dpi-x", "72", "--dpi-y", "72", "-o", out, name],
                       check=True, capture_output=True)
        return picture.read_png(out)
    if ext == ".pdf":
        base = os.path.join(scratch, "pdf")
        subprocess.run(["pdftoppm", "-r", "72", "-singlefile", name, base], check=True,
                       capture_output=True)
        return picture.read_ppm(base + ".ppm")
    raise ValueError(f"{name}: no decoder for {ext}")


def main():
    args = sys.argv[1:]
    pattern = args[0]
    width, height = (int(args[1]), int(args[2])) if len(args) > 2 else (640, 480)
    levels = int(args[3]) if len(args) > 3 else None
    painted = len(args) > 4 and args[4] == "painted"
    names = sorted(glob.glob(pattern))
    if not names:
        print(f"no file {pattern}")
        return 1
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        for name in names:
            try:
                p = decode(name, scratch)
            except (OSError, ValueError, subprocess.CalledProcessError) as e:
                faults.append(f"{name}: not decoded: {e}")
                continue
            if (p.width, p.height) != (width, height):
                faults.append(f"{name}: {p.width} x {p.height}, not {width} x {height}")
                continue
            colours = p.colours()
            white = sum(n for c, n in colours.items() if min(c) >= 250)
            if not 0.5 < white / (width * height) < 0.99:
                faults.append(f"{name}: {white} white pixels of {width * height}")
            if not any(picture.blend_of((78, 16, 230), tuple(c), 0.9) for c in colours):
                faults.append(f"{name}: no frame in the axis colour")
            if levels is not None:
                want = {picture.RAMP[i * 32 // levels] for i in range(levels)}
                found = {tuple(c) for c in colours if tuple(c) in picture.RAMP}
                found.discard((78, 16, 230))
                want.discard((78, 16, 230))
                if painted:
                    found &= want
                if found != want:
                    extra = sorted(picture.RAMP.index(c) + 11 for c in found - want)
                    missing = sorted(picture.RAMP.index(c) + 11 for c in want - found)
                    faults.append(f"{name}: ramp colours beyond the levels {extra}, "
                                  f"levels not shown {missing}")
            if painted:
                faults += seams(name, p)
    print("; ".join(faults))
    return 1 if faults else 0


def seams(name, p):
    """Pixels with white in them inside the painted part of the plot area."""
    ramp = set(picture.RAMP) - {(78, 16, 230)}  # the frame's axis colour is no band
    plot_right = int(0.89 * p.height)
    xs, ys = [], []
    for y in range(p.height):
        for x in range(plot_right):
            if p.pixel(x, y) in ramp:
                xs.append(x)
                ys.append(y)
    if not xs:
        return [f"{name}: nothing painted"]
    light = [(x, y) for y in range(min(ys) + 2, max(ys) - 1) for x in range(min(xs) + 2, max(xs) - 1)
             if min(p.pixel(x, y)) > 80]
    if light:
        x, y = light[0]
        return [f"{name}: {len(light)} pixels with white in them inside the painted area, "
                f"the first at {x}, {y}: {p.pixel(x, y)}"]
    return []


if __name__ == "__main__":
    sys.exit(main())
