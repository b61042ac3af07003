#!/usr/bin/env bash
# Figures of the real program with broken and hostile songs (not a test):
# for each song, the CPU the game takes over SECONDS once it is active (as a
# percentage of one core, from /proc) and its peak memory. The shipped song
# and no song at all are there to compare with. Runs on an X server of its own.
#   bash bench/music/hostile_songs.sh build/quillon [SECONDS]
set -u
quillon=$(realpath "$1") seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
pid="" xvfb_pid=""
cleanup() {
  for p in $pid $xvfb_pid; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$source/tests/x_session.sh"
start_xvfb
export SDL_AUDIODRIVER=dummy
ticks=$(getconf CLK_TCK)

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user and system time, in ticks

for song in none shipped empty-tracks fast-tempo gigabyte; do
  rm -rf "$work/pages"
  mkdir "$work/pages"
  cp "$source"/resources/pages/*.qpg "$work/pages/"
  case $song in
    none) ;;
    shipped) cp "$source/resources/music/quillon.mid" "$work/pages/" ;;
    *) /usr/bin/python3 "$source/tests/music/hostile_songs.py" write "$song" "$work/pages/quillon.mid" ;;
  esac
  (cd "$work/pages" && exec "$quillon") > "$work/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 150); do xdotool search --onlyvisible --pid "$pid" > /dev/null 2>&1 && break; sleep 0.1; done
  xdotool mousemove 400 300  # with no window manager, focus follows the pointer: the game is active
  sleep 2                    # the start and the first readings of the song
  before=$(cpu "$pid") start=$(date +%s%N)
  sleep "$seconds"
  after=$(cpu "$pid") end=$(date +%s%N)
  peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status")
  kill -TERM "$pid"
  wait "$pid"
  pid=""
  awk -v song="$song" -v t="$((after - before))" -v hz="$ticks" -v ns="$((end - start))" -v peak="$peak" \
    'BEGIN { printf "%-13s CPU %5.2f %% of a core over %.1f s, peak memory %d MB\n", song, 100 * t / hz / (ns / 1e9), ns / 1e9, peak / 1024 }'
done
