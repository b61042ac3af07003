#!/usr/bin/env bash
# Starts the real program on the X display, checks from outside that its
# borderless 800 x 600 window is mapped at (0, 0) asking for full screen,
# asks it to close and expects it to end cleanly through its farewell screen.
# The display must not reset when its last client leaves (tools/test.sh
# starts Xvfb -noreset): a reset drops the connection of a program that
# starts at that moment, and the program then finds no display.
set -u
quillon=$1 xclose=$2 resources=$3
[ -n "${DISPLAY:-}" ] || { echo "no X display; skipped"; exit 77; }

work=$(mktemp -d)
trap 'kill $pid 2> /dev/null; rm -rf "$work"' EXIT
cp "$resources"/pages/*.qpg "$resources/music/quillon.mid" "$work/"
cd "$work"
mkdir -m 700 "$work/runtime"  # a user of its own: no other copy of the game in sight
XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy "$quillon" > "$work/out.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "FAIL: no visible window of the program"; cat "$work/out.log"; exit 1; }

eval "$(xdotool getwindowgeometry --shell "$win")"
echo "window $win at ($X, $Y), $WIDTH x $HEIGHT"
[ "$X" = 0 ] && [ "$Y" = 0 ] && [ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || { echo "FAIL: wrong geometry"; exit 1; }
# Full screen is asked for in the window's own state, which a window manager
# reads as it maps the window (no window manager here keeps it as written).
xprop -id "$win" _NET_WM_STATE | grep -q "_NET_WM_STATE_FULLSCREEN" || { echo "FAIL: full screen not asked for"; exit 1; }

"$xclose" "$win" || { echo "FAIL: could not send the close request"; exit 1; }
# The farewell screen waits for its button or Enter.
sleep 1
xdotool mousemove 400 300
xdotool key --window "$win" Return
for _ in $(seq 100); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2> /dev/null; then
  echo "FAIL: still running 10 s after the close request and Enter"
  exit 1
fi
wait "$pid"
code=$?
[ "$code" = 0 ] || { echo "FAIL: exit code $code"; cat "$work/out.log"; exit 1; }
echo "ended cleanly"
