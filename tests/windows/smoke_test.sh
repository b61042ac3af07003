#!/usr/bin/env bash
# The Windows program under Wine, in a Wine prefix and an X server of its
# own: a second start that ends at once and leaves the first running, then
# OK on the intro, a colour, a fill, a page turn, Info and Done, Quit and the
# farewell's button. Then the first page's file must hold the filled region
# and the program must have ended with exit code 0.
set -u
exe=$1 resources=$2
for tool in wine wineboot wineserver Xvfb xdotool xwd od; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (tools/deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid="" pid=""
source "$(dirname "$0")/../x_session.sh"
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null
  [ -d "$work/prefix" ] && wineserver -k 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb
start_wine_prefix
mkdir "$work/game"
cp "$resources"/pages/*.qpg "$resources/music/quillon.mid" "$work/game/"
cd "$work/game"
wine "$exe" > "$work/program.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 600); do
  win=$(xdotool search --onlyvisible --class quillon.exe 2> /dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 "$pid" 2> /dev/null || fail "the program ended before it showed a window"
  sleep 0.1
done
[ -n "$win" ] || fail "no visible window of the program after 60 s"

wait_settled "" "the intro"
# A second copy finds the first by its named mutex and ends at once.
wine "$exe" > "$work/second.log" 2>&1 &
second=$!
for _ in $(seq 150); do kill -0 "$second" 2> /dev/null || break; sleep 0.1; done
kill -0 "$second" 2> /dev/null && { kill "$second"; fail "a second copy still runs 15 s after its start"; }
wait "$second" || fail "a second copy ended with exit code $?"
kill -0 "$pid" 2> /dev/null || fail "the first copy ended when a second one started"
[ "$(xdotool search --onlyvisible --class quillon.exe | wc -l)" = 1 ] || fail "a second copy opened a window"
click 392 442 "the colouring screen (OK)"
click 34 259 "the red swatch"
click 220 125 "the fill of the left cloud"
click 505 565 "the next page"
click 750 33 "the Info dialog"
click 400 390 "the Info dialog's Done"
click 60 33 "the farewell screen (Quit)"
xdotool mousemove 400 566 click 1
wait_exit "the farewell's button" || fail "exit code $?"

check_filled_cloud page05.qpg
echo "the Windows program ran and ended cleanly under Wine"
