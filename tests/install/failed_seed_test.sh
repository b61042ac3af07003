#!/usr/bin/env bash
# The real program's first start when the per-user folder cannot be filled,
# in one of two ways: the folder's path is a link to nowhere
# (dangling_link), or the folder is read-only and lacks a page
# (read_only_folder). The program then plays from the copies it was shipped
# with: it says so once, in the words of a reference picture of that message,
# the child can colour, nothing is saved (the page comes back blank after a
# turn), and the shipped copies and the user's folder are byte for byte as
# they were.
#   failed_seed_test.sh WAY QUILLON SHIPPED-FOLDER MESSAGE-BOX-SHOT
# It runs on an X server of its own, where no other test's window is in the
# way of its clicks and keys.
set -u
way=$1 built=$2 built_shipped=$3 box_shot=$4
command -v Xvfb > /dev/null || { echo "no Xvfb; skipped"; exit 77; }

work=$(mktemp -d)
chmod 755 "$work"
pid="" xvfb_pid=""
finish() {
  [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  chmod -R u+w "$work" 2> /dev/null
  rm -rf "$work"
}
trap finish EXIT
source "$(dirname "$0")/../x_session.sh"
fail() { echo "FAIL: $*"; [ -f "$work/out.log" ] && cat "$work/out.log"; exit 1; }

start_xvfb

# An install of its own, whose shipped copies belong to the user who plays,
# as after an install into ~/.local.
mkdir -p "$work/prefix/bin" "$work/prefix/share/quillon" "$work/data" "$work/elsewhere" "$work/runtime"
cp "$built" "$work/prefix/bin/quillon"
cp -r "$built_shipped" "$work/prefix/share/quillon/shipped"
cp -r "$built_shipped" "$work/pristine"
user=$work/data/quillon
as_user=()
case $way in
  dangling_link)
    ln -s "$work/nowhere" "$user"
    why="$user is a link to $work/nowhere, which is not there"
    ;;
  read_only_folder)
    mkdir "$user"
    for f in "$work"/pristine/*; do
      [ "${f##*/}" = page13.qpg ] || cp "$f" "$user/"
    done
    chmod 555 "$user"
    why="page13.qpg cannot be copied into $user (Permission denied)"
    # Root may write into any folder: the game plays as nobody then.
    if [ "$(id -u)" = 0 ]; then
      chown -R nobody "$work/prefix" "$work/data" "$work/elsewhere" "$work/runtime"
      as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    ;;
  *) fail "no such way: $way" ;;
esac
chmod 700 "$work/runtime"
cp -a "$user" "$work/user-before"

text="Quillon cannot use its folder for the pages: $why.

The child can colour the pages as they were shipped, but nothing is saved: the colours of a page are lost "\
"when the child turns to another page and when Quillon ends."
"$box_shot" "$text" "$work/expected.png" || fail "no reference picture of the message"

(cd "$work/elsewhere" && exec env XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy \
   LC_ALL=C "${as_user[@]}" "$work/prefix/bin/quillon" --screen=window) > "$work/out.log" 2>&1 &
pid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | head -n 1)
  [ -n "$win" ] && break
  if ! kill -0 "$pid" 2> /dev/null; then
    reach=$("${as_user[@]}" xdpyinfo 2>&1 | head -n 1)
    fail "the program ended at start; $DISPLAY answers its user now with: $reach"
  fi
  sleep 0.1
done
[ -n "$win" ] || fail "no visible window of the program"

shot() { import -window "$win" "png:$work/$1.png" 2> /dev/null; }
pixel() { convert "$work/$1.png" -format "%[hex:u.p{$2,$3}]" info:; }
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1; }
# until SECONDS WHAT COMMAND...: runs the command every 0.1 s until it succeeds.
until_true() {
  local tries=$(($1 * 10)) what=$2
  shift 2
  for _ in $(seq "$tries"); do
    "$@" && return 0
    kill -0 "$pid" 2> /dev/null || fail "the program ended while waiting until $what"
    sleep 0.1
  done
  fail "not within $tries tenths of a second: $what"
}
shows() { shot now && [ "$(differ now "$1")" = 0 ]; }
pixel_is() { shot now && [ "$(pixel now "$1" "$2")" = "$3" ]; }
# The screen stays as it is for 0.3 s: an animation has ended.
still() { shot before && sleep 0.3 && shot now && [ "$(differ now before)" = 0 ]; }

until_true 10 "the message is shown in its words" shows expected
echo "the message is shown"
xdotool key --window "$win" Return
until_true 10 "the intro is shown" eval '! shows expected && still'
xdotool key --window "$win" Return
until_true 10 "the first page is shown" pixel_is 75 75 EFEFEF
until_true 10 "the colouring screen is whole" still
cp "$work/now.png" "$work/blank.png"
xdotool mousemove --window "$win" 75 75 click 1
until_true 10 "the click fills" pixel_is 75 75 202022
until_true 30 "the fill ends" still
echo "the child can colour"
xdotool key --window "$win" Next
until_true 10 "the next page is shown" eval '! shows blank && ! pixel_is 75 75 202022 && still'
xdotool key --window "$win" Prior
until_true 10 "the first page comes back as it was shipped, with no message in the way" shows blank
echo "nothing was saved at the turn, and nothing more was said"

xdotool key --window "$win" q
until_true 10 "the farewell is shown" eval '! shows blank && still'
# The game may be gone before the key is let go: that is no error.
xdotool key --window "$win" Return 2> /dev/null
for _ in $(seq 100); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "still running 10 s after Quit and Enter"
wait "$pid"
code=$?
pid=""
[ "$code" = 0 ] || fail "exit code $code"

diff -r "$work/pristine" "$work/prefix/share/quillon/shipped" || fail "the shipped copies were written"
diff -r --no-dereference "$work/user-before" "$user" || fail "the user's folder was written"
[ ! -e "$work/nowhere" ] || fail "the link's target was made"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the program wrote into the folder it was started from"
echo "the shipped copies and the user's folder are as they were"
