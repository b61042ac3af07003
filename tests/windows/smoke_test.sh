#!/usr/bin/env bash
# The Windows program under Wine, in a Wine prefix and an X server of its
# own: OK on the intro, a colour, a fill, a page turn, Info and Done, Quit
# and the farewell's button. Then the first page's file must hold the filled
# region and the program must have ended with exit code 0.
set -u
exe=$1 resources=$2
for tool in wine wineboot wineserver Xvfb xdotool xwd od; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (tools/deps.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid="" pid=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null
  [ -d "$WINEPREFIX" ] && wineserver -k 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/wine.log" ] && grep -v '^ALSA lib' "$work/wine.log"; exit 1; }

# A private X server on a free display number.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# A fresh prefix; a borderless full-screen window must not be moved or
# decorated by a window manager.
wineboot -i > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wineboot failed"; }
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f > /dev/null 2>&1 || fail "wine reg add failed"
wineserver -w

mkdir "$work/game"
cp "$resources"/pages/*.qpg "$resources/music/quillon.mid" "$work/game/"
cd "$work/game"
wine "$exe" > "$work/wine.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 300); do
  win=$(xdotool search --onlyvisible --class quillon.exe 2> /dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 "$pid" 2> /dev/null || fail "the program ended before it showed a window"
  sleep 0.1
done
[ -n "$win" ] || fail "no visible window of the program after 30 s"

shot() { xwd -root -silent | md5sum; }
# Waits until the screen differs from $1 and then holds still for half a second.
settled=""
wait_settled() {
  local before=$1 what=$2 last="" now same=0
  for _ in $(seq 200); do
    now=$(shot)
    if [ "$now" != "$before" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 5 ] && { settled=$now; return 0; }
    else
      same=0
    fi
    last=$now
    kill -0 "$pid" 2> /dev/null || fail "the program ended while waiting for $what"
    sleep 0.1
  done
  fail "the screen did not change and settle for $what"
}
# click X Y WHAT: a click, then the screen it leads to.
click() {
  local before
  before=$(shot)
  xdotool mousemove "$1" "$2" click 1
  wait_settled "$before" "$3"
}

wait_settled "" "the intro"
click 392 442 "the colouring screen (OK)"
click 34 259 "the red swatch"
click 220 125 "the fill of the left cloud"
click 505 565 "the next page"
click 750 33 "the Info dialog"
click 400 390 "the Info dialog's Done"
click 60 33 "the farewell screen (Quit)"
xdotool mousemove 400 566 click 1
for _ in $(seq 100); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "still running 10 s after the farewell's button"
wait "$pid"
code=$?
pid=""
[ "$code" = 0 ] || fail "exit code $code"

# The first page is saved as 8 bits per pixel, bottom-up rows of 660 after
# 1,078 bytes of headers and colours. The cloud's inside at page (150, 55)
# holds colour 32 (group 1, swatch 3); the other cloud's inside is paper.
page=page05.qpg
byte() { od -An -tu1 -j "$2" -N1 "$page" | tr -d ' '; }
pixel() { byte "$page" $((1078 + (459 - $2) * 660 + $1)); }
[ "$(byte "$page" 28)" = 8 ] || fail "$page was not saved as a coloured page"
[ "$(pixel 150 55)" = 32 ] || fail "$page holds colour $(pixel 150 55) at the filled point, not 32"
[ "$(pixel 330 60)" = 225 ] || fail "$page holds colour $(pixel 330 60) in the other cloud, not paper (225)"
echo "the Windows program ran and ended cleanly under Wine; the fill is in $page"
