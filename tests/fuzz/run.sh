#!/usr/bin/env bash
# Runs each MIDI fuzzer for SECONDS (default 60) on a copy of the seed corpus.
# Builds nothing: QUILLON_FUZZ_BUILD names the build directory (default build-fuzz
# beside the source tree).
set -uo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${QUILLON_FUZZ_BUILD:-$here/../../build-fuzz}
status=0
for target in fuzz_midi_load fuzz_midi_play; do
  work=$(mktemp -d)
  cp "$here"/corpus/* "$work"/
  echo "== $target for $seconds s"
  if "$build/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 "$work" > "$work.log" 2>&1; then
    grep -E '^Done|#[0-9]+.*DONE' "$work.log" | tail -n 1
  else
    tail -n 40 "$work.log"
    echo "$target failed"
    status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
