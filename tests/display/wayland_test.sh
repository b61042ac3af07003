#!/usr/bin/env bash
# The real program on Wayland compositors of its own (weston at 1920 x 1080,
# with XWayland), as on a parent's GNOME or KDE desktop.
#
# Headless, the compositor has no seat (no keyboard or mouse): the game comes
# up through XWayland full screen and scaled, and so it does with
# SDL_VIDEODRIVER=wayland set, where SDL's own Wayland driver would crash for
# want of a seat, and where that names a Wayland display that does not
# answer; with no X display, it says it needs a graphical display. XWayland itself crashes on injected pointer input without a seat,
# so clicks are tried on a compositor with one: weston nested in an X server
# of its own, its pointer driven from there. A click lands where the child
# sees it, through XWayland and with SDL's Wayland driver, and the coloured
# page is kept.
# wayland_test.sh QUILLON RESOURCES COPY (the headless copy draws the reference).
set -u
quillon=$1 resources=$2 copy=$3
here=$(cd "$(dirname "$0")" && pwd)
check="/usr/bin/python3 $here/check_shot.py"

source "$here/../x_session.sh"
work=$(mktemp -d)
xvfb_pid=""
pid=""
weston_pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  [ -n "${KEEP_SHOTS:-}" ] || rm -rf "$work"  # KEEP_SHOTS=1 keeps the screenshots to look at
}
trap cleanup EXIT
skip() { echo "SKIP: $*"; exit 77; }
command -v weston > /dev/null || skip "weston is not installed"

# The compositor's own picture of its output, as the child sees it.
shot_file() {
  rm -rf "$work/shot" && mkdir "$work/shot"
  (cd "$work/shot" && WAYLAND_DISPLAY="$wl_socket" weston-screenshooter) || fail "no screenshot from weston"
  mv "$work"/shot/*.png "$1"
}
shot() { shot_file "$work/now.png" && md5sum < "$work/now.png"; }

# start_weston NAME BACKEND: a compositor at 1920 x 1080 with XWayland, its
# socket in a runtime folder of its own; its desktop has no panel (its clock
# would change the picture) and a plain background. Sets wl_socket
# (a path) and xwayland (the X display it serves). Skips the test where
# weston cannot start.
printf '[shell]\npanel-position=none\nbackground-color=0xff336699\n' > "$work/weston.ini"
start_weston() {
  local name=$1 backend=$2 log="$work/weston-$1.log" n="" _
  [ -n "$weston_pid" ] && kill "$weston_pid" && wait "$weston_pid" 2> /dev/null
  mkdir -m 700 "$work/weston-$name"
  XDG_RUNTIME_DIR="$work/weston-$name" weston --backend="$backend" --use-pixman --width=1920 --height=1080 \
    --socket=wl --xwayland --debug --config="$work/weston.ini" --idle-time=0 > "$log" 2>&1 &
  weston_pid=$!
  wl_socket="$work/weston-$name/wl"
  for _ in $(seq 300); do
    n=$(sed -n 's/.*xserver listening on display :\([0-9]*\).*/\1/p' "$log" 2> /dev/null)
    [ -n "$n" ] && [ -S "$wl_socket" ] && break
    kill -0 "$weston_pid" 2> /dev/null || skip "weston ($backend) cannot start here: $(tail -n 5 "$log")"
    n=""
    sleep 0.1
  done
  [ -n "$n" ] || fail "weston ($backend) named no XWayland display within 30 s"
  xwayland=":$n"
}

# wait_desktop: until the output shows the desktop alone; its picture in
# desktop.png.
wait_desktop() {
  for _ in $(seq 300); do
    shot_file "$work/desktop.png"
    [ "$($check pixel "$work/desktop.png" 1915 5)" = 336699 ] && return 0
    sleep 0.1
  done
  fail "weston showed no bare desktop within 30 s"
}

# start_game ENV...: the game with ENV in a fresh folder with its pages,
# its output in program.log, once the compositor shows more than its desktop.
start_game() {
  wait_desktop
  rm -rf "$work/game" "$work/runtime"
  mkdir -p "$work/game" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$resources"/pages/*.qpg "$work/game/"
  (cd "$work/game" && exec env XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$wl_socket" SDL_AUDIODRIVER=dummy \
    "$@" "$quillon") > "$work/program.log" 2>&1 &
  pid=$!
  wait_settled "$(md5sum < "$work/desktop.png")" "the intro"
}

# stop_game: SIGTERM, an orderly end.
stop_game() {
  kill -TERM "$pid"
  wait_exit "SIGTERM" || fail "exit code $? after SIGTERM"
}

# A full-screen window of the game on XWayland, the whole output showing it.
# (Found by its name: under weston's window manager xdotool does not find it
# by its process.)
expect_x_window() {
  local _ X="" Y="" WIDTH="" HEIGHT=""
  for _ in $(seq 100); do
    eval "$(DISPLAY=$xwayland xdotool search --onlyvisible --name "^Quillon$" getwindowgeometry --shell 2> /dev/null)"
    [ -n "$X" ] && break
    sleep 0.1
  done
  [ "$X,$Y ${WIDTH}x$HEIGHT" = "0,0 1920x1080" ] || fail "no full-screen window on XWayland: $X,$Y ${WIDTH}x$HEIGHT"
  shot_file "$work/$1.png"
  $check scaled "$work/$1.png" "$work/intro-headless.png" || fail "$1: the output is not the game scaled"
}

# The same build on the headless host draws the reference screen.
mkdir -p "$work/headless/runtime"
chmod 700 "$work/headless/runtime"
cp "$resources"/pages/*.qpg "$work/headless/"
printf 'shot %s\nclose\n' "$work/intro-headless.png" |
  (cd "$work/headless" && XDG_RUNTIME_DIR="$work/headless/runtime" "$copy") > "$work/headless.log" 2>&1
grep -q "ended 0" "$work/headless.log" || fail "the headless copy: $(cat "$work/headless.log")"

# ---- headless weston, no seat ----
start_weston headless headless-backend.so
start_game DISPLAY="$xwayland"
expect_x_window xwayland
stop_game
echo "headless weston: the game through XWayland, full screen and scaled"

# With SDL_VIDEODRIVER=wayland, on this compositor and on a Wayland display
# that does not answer: the game through XWayland, and one line that says why.
# through_xwayland NAME WAYLAND_DISPLAY WHY
through_xwayland() {
  start_game DISPLAY="$xwayland" SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$2"
  expect_x_window "$1"
  [ "$(cat "$work/program.log")" = "Quillon: $3; showing the game through XWayland ($xwayland) instead." ] ||
    fail "$1: not the one line about XWayland"
  stop_game
  echo "SDL_VIDEODRIVER=wayland, $3: the game through XWayland, and one line that says so"
}
through_xwayland no-seat "$wl_socket" "the Wayland display offers no keyboard or mouse"
through_xwayland no-answer "$work/nothing" "the Wayland display does not answer"

(cd "$work" && env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY="$wl_socket" SDL_VIDEODRIVER=wayland \
  timeout 20 "$quillon" > "$work/program.log" 2>&1)
code=$?
[ "$code" = 1 ] || fail "exit code $code with Wayland alone"
[ "$(cat "$work/program.log")" = "Quillon needs a graphical display (the Wayland display offers no keyboard or mouse, and DISPLAY names no X display)." ] ||
  fail "not the one line about the display"
echo "headless weston, SDL_VIDEODRIVER=wayland, no X display: the game says it needs a graphical display"

# ---- weston with a seat, nested in an X server whose pointer drives it ----
start_xvfb 1920x1200
start_weston nested x11-backend.so
# point X Y: the pointer to the game's (X, Y), at (240 + 1.8 X, 1.8 Y) on
# this output, and still (the compositor's pictures show it). Weston takes
# the pointer only as it enters its window, so it comes from below the
# window, where the X server's screen is taller.
point() {
  xdotool mousemove 960 1150
  xdotool mousemove $((240 + $1 * 18 / 10)) $(($2 * 18 / 10))
  wait_settled "" "the pointer at ($1, $2)"
}
# press X Y WHAT: a click there, and the screen it leads to.
press() {
  point "$1" "$2"
  click $((240 + $1 * 18 / 10)) $(($2 * 18 / 10)) "$3"
}
# colour_cloud: the first page's left cloud filled red, then Quit and the
# farewell's button.
colour_cloud() {
  press 400 440 "the colouring screen (OK)"
  press 34 259 "the red swatch"
  press 220 125 "the fill of the left cloud"
  press 60 33 "the farewell screen (Quit)"
  point 400 566
  xdotool click 1
  wait_exit "the farewell's button" || fail "exit code $?"
  check_filled_cloud "$work/game/page05.qpg"
}
start_game DISPLAY="$xwayland"
colour_cloud
echo "weston with a seat: clicks through XWayland land where they are seen"
start_game DISPLAY="$xwayland" SDL_VIDEODRIVER=wayland
[ -z "$(DISPLAY=$xwayland xdotool search --name "^Quillon$" 2> /dev/null)" ] || fail "a window on XWayland with SDL's Wayland driver"
colour_cloud
echo "weston with a seat, SDL_VIDEODRIVER=wayland: the game on Wayland itself, clicks land where they are seen"
