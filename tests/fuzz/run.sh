#!/usr/bin/env bash
# Runs each fuzzer for SECONDS (default 30) on a copy of its seed corpus.
# Builds nothing: QUILLON_FUZZ_BUILD names the build directory (default build-fuzz
# beside the source tree). FUZZ_TARGETS lists the targets to run (default all).
set -uo pipefail
seconds=${1:-30}
here=$(cd "$(dirname "$0")" && pwd)
build=${QUILLON_FUZZ_BUILD:-$here/../../build-fuzz}
status=0

# The page seeds: the shipped 1-bit pages and one of them as an 8-bit page
# saved by the game (pixels after a 256-colour table).
page_seeds() {
  cp "$here"/../../resources/pages/*.qpg "$1"/
  python3 - "$here/../../resources/pages/page05.qpg" "$1/saved.qpg" << 'PY'
import struct, sys
mono = open(sys.argv[1], "rb").read()
off = struct.unpack_from("<I", mono, 10)[0]
pixels = bytearray()
for r in range(460):
    row = mono[off + r * 84:off + r * 84 + 84]
    pixels += bytes(225 if (row[x // 8] >> (7 - x % 8)) & 1 else 0 for x in range(660))
header = struct.pack("<2sIHHI", b"QP", 1078 + len(pixels), 0, 0, 1078)
info = struct.pack("<IiiHHIIiiII", 40, 660, 460, 1, 8, 0, len(pixels), 2835, 2835, 0, 0)
colours = bytes(c for i in range(256) for c in (i, 255 - i, (i * 3) & 255, 0))
open(sys.argv[2], "wb").write(header + info + colours + pixels)
PY
}

# target  seeds  longest input
targets=(
  "fuzz_midi_load   corpus          65536"
  "fuzz_midi_play   corpus          65536"
  "fuzz_page_load   pages           400000"
  "fuzz_page_image  pages           400000"
  "fuzz_print_option corpus_printer 64"
)
for entry in "${targets[@]}"; do
  read -r target seeds max_len <<< "$entry"
  if [ -n "${FUZZ_TARGETS:-}" ] && ! grep -qw "$target" <<< "$FUZZ_TARGETS"; then continue; fi
  work=$(mktemp -d)
  if [ "$seeds" = pages ]; then page_seeds "$work"; else cp "$here/$seeds"/* "$work"/; fi
  echo "== $target for $seconds s"
  if "$build/$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 "$work" > "$work.log" 2>&1; then
    grep -E '^Done|#[0-9]+.*DONE' "$work.log" | tail -n 1
  else
    tail -n 40 "$work.log"
    echo "$target failed"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
