"""Each file named has the mode a new file gets under the user's umask: read and write for
everyone the umask lets in (0666 without the umask's bits), as files opened by the C
library are made.

Usage: file_modes.py FILE..."""

import os
import stat
import sys

mask = os.umask(0)
os.umask(mask)
want = 0o666 & ~mask
faults = []
for name in sys.argv[1:]:
    try:
        mode = stat.S_IMODE(os.stat(name).st_mode)
    except OSError as e:
        faults.append(f"{name}: {e.strerror}")
        continue
    if mode != want:
        faults.append(f"{name}: mode {mode:o}, expected {want:o}")
print("; ".join(faults))
sys.exit(1 if faults else 0)
