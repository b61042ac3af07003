#!/usr/bin/env bash
# Runs tools/make_art.py into a fresh folder and compares what it writes with
# resources/: every file must be there, equal byte for byte, and nothing else.
set -euo pipefail
src=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 "$src/tools/make_art.py" "$out"
if ! diff -r "$out" "$src/resources"; then
  echo "resources/ differs from what tools/make_art.py makes: run it and commit the result" >&2
  exit 1
fi
echo "every resource reproduced"
