# Driving the program on a private X server from outside, for the tests that
# run the real program and tools/compare_windows_screens.sh. Sourced; the
# caller sets $work (a temporary folder it removes) and, once the program
# runs, $pid.

fail() { echo "FAIL: $*"; [ -f "$work/program.log" ] && grep -v '^ALSA lib' "$work/program.log"; exit 1; }

# A private X server on a free display number, answering: sets DISPLAY and
# xvfb_pid. Each test has its own, so no other test's window covers the
# program or takes its input. Xvfb writes its number once it takes
# connections; without -noreset it would start afresh whenever its last
# client leaves (our own check, say) and refuse connections meanwhile.
start_xvfb() {
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 "${1:-800x600}x24" -nolisten tcp -noreset > /dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  local n=""
  for _ in $(seq 300); do
    n=$(head -n 1 "$work/display" 2> /dev/null)
    [ -n "$n" ] && xdpyinfo -display ":$n" > /dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2> /dev/null || fail "Xvfb ended"
    n=""
    sleep 0.1
  done
  [ -n "$n" ] || fail "no X server answered within 30 s"
  export DISPLAY=":$n"
}

# wait_window PID WHAT [SECONDS]: the first visible window of PID in $win,
# within SECONDS (30 unless given); fails, naming WHAT, if the program ends
# before it shows one or shows none in time.
wait_window() {
  local tenths=$((${3:-30} * 10)) i
  win=""
  for ((i = 0; i < tenths; i++)); do
    win=$(xdotool search --onlyvisible --pid "$1" 2> /dev/null | head -n 1)
    [ -n "$win" ] && return 0
    kill -0 "$1" 2> /dev/null || fail "$2 ended before showing its window"
    sleep 0.1
  done
  fail "no visible window of $2 within ${3:-30} s"
}

# A fresh Wine prefix in $work/prefix without the prompts for Mono and Gecko,
# and without Wine's copies of Start-menu shortcuts in the desktop's menu.
# A borderless full-screen window must not be moved or decorated by a window
# manager, so Wine manages no windows. While DirectDraw holds the display
# exclusively, Wine's OpenGL renderer (on Xvfb's software OpenGL) leaves the
# main window's child windows undrawn; its GDI renderer draws them.
start_wine_prefix() {
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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

# The first page after clicks on OK, the red swatch (34, 259) and the left
# cloud (220, 125), once saved: 8 bits per pixel, bottom-up rows of 660
# after 1,078 bytes of headers and colours. The cloud's inside at page
# (150, 55) holds colour 32 (group 1, swatch 3), and so does the rest of that
# region, while paper (225) stays around it.
page_byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
page_pixel() { page_byte "$1" $((1078 + (459 - $3) * 660 + $2)); }
page_count() { od -An -tu1 -v -j 1078 "$1" | tr -s ' ' '\n' | grep -c "^$2\$"; }
check_filled_cloud() {
  local page=$1 name filled paper
  name=$(basename "$page")
  [ "$(page_byte "$page" 28)" = 8 ] || fail "$name was not saved as a coloured page"
  [ "$(page_pixel "$page" 150 55)" = 32 ] || fail "$name holds colour $(page_pixel "$page" 150 55) at the filled point, not 32"
  filled=$(page_count "$page" 32) paper=$(page_count "$page" 225)
  [ "$filled" -gt 100 ] || fail "$name holds only $filled pixels of colour 32"
  [ "$paper" -gt 10000 ] || fail "$name holds only $paper pixels of paper: the fill went past its region"
  echo "$filled pixels filled in $name"
}
