#!/usr/bin/env python3
"""Reads a plot file with tests/plots/plotfile_reader.py and checks that its lines (the
header, one line per group, "end") match the given regular expressions in this order.

Usage: plotfile_groups.py FILE PATTERN...
"""
import os
import re
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
reader = os.path.join(here, "..", "plots", "plotfile_reader.py")
out = subprocess.run([sys.executable, reader, sys.argv[1]], capture_output=True, text=True)
lines = out.stdout.splitlines()
at = 0
for pattern in sys.argv[2:]:
    hit = next((i for i in range(at, len(lines)) if re.search(pattern, lines[i])), None)
    if hit is None:
        print(f"{sys.argv[1]}: no group line matches /{pattern}/ after line {at}: "
              + " | ".join(lines) + out.stderr.strip())
        sys.exit(1)
    at = hit + 1
