# Driving the program on a private X server from outside, for the Wine test
# and tools/compare_windows_screens.sh. Sourced; the caller sets $work (a
# temporary folder it removes) and, once the program runs, $pid.

fail() { echo "FAIL: $*"; [ -f "$work/program.log" ] && grep -v '^ALSA lib' "$work/program.log"; exit 1; }

# A private X server on a free display number: sets DISPLAY and xvfb_pid.
# -noreset: a server that resets when its last client leaves drops a
# connection being made at that moment.
start_xvfb() {
  exec 3> "$work/display"
  Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
}

# A fresh Wine prefix in $work/prefix without the prompts for Mono and Gecko.
# A borderless full-screen window must not be moved or decorated by a window
# manager, so Wine manages no windows. While DirectDraw holds the display
# exclusively, Wine's OpenGL renderer (on Xvfb's software OpenGL) leaves the
# main window's child windows undrawn; its GDI renderer draws them.
start_wine_prefix() {
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wineboot failed"; }
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f > /dev/null 2>&1 ||
    fail "wine reg add failed"
  wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f > /dev/null 2>&1 ||
    fail "wine reg add failed"
  wineserver -w
}

shot() { xwd -root -silent | md5sum; }

# wait_settled BEFORE WHAT: until the screen differs from BEFORE (a shot) and
# then holds still for half a second.
wait_settled() {
  local before=$1 what=$2 last="" now same=0
  for _ in $(seq 300); do
    now=$(shot)
    if [ "$now" != "$before" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 5 ] && return 0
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

# wait_exit WHAT: the program's exit code, once it ends within 10 s.
wait_exit() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2> /dev/null && fail "still running 10 s after $1"
  local code=0
  wait "$pid" || code=$?
  pid=""
  return "$code"
}
