#!/usr/bin/env python3
"""Fails if a platform library uses a symbol that only a library above it in
the layer order defines. Arguments: the static libraries, lowest first."""
import subprocess
import sys


def symbols(library):
    out = subprocess.run(["nm", "--format=posix", library], check=True, capture_output=True, text=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            used.add(name)
        elif kind in "TDBRVWuiG":
            defined.add(name)
    return defined, used - defined


libraries = sys.argv[1:]
tables = [symbols(lib) for lib in libraries]
faults = 0
for low, (_, used) in enumerate(tables):
    for high in range(low + 1, len(libraries)):
        upward = sorted(used & tables[high][0])
        if upward:
            faults += 1
            print(f"{libraries[low]} uses {len(upward)} symbols of {libraries[high]}, e.g. {upward[0]}")
if len(libraries) < 2 or not all(defined for defined, _ in tables):
    print("nothing to compare")
    sys.exit(1)
sys.exit(1 if faults else 0)
