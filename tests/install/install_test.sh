#!/usr/bin/env bash
# Installs this build into a temporary prefix and checks what a desktop
# needs: every file in place, a valid desktop entry and metainfo, icons of
# the right sizes, a second install into ~/.local keeping the pages, and the
# installed program, started from an empty folder as a menu entry starts it,
# filling the per-user folder and showing the intro screen.
set -u
build=$1 src=$2
[ -n "${DISPLAY:-}" ] || { echo "no X display; skipped"; exit 77; }

work=$(mktemp -d)
pid=""
finish() {
  [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*"; [ -f "$work/out.log" ] && cat "$work/out.log"; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

shipped=(page05.qpg page13.qpg page22.qpg page26.qpg page44.qpg buy_me.qpg quillon.mid)
desktop=$prefix/share/applications/quillon.desktop
metainfo=$prefix/share/metainfo/example.quillon.Quillon.metainfo.xml
for f in "$prefix/bin/quillon" "$desktop" "$metainfo" "$prefix/share/man/man6/quillon.6" \
         "$prefix/share/icons/hicolor/scalable/apps/quillon.svg" "${shipped[@]/#/$prefix/share/quillon/shipped/}"; do
  [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/quillon.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "not a $size px PNG: ${png#"$prefix"/}"
done
desktop-file-validate "$desktop" || fail "desktop entry"
grep -qx 'Categories=Education;Game;KidsGame;' "$desktop" || fail "desktop entry categories"
grep -qx 'Icon=quillon' "$desktop" || fail "desktop entry icon"
grep -qx "Exec=$prefix/bin/quillon" "$desktop" || fail "desktop entry command"
appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "metainfo"; }
man -l "$prefix/share/man/man6/quillon.6" > /dev/null 2>&1 || fail "man page"
echo "installed files valid"

# With the prefix ~/.local, share/quillon is also the folder the game plays
# in: installing again leaves a coloured page alone.
home_prefix=$work/home/.local
cmake --install "$build" --prefix "$home_prefix" > /dev/null 2>&1 || fail "cmake --install into ~/.local"
echo "coloured by a child" > "$home_prefix/share/quillon/page05.qpg"
touch -d 2000-01-01 "$home_prefix/share/quillon/page05.qpg"  # older than the shipped page, as after an update
cmake --install "$build" --prefix "$home_prefix" > /dev/null 2>&1 || fail "cmake --install into ~/.local again"
[ "$(cat "$home_prefix/share/quillon/page05.qpg")" = "coloured by a child" ] || fail "installing again wrote over a page"
echo "installing again keeps the pages"

mkdir "$work/elsewhere"
cd "$work/elsewhere" || fail "cd"
XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy "$prefix/bin/quillon" > "$work/out.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 "$pid" 2> /dev/null || fail "the installed program ended at start"
  sleep 0.1
done
[ -n "$win" ] || fail "no visible window of the installed program"

# The intro is made of pictures only, so it matches the README's figure.
differ=""
for _ in $(seq 50); do
  import -window "$win" "png:$work/shot.png" 2> /dev/null &&
    differ=$(compare -metric AE -fuzz 2% "$work/shot.png" "$src/docs/intro.png" null: 2>&1) &&
    [ "$differ" -lt 2400 ] && break
  differ=${differ:-no screenshot}
  sleep 0.1
done
[ "${differ:-x}" -lt 2400 ] 2> /dev/null || fail "the intro is not shown (pixels differing from docs/intro.png: $differ)"
echo "the installed program shows the intro"

for f in "${shipped[@]}"; do
  cmp -s "$work/data/quillon/$f" "$prefix/share/quillon/shipped/$f" || fail "the per-user folder lacks $f"
done
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the program wrote into the folder it was started from"
echo "the per-user folder is filled"

kill -TERM "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "still running 10 s after SIGTERM"
pid=""
echo "ended"
