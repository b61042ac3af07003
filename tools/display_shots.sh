#!/usr/bin/env bash
# display_shots.sh QUILLON OUT: the real program full screen on private X
# servers of the sizes parents have; in OUT, for each size, the colouring
# screen with the farm page (colouring-WxH.png) and the farewell screen
# (farewell-WxH.png). tools/display_crops.py makes the pictures in docs/.
set -u
quillon=$(realpath "$1") out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/x_session.sh"
work=$(mktemp -d)
xvfb_pid="" pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"
for size in 1366x768 1920x1080 2560x1600 3840x2160; do
  start_xvfb "$size"
  rm -rf "$work/game" && mkdir -p "$work/game" "$work/runtime" && chmod 700 "$work/runtime"
  cp "$here"/../resources/pages/*.qpg "$work/game/"
  (cd "$work/game" && XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy exec "$quillon") > "$work/out.log" 2>&1 &
  pid=$!
  sleep 3
  xdotool key Return
  sleep 2
  import -window root "$out/colouring-$size.png" || fail "no screenshot"
  xdotool key q
  sleep 2
  import -window root "$out/farewell-$size.png" || fail "no screenshot"
  xdotool key Return
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  wait "$pid" || fail "the program ended with $?"
  pid=""
  kill "$xvfb_pid" && wait "$xvfb_pid" 2> /dev/null
  xvfb_pid=""
  echo "$size: $out/colouring-$size.png $out/farewell-$size.png"
done
