#!/usr/bin/env bash
# sizes.sh BUILD: the display figures at the sizes of today's laptops and
# monitors, each on a private Xvfb of its own, in one run: what present_bench
# prints (a whole frame, a fill frame: on the program's thread / the CPU
# time of all its threads) and the fill and the clear of
# colouring_bench --shown against their tick floor (the best of three runs),
# with the frames handed to the display a second while they ran. Prints a Markdown table (a figure printer, not a test).
set -u
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/x_session.sh"
work=$(mktemp -d)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null; rm -rf "$work"' EXIT
echo "| display | a whole frame presented: program's thread / CPU in all | a fill frame presented: program's thread / CPU in all | blank-page fill / its 121-tick floor (frames a second) | clear / its 94-tick floor (frames a second) |"
echo "|---|---|---|---|---|"
for size in 800x600 1920x1080 2560x1600 3840x2160; do
  start_xvfb "$size"
  (cd "$work" && SDL_AUDIODRIVER=dummy "$build/present_bench") > "$work/present.txt" 2>&1 || fail "present_bench: $(cat "$work/present.txt")"
  # The best of three runs of the animations: a busy machine only ever makes them longer.
  for run in 1 2 3; do
    (cd "$work" && SDL_AUDIODRIVER=dummy "$build/colouring_bench" --shown) > "$work/colouring-$run.txt" 2>&1 ||
      fail "colouring_bench: $(cat "$work/colouring-$run.txt")"
  done
  whole=$(sed -n 's/.*a whole frame \([0-9.]*\) ms[^,;]*\(, \([0-9.]*\) ms of CPU in all\)\{0,1\}.*/\1 \/ \3/p' "$work/present.txt")
  fill=$(sed -n 's/.*a fill frame \([0-9.]*\) ms, \([0-9.]*\) ms in all.*/\1 \/ \2/p' "$work/present.txt")
  # best WHAT: the lowest ratio of the three runs, with its frames a second.
  best() {
    for run in 1 2 3; do
      local ratio fps
      ratio=$(sed -n "s/^$1.*ratio \([0-9.]*\)/\1/p" "$work/colouring-$run.txt")
      fps=$(sed -n "s/^  $2: .* presented, \([0-9]*\) a second.*/ (\1)/p" "$work/colouring-$run.txt")
      echo "$ratio$fps"
    done | sort -n | head -n 1
  }
  echo "| ${size/x/ x } | $whole ms | ${fill:-–} ms | $(best "fill of a blank page:" fill) | $(best "clear:" clear) |"
  kill "$xvfb_pid" && wait "$xvfb_pid" 2> /dev/null
  xvfb_pid=""
done
