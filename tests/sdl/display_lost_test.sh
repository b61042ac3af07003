#!/usr/bin/env bash
# A display that goes away for good is an orderly end: the real program, on
# an X server of its own, colours a region of the page; then the server is
# killed, or the program's connection is cut (xdotool windowkill), or another
# client destroys its window, or the server is killed while the program is
# held still and a SIGTERM comes before it goes on (a thread other than the
# window's then wakes it, and must not do so through the dead connection).
# Each time the program ends by itself with exit code 0, and the page file
# holds the colour.
# display_lost_test.sh QUILLON XCLOSE RESOURCES [TRIALS]: TRIALS of each way
# (2 unless given).
set -u
quillon=$(realpath "$1") xclose=$(realpath "$2") resources=$(realpath "$3") trials=${4:-2}

source "$(dirname "$0")/../x_session.sh"
work=$(mktemp -d)
xvfb_pid=""
pid=""
stop() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
  pid="" xvfb_pid=""
}
trap 'stop; rm -rf "$work"' EXIT
fail() { echo "FAIL ($way, trial $trial): $*"; [ -f "$work/out.log" ] && cat "$work/out.log"; exit 1; }

# The page point (5, 30) of the first page, near the left edge, lies in the
# sky; the click at the screen's (700, 100), far right in the same sky, fills it.
check_x=75 check_y=100
paper="(239,239,239)" colour="(32,32,34)"  # colour 29, the one chosen at the start
page_byte() { od -An -tu1 -j $((1078 + (459 - 30) * 660 + 5)) -N1 "$work/game/page05.qpg" | tr -d ' '; }
screen_pixel() { import -window root -crop "1x1+$check_x+$check_y" -depth 8 txt:- 2> /dev/null | tail -n 1; }

# wait_pixel RGB SECONDS [ACTION]: until the screen shows RGB at the check
# point, doing ACTION (if given) every second meanwhile.
wait_pixel() {
  local rgb=$1 tenths=$(($2 * 10)) action=${3:-} i
  for ((i = 0; i < tenths; i++)); do
    [[ $(screen_pixel) == *"$rgb"* ]] && return 0
    [ -n "$action" ] && ((i % 10 == 0)) && $action
    kill -0 "$pid" 2> /dev/null || fail "the program ended before the display went"
    sleep 0.1
  done
  return 1
}

start() {
  start_xvfb
  rm -rf "$work/game" "$work/runtime"
  mkdir -p "$work/game" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$resources"/pages/*.qpg "$work/game/"
  [ "$(od -An -tu2 -j 28 -N2 "$work/game/page05.qpg" | tr -d ' ')" = 1 ] || fail "the shipped page is not a fresh one"
  (cd "$work/game" && XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy exec "$quillon") > "$work/out.log" 2>&1 &
  pid=$!
  wait_window "$pid" "the program"
  xdotool mousemove 400 300  # no window manager: the keys go where the pointer is
  wait_pixel "$paper" 60 "xdotool key Return" || fail "no colouring screen within 60 s"
  wait_pixel "$colour" 60 "xdotool mousemove 700 100 click 1" || fail "the region was not filled within 60 s"
}

for way in "server killed" "connection cut" "window destroyed" "server killed as a signal comes"; do
  for ((trial = 1; trial <= trials; trial++)); do
    start
    case $way in
    "server killed") kill "$xvfb_pid" ;;
    "connection cut") xdotool windowkill "$win" ;;
    "window destroyed") "$xclose" --destroy "$win" ;;
    "server killed as a signal comes")
      kill -STOP "$pid"
      kill "$xvfb_pid"
      wait "$xvfb_pid"
      kill -TERM "$pid"
      kill -CONT "$pid"
      ;;
    esac
    for _ in $(seq 100); do
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2> /dev/null && fail "still running 10 s after the display went"
    code=0
    wait "$pid" || code=$?
    pid=""
    [ "$code" = 0 ] || fail "exit code $code"
    [ "$(stat -c %s "$work/game/page05.qpg")" = $((1078 + 660 * 460)) ] || fail "the page was not saved"
    [ "$(page_byte)" = 29 ] || fail "the page file holds colour $(page_byte) where the region was filled"
    stop
  done
  echo "$way: $trials of $trials ended with exit code 0, the page kept"
done
