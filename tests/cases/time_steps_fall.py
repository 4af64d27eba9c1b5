#!/usr/bin/env python3
"""time_steps_fall.py LOG...: the time runs of the logs, in order of growing ERRLIM, each
reach their end time and take fewer steps than the one before."""
import re
import sys

counts = []
for log in sys.argv[1:]:
    lines = open(log, encoding="latin-1").read().splitlines()
    steps = [l for l in lines if re.search(r"\| Step \d+ Time=", l)]
    if not any("--DONE--" in l for l in lines):
        print(f"{log}: the run did not end normally")
        sys.exit(1)
    counts.append(len(steps))
if any(b >= a for a, b in zip(counts, counts[1:])):
    print("steps " + ", ".join(f"{c} ({log})" for c, log in zip(counts, sys.argv[1:])) +
          " do not fall as ERRLIM grows")
    sys.exit(1)
