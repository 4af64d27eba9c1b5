#!/usr/bin/env python3
"""Reads a plot file: its header, then group after group until the node count is 0 or the
data ends, each group's frames with their slot, caption and view stream, and the 0 that
closes a group. Prints one line for the header and one per group:

  header <plots> <modes> <kind>
  group <frames>: <slot> '<caption>' <views>/<records>, ...

and "end" when the data ends cleanly, or "garbled: <why>" at the first fault.

Usage: plotfile_reader.py FILE
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "graphics"))
from viewstream_reader import read_lists_at  # noqa: E402


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise EOFError
        v = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return v[0] if len(v) == 1 else v

    def string(self):
        n = self.take("<H")
        if self.pos + n > len(self.data):
            raise EOFError
        s = self.data[self.pos:self.pos + n].decode("latin-1")
        self.pos += n
        return s

    def view_stream(self):
        try:
            views, self.pos = read_lists_at(self.data, self.pos)
        except struct.error:
            raise EOFError
        return views


def main(path):
    with open(path, "rb") as f:
        r = Reader(f.read())
    out = []
    try:
        r.string()
        r.string()
        out.append("header %d %d %d" % (r.take("<H"), r.take("<H"), r.take("<H")))
        while True:
            if r.pos == len(r.data):
                out.append("end")
                break
            nodes = r.take("<i")
            if nodes <= 0:
                out.append("end")
                break
            r.take("<i")
            r.take("<d")
            r.take("<d")
            r.take("<3H")
            frames = r.take("<H")
            parts = []
            for _ in range(frames):
                slot = r.take("<H")
                caption = r.string()
                views = r.view_stream()
                parts.append("%d '%s' %d/%d" % (slot, caption, len(views),
                                                 sum(len(v) for v in views)))
            if r.take("<H") != 0:
                out.append("garbled: no terminator")
                break
            out.append("group %d: %s" % (frames, ", ".join(parts)))
    except EOFError:
        out.append("garbled: cut at byte %d" % r.pos)
    except ValueError as e:
        out.append("garbled: %s" % e)
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
