#!/usr/bin/env bash
# Takes the same six screens from the Linux build under Xvfb and from the
# Windows build under Wine, and counts the pixels that differ, on the whole
# screen and outside the text (text comes from different font engines).
#   bash tools/compare_windows_screens.sh [OUT-DIR]
# Needs build/quillon and build-windows/quillon.exe (see README.md).
# Writes linux-NAME.png, wine-NAME.png and diff-NAME.png (differences in red)
# to OUT-DIR (default build-compare) and prints a table; the files the two
# runs leave (pages, printer.dta) must be the same byte for byte.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build-compare}")
mkdir -p "$out"
linux_exe=$here/build/quillon
windows_exe=$here/build-windows/quillon.exe
[ -x "$linux_exe" ] || { echo "no $linux_exe: build it first"; exit 1; }
[ -f "$windows_exe" ] || { echo "no $windows_exe: build it first"; exit 1; }

# The text on each screen: rectangles x0,y0,x1,y1 (inclusive) left out of the
# second count. The title strip, the buttons and the intro's copyright are
# pictures, not text, and are compared.
declare -A text=(
  [intro]=""
  [colouring]=""
  [info]=""
  [about]="250,210,550,395"
  [printopt]="285,203,520,318"
  [farewell]=""
)
screens=(intro colouring info about printopt farewell)

# take SIDE COMMAND...: runs the program and saves its screens as SIDE-NAME.png.
take() (
  side=$1
  shift
  work=$(mktemp -d)
  pid="" xvfb_pid=""
  # shellcheck source=../tests/x_session.sh
  source "$here/tests/x_session.sh"
  trap '[ -n "$pid" ] && kill $pid 2> /dev/null; [ -n "${WINEPREFIX:-}" ] && wineserver -k 2> /dev/null; kill $xvfb_pid 2> /dev/null; rm -rf "$work"' EXIT
  start_xvfb
  [ "$side" = wine ] && start_wine_prefix
  mkdir "$work/game"
  cp "$here"/resources/pages/*.qpg "$here/resources/music/quillon.mid" "$work/game/"
  cd "$work/game"
  SDL_AUDIODRIVER=dummy "$@" > "$work/program.log" 2>&1 &
  pid=$!
  save() { import -window root "$out/$side-$1.png"; }
  wait_settled "$(shot)" "the intro" || exit 1
  save intro
  click 392 442 "the colouring screen"
  click 34 259 "the red swatch"
  click 220 125 "the fill"
  save colouring
  click 750 33 "Info"
  save info
  click 400 212 "About"
  save about
  click 395 442 "About's OK"
  click 400 278 "Printing Options"
  save printopt
  click 395 442 "Printing Options' OK"
  click 400 390 "Info's Done"
  click 60 33 "the farewell screen"
  save farewell
  xdotool mousemove 400 566 click 1
  wait_exit "the farewell's button" || fail "exit code $?"
  rm -rf "${out:?}/$side-files"
  cp -r "$work/game" "$out/$side-files"
)

take linux "$linux_exe" || exit 1
take wine wine "$windows_exe" || exit 1

printf '%-10s %12s %14s\n' screen "differ" "outside text"
for name in "${screens[@]}"; do
  a=$out/linux-$name.png b=$out/wine-$name.png
  all=$(compare -metric AE "$a" "$b" "$out/diff-$name.png" 2>&1 > /dev/null)
  draw=()
  IFS=' ' read -r -a rects <<< "${text[$name]}"
  for r in "${rects[@]}"; do
    IFS=, read -r x0 y0 x1 y1 <<< "$r"
    draw+=(-draw "rectangle $x0,$y0 $x1,$y1")
  done
  if [ ${#draw[@]} -gt 0 ]; then
    convert "$a" -fill black "${draw[@]}" "$out/masked-linux-$name.png"
    convert "$b" -fill black "${draw[@]}" "$out/masked-wine-$name.png"
    outside=$(compare -metric AE "$out/masked-linux-$name.png" "$out/masked-wine-$name.png" null: 2>&1)
  else
    outside=$all
  fi
  awk -v n="$name" -v a="$all" -v o="$outside" \
    'BEGIN { printf "%-10s %6d %5.2f%% %7d %5.2f%%\n", n, a, a * 100 / 480000, o, o * 100 / 480000 }'
done
if diff -r "$out/linux-files" "$out/wine-files"; then
  echo "the files both runs leave are the same"
else
  echo "FAIL: the files the runs leave differ"
  exit 1
fi
