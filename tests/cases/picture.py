"""Pictures for the check scripts of the cases: a PNG file decoded (8-bit RGB or RGBA, not
interlaced, as Cairo writes them), a PPM file (as pdftoppm writes them), and what the checks
ask of a picture.  Python's own zlib only."""

import os
import re
import struct
import zlib


class Picture:
    """width x height pixels, row 0 the top row; pixel(x, y) is an (r, g, b) triple."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def colours(self, box=None):
        """How often each colour occurs, in box (x0, y0, x1, y1; ends excluded) or in all."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        count = {}
        for y in range(max(y0, 0), min(y1, self.height)):
            row = self.rgb[3 * (y * self.width):3 * ((y + 1) * self.width)]
            for x in range(max(x0, 0), min(x1, self.width)):
                c = row[3 * x:3 * x + 3]
                count[c] = count.get(c, 0) + 1
        return count

    def ink(self, box, near=lambda c: max(c) < 96):
        """The pixels of box whose colour is dark (or what near says): a set of (x, y)."""
        x0, y0, x1, y1 = box
        found = set()
        for y in range(max(y0, 0), min(y1, self.height)):
            for x in range(max(x0, 0), min(x1, self.width)):
                if near(self.pixel(x, y)):
                    found.add((x, y))
        return found


def _unfilter(kind, line, prior, bpp):
    out = bytearray(line)
    n = len(out)
    if kind == 0:
        return out
    if kind == 1:
        for i in range(bpp, n):
            out[i] = (out[i] + out[i - bpp]) & 255
    elif kind == 2:
        for i in range(n):
            out[i] = (out[i] + prior[i]) & 255
    elif kind == 3:
        for i in range(n):
            left = out[i - bpp] if i >= bpp else 0
            out[i] = (out[i] + ((left + prior[i]) >> 1)) & 255
    elif kind == 4:
        for i in range(n):
            a = out[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out[i] = (out[i] + pred) & 255
    else:
        raise ValueError(f"unknown PNG filter {kind}")
    return out


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    rgb = bytearray()
    prior = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = _unfilter(raw[start], raw[start + 1:start + 1 + stride], prior, bpp)
        prior = line
        if bpp == 3:
            rgb += line
        else:
            for x in range(width):
                rgb += line[4 * x:4 * x + 3]
    return Picture(width, height, bytes(rgb))


def read_ppm(path):
    data = open(path, "rb").read()
    words, pos = [], 0
    while len(words) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        words.append(data[pos:end])
        pos = end
    if words[0] != b"P6" or int(words[3]) != 255:
        raise ValueError(f"{path} is not an 8-bit binary PPM file")
    width, height = int(words[1]), int(words[2])
    return Picture(width, height, data[pos + 1:pos + 1 + 3 * width * height])


# The colour ramp of contour levels and bands: palette entries 11 to 42, from red through
# yellow, green, cyan and blue to violet, as the palette of the screen is defined.
RAMP = [
    (230, 27, 0), (230, 55, 0), (230, 83, 0), (230, 111, 0), (230, 139, 0), (230, 167, 0),
    (230, 195, 0), (230, 207, 0), (202, 207, 0), (174, 207, 0), (146, 207, 0), (118, 207, 0),
    (89, 207, 6), (61, 207, 37), (33, 207, 68), (5, 207, 99), (0, 207, 130), (0, 207, 161),
    (0, 207, 192), (0, 207, 223), (0, 184, 230), (0, 156, 230), (0, 127, 230), (0, 99, 230),
    (22, 72, 230), (50, 44, 230), (78, 16, 230), (106, 0, 230), (135, 0, 230),
    (163, 0, 230), (191, 0, 230), (219, 0, 230),
]


def stroke_width(text, font_file=None):
    """The advance of a text in the light stroke font, in font units (a cell of 256): each
    character's width on the glyph grid of 12 units, plus 50 between characters, as the
    font's source lists them."""
    font_file = font_file or os.path.join(os.path.dirname(__file__), "..", "..", "graphics",
                                          "strokefont.inc")
    widths = {}
    for line in open(font_file):
        m = re.match(r"^\"'(.)' (\d+)", line.strip())
        if m:
            widths[m.group(1)] = int(m.group(2))
    return sum(12 * widths[c] for c in text) + 50 * (len(text) - 1)


def blend_of(colour, c, weight=0.5):
    """Whether c is colour laid over white with at least the weight (an anti-aliased edge of a
    line in that colour), within rounding."""
    alphas = [(255 - c[k]) / (255 - colour[k]) for k in range(3) if colour[k] < 200]
    if not alphas or min(alphas) < weight:
        return False
    a = sum(alphas) / len(alphas)
    return all(abs(c[k] - (a * colour[k] + (1 - a) * 255)) <= 6 for k in range(3))


# A plot window: 640 x 480 pixels, its user window 0 to 4/3 across and 0 to 1 up; the frame
# of a drawn plot is in the axis colour (palette 37).
WIDTH, HEIGHT = 640, 480
AXIS = (78, 16, 230)


def page_faults(name, p, title, framed=True):
    """What a picture of one plot lacks: its size, its title and, for a drawn plot (framed),
    a frame in the axis colour on a mostly white page. The title is stroke text of the label
    size, 30 lines per window height (a cell of 256 font units is 16 pixels high; across,
    the text size rule of the stroke fonts scales by the window's height over its width,
    3/4), its baseline starting at the top left corner of the plot area (0.04, 0.96): its
    ink runs from x = 0.04 * 480 to that plus its advance in pixels, in the rows above
    y = 0.04 * 480, left of the time and version texts in the last quarter. Returns a list of
    faults, empty when the picture holds."""
    if (p.width, p.height) != (WIDTH, HEIGHT):
        return [f"{name}: {p.width} x {p.height}, not {WIDTH} x {HEIGHT}"]
    faults = []
    colours = p.colours()
    white = colours.get(b"\xff\xff\xff", 0) / (WIDTH * HEIGHT)
    if framed:
        if not 0.5 < white < 0.99:
            faults.append(f"{name}: {white:.3f} of the pixels white")
        if not any(blend_of(AXIS, tuple(c), 0.9) for c in colours):
            faults.append(f"{name}: no frame in the axis colour")
    elif not p.ink((0, round(0.04 * HEIGHT) + 2, WIDTH, HEIGHT)):
        faults.append(f"{name}: nothing below the title")
    ink = p.ink((0, 0, WIDTH * 3 // 4, round(0.04 * HEIGHT) + 1))
    if not ink:
        return faults + [f"{name}: no title"]
    cell = HEIGHT / 30
    left = 0.04 * HEIGHT
    right = left + stroke_width(title) / 256 * cell * HEIGHT / WIDTH
    xs = [x for x, _ in ink]
    if abs(min(xs) - left) > 2 or abs(max(xs) + 1 - right) > 2:
        faults.append(f"{name}: the title's ink runs from x = {min(xs)} to {max(xs) + 1}, "
                      f"expected {left:.1f} to {right:.1f}")
    return faults
