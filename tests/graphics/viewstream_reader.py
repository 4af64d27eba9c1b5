#!/usr/bin/env python3
"""Reads a view stream of a plot file and checks the scene of viewstream_sample.

Usage: viewstream_reader.py SAMPLE_PROGRAM SCRATCH_FILE

The stream is a sequence of 12-byte little-endian records, each followed by its payload:
16 bytes for opcodes 2 and 4, 32 for 3 and 12, capacity * 8 for 5 and 6, capacity bytes
for 10 (count and capacity are the u16 at bytes 4 and 6). A record 19 "END" closes the list
of one view and names its child (u16 at byte 4) and its sibling (u16 at byte 6); the child's
stream follows, then the sibling's.
"""
import struct
import subprocess
import sys


def read_lists(data):
    """Returns [(view, records)] in stream order; views are numbered 1, 2, ... as met."""
    views, pos = read_lists_at(data, 0)
    if pos != len(data):
        raise ValueError("%d bytes after the stream" % (len(data) - pos))
    return views


def read_lists_at(data, start):
    """The stream that begins at byte start: its views and the byte after its end."""
    views = []
    pos = start

    def one_view():
        nonlocal pos
        records = []
        views.append(records)
        while True:
            if pos + 12 > len(data):
                raise ValueError("stream cut at byte %d" % pos)
            head = data[pos:pos + 12]
            pos += 12
            op, colour, back, second = struct.unpack_from("<4B", head)
            if op == 19:
                if head[1:4] != b"END":
                    raise ValueError("bad END at byte %d" % (pos - 12))
                child, sibling = struct.unpack_from("<HH", head, 4)
                if struct.unpack_from("<I", head, 8)[0] != 0:
                    raise ValueError("END bytes 8 to 11 not zero")
                return child, sibling
            rec = {"op": op, "colour": colour, "back": back, "second": second}
            if op in (2, 4, 3, 12):
                if head[4:12] != bytes(8):
                    raise ValueError("address bytes of opcode %d not zero" % op)
                size = 16 if op in (2, 4) else 32
                rec["floats"] = struct.unpack_from("<%df" % (size // 4), data, pos)
                pos += size
            elif op in (5, 6, 10):
                count, capacity = struct.unpack_from("<HH", head, 4)
                if count > capacity:
                    raise ValueError("count above capacity")
                if head[8:12] != bytes(4):
                    raise ValueError("address bytes of opcode %d not zero" % op)
                if op == 10:
                    rec["text"] = data[pos:pos + capacity]
                    pos += capacity
                else:
                    flat = struct.unpack_from("<%df" % (2 * capacity), data, pos)
                    rec["points"] = [(flat[2 * i], flat[2 * i + 1]) for i in range(count)]
                    pos += 8 * capacity
                rec["count"], rec["capacity"] = count, capacity
            else:
                rec["w"] = struct.unpack_from("<2f", head, 4)
            if pos > len(data):
                raise ValueError("payload cut")
            records.append(rec)

    def tree():
        child, sibling = one_view()
        if child:
            tree()
        if sibling:
            tree()

    tree()
    return views, pos


def check(views):
    problems = []

    def expect(what, got, want):
        if got != want:
            problems.append("%s: got %r, want %r" % (what, got, want))

    expect("views in the stream", len(views), 3)
    window, transient, child = views
    expect("window records", [(r["op"], r["colour"]) for r in window], [(0, 4), (1, 4)])
    expect("window moveto", window[0]["w"], (0.5, 0.25))
    expect("window lineto", window[1]["w"], (1.0, 0.75))
    expect("transient child records", transient, [])
    expect("child opcodes", [r["op"] for r in child], [2, 10, 5, 5])
    expect("child colours", {(r["colour"], r["second"]) for r in child}, {(11, 2)})
    expect("rectangle", child[0]["floats"], (0.0, 0.0, 0.25, 0.5))
    expect("text", (child[1]["count"], child[1]["capacity"], child[1]["text"][:5]),
           (5, 16, b"scene"))
    first, second = child[2]["points"], child[3]["points"]
    expect("first piece", len(first), 65535)
    expect("joint shared", second[0], first[-1])
    points = first + second[1:]
    expect("points in all", len(points), 70000)
    f32 = lambda v: struct.unpack("<f", struct.pack("<f", v))[0]
    for i in (0, 1, 99, 65534, 65535, 69999):
        expect("point %d" % i, points[i], (f32(i / 70000.0), f32((i % 100) / 100.0)))
    return problems


def main():
    program, scratch = sys.argv[1], sys.argv[2]
    subprocess.run([program, scratch], check=True)
    with open(scratch, "rb") as f:
        data = f.read()
    try:
        problems = check(read_lists(data))
    except (ValueError, struct.error) as e:
        problems = [str(e)]
    for p in problems:
        print(p)
    print("view stream of %d bytes: %s" % (len(data), "bad" if problems else "good"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
