#!/usr/bin/env bash
# The real program with a broken or hostile quillon.mid, on an X server of
# the test's own: a song that ends as soon as it has begun (32,767 empty
# tracks; a tempo of 1 us at division 32,767) is read again about once a
# second and no more, and a valid song of 1 GiB is refused without being
# read into memory. The game plays on, silent, and ends cleanly. (What these
# songs cost in CPU is a figure of bench/music/hostile_songs.sh.)
#   bash hostile_songs_test.sh QUILLON RESOURCES
set -u
quillon=$(realpath "$1") resources=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
songs="/usr/bin/python3 $here/hostile_songs.py"
work=$(mktemp -d)
pid="" counter="" xvfb_pid=""
cleanup() {
  for p in $pid $counter $xvfb_pid; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../x_session.sh"
start_xvfb
export SDL_AUDIODRIVER=dummy

# play SONG SECONDS: the game with SONG as its music for SECONDS; sets opens
# (how often it opened the song in that time) and peak (its peak memory, kB).
play() {
  local song=$1 seconds=$2
  rm -rf "$work/pages" "$work/ready"
  mkdir "$work/pages"
  cp "$resources"/pages/*.qpg "$work/pages/"
  $songs write "$song" "$work/pages/quillon.mid" || fail "could not write $song"
  $songs opens "$work/pages/quillon.mid" "$seconds" "$work/ready" > "$work/opens" &
  counter=$!
  for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.1; done
  [ -e "$work/ready" ] || fail "the count of opens did not start"
  (cd "$work/pages" && exec "$quillon") > "$work/program.log" 2>&1 &
  pid=$!
  local win
  wait_window "$pid" "$song: the program" 15
  xdotool mousemove 400 300  # with no window manager, focus follows the pointer: the game is active
  wait "$counter"
  counter=""
  opens=$(cat "$work/opens")
  peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid" || fail "$song: the program ended with code $? on SIGTERM"
  pid=""
}

# Within 8 s the song is started when the game becomes active and then once
# a second at the most; before, it was read again on every 1 ms period.
for song in empty-tracks fast-tempo; do
  play "$song" 8
  [ "$opens" -ge 2 ] && [ "$opens" -le 10 ] || fail "$song: opened $opens times in 8 s (2 to 10 expected)"
  echo "$song: opened $opens times in 8 s"
done

# The song is tried (and refused) at activation; the game stays far below
# the gigabyte it would have read.
play gigabyte 5
[ "$opens" -ge 1 ] || fail "gigabyte: the song was never tried"
[ "$peak" -lt $((512 * 1024)) ] || fail "gigabyte: the game's memory peaked at $peak kB"
echo "gigabyte: opened $opens times, memory peaked at $peak kB"
