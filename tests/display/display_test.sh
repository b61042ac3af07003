#!/usr/bin/env bash
# The real program on X servers of its own: at 800 x 600 the screen is the
# game's as it always was; at 1920 x 1080 the whole display is the game,
# scaled with its aspect kept, the bars beside it continuing its edge, a
# click lands where the child sees it and a click in the bars beside it does
# nothing; the frames that carried only what changed add up to the picture
# a whole frame shows. The window is called Quillon and
# has the program's icon, and the program ends cleanly.
set -u
quillon=$1 resources=$2 copy=$3 expose=$4
here=$(cd "$(dirname "$0")" && pwd)
check="/usr/bin/python3 $here/check_shot.py"

source "$here/../x_session.sh"
work=$(mktemp -d)
xvfb_pid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  [ -n "${KEEP_SHOTS:-}" ] || rm -rf "$work"  # KEEP_SHOTS=1 keeps the screenshots to look at
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/out.log" ] && cat "$work/out.log"; exit 1; }

# start_x WIDTHxHEIGHT: a private X server of that size in DISPLAY, in place
# of the one before.
start_x() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
  start_xvfb "$1"
}

# start_game: the game in a fresh folder with its pages; its window in $win.
start_game() {
  rm -rf "$work/game" "$work/runtime"
  mkdir -p "$work/game" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$resources"/pages/*.qpg "$work/game/"
  (cd "$work/game" && XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy exec ${screen:+env QUILLON_SCREEN=$screen} "$quillon" "$@") > "$work/out.log" 2>&1 &
  pid=$!
  wait_window "$pid" "the program" 10
  sleep 1  # the intro's first frame
}

shot() { import -window root "$1" || fail "no screenshot"; }

# quit_game: Q on the colouring screen, then Enter on the farewell screen.
quit_game() {
  xdotool key q
  sleep 1
  xdotool key Return
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2> /dev/null && fail "still running 10 s after Quit"
  wait "$pid"
  local code=$?
  pid=""
  [ "$code" = 0 ] || fail "exit code $code"
}

geometry() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  echo "$X,$Y ${WIDTH}x$HEIGHT"
}

# The same build on the headless host draws the reference screens.
mkdir -p "$work/headless/runtime"
chmod 700 "$work/headless/runtime"
cp "$resources"/pages/*.qpg "$work/headless/"
printf 'shot %s\nenter\nshot %s\nclose\n' "$work/intro-headless.png" "$work/colouring-headless.png" |
  (cd "$work/headless" && XDG_RUNTIME_DIR="$work/headless/runtime" "$copy") > "$work/headless.log" 2>&1
grep -q "ended 0" "$work/headless.log" || fail "the headless copy: $(cat "$work/headless.log")"

# ---- 800 x 600: the game's own size ----
start_x 800x600
start_game
[ "$(geometry)" = "0,0 800x600" ] || fail "window at $(geometry) on an 800 x 600 display"
xprop -id "$win" WM_NAME | grep -q '"Quillon"' || fail "the window is not called Quillon: $(xprop -id "$win" WM_NAME)"
xprop -id "$win" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "the window has no 32 x 32 icon"
shot "$work/intro-800.png"
xdotool mousemove 400 440 click 1  # OK
sleep 1.5
shot "$work/colouring-800.png"
$check same "$work/intro-800.png" "$work/intro-headless.png" || fail "the intro is not the headless host's"
$check same "$work/colouring-800.png" "$work/colouring-headless.png" || fail "the colouring screen is not the headless host's"
quit_game
echo "800 x 600: the screens as the headless host draws them, titled Quillon with its icon"

# ---- 1920 x 1080: scaled to fit, bars at the sides ----
start_x 1920x1080
start_game
[ "$(geometry)" = "0,0 1920x1080" ] || fail "window at $(geometry) on a 1920 x 1080 display"
shot "$work/intro-1080.png"
$check scaled "$work/intro-1080.png" "$work/intro-800.png" || exit 1
# Game point (x, y) is at (240 + 1.8 x, 1.8 y) on this display.
xdotool mousemove $((240 + 400 * 18 / 10)) $((440 * 18 / 10)) click 1  # OK
sleep 1.5
shot "$work/colouring-1080.png"
$check scaled "$work/colouring-1080.png" "$work/colouring-800.png" || exit 1

# A click in a bar, level with the page: nothing happens.
xdotool mousemove 100 $((100 * 18 / 10)) click 1
sleep 1
shot "$work/bar-click.png"
$check same "$work/colouring-1080.png" "$work/bar-click.png" || fail "a click in the bar changed the screen"

# A click at the scaled position of a page region fills that region (taken
# as it came, the click would be off the game's screen).
x=$((240 + 700 * 18 / 10)) y=$((100 * 18 / 10))
before=$($check pixel "$work/colouring-1080.png" $x $y)
xdotool mousemove $x $y click 1
sleep 2
shot "$work/filled.png"
after=$($check pixel "$work/filled.png" $x $y)
[ "$before" != "$after" ] || fail "the region at the click was not filled ($before)"
far=$($check pixel "$work/filled.png" $((240 + 75 * 18 / 10)) $((100 * 18 / 10)))
echo "filled: $before -> $after at ($x, $y); the same region further left: $far"
[ "$far" = "$after" ] || fail "the fill did not cover the region"
# The fill reached the display in frames of what changed; drawn again whole
# (as when a window over it goes away) it must look the same, to the pixel.
"$expose" "$win" || fail "no Expose sent"
sleep 1
shot "$work/redrawn.png"
$check same "$work/filled.png" "$work/redrawn.png" || fail "the frames of what changed left pixels a whole frame does not show"
quit_game
echo "1920 x 1080: the whole display is the game, clicks land where they are seen, bars take none"

# The settings: a real switch where the display has no 800 x 600 mode is the
# scaled screen; an ordinary window by flag or by environment.
# expect_window GEOMETRY ARGUMENTS...
expect_window() {
  local want=$1
  shift
  start_game "$@"
  [ "$(geometry)" = "$want" ] || fail "window at $(geometry) with ${screen:-} $*, not $want"
  kill "$pid"
  wait "$pid" 2> /dev/null
  pid=""
}
expect_window "0,0 1920x1080" --screen=switch
expect_window "560,240 800x600" --screen=window
screen=window expect_window "560,240 800x600"
echo "settings: switch falls back to the scaled screen, window gives a window"
