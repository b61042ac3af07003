#!/usr/bin/env bash
# Figures of a second start (not a test): the real program runs on the X
# display in DISPLAY, covered by another window; a second copy is started
# RUNS times. Prints the time from the exec of the second copy to its exit,
# and from its exit to the first copy's window being on top again.
#   bash bench/display/second_start.sh build/quillon [RUNS]
set -u
quillon=$(realpath "$1") runs=${2:-20}
[ -n "${DISPLAY:-}" ] || { echo "needs an X display (DISPLAY)"; exit 1; }
work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy
cover=""
cleanup() { kill $first $cover 2> /dev/null; wait 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"
"$quillon" > first.log 2>&1 &
first=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$first" 2> /dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "the first copy shows no window"; exit 1; }
sleep 1
top() { xwininfo -root -children | awk '/^ +0x/ {print $1; exit}'; }  # listed from the top down
printf 'window %#x\n' "$win"
for run in $(seq "$runs"); do
  xlogo -geometry 4000x4000+0+0 > /dev/null 2>&1 &
  cover=$!
  until [ "$(top)" != "$(printf '%#x' "$win")" ]; do sleep 0.01; done
  sleep 0.2
  start=$(date +%s%N)
  "$quillon" > second.log 2>&1
  code=$?
  ended=$(date +%s%N)
  until [ "$(top)" = "$(printf '%#x' "$win")" ]; do
    [ $(( $(date +%s%N) - ended )) -gt 3000000000 ] && { echo "the first copy did not come to the front"; exit 1; }
  done
  front=$(date +%s%N)
  echo "run $run: exit code $code, exec to exit $(( (ended - start) / 1000000 )) ms, exit to the first in front $(( (front - ended) / 1000000 )) ms"
  kill $cover; wait $cover 2> /dev/null
done
