#!/usr/bin/env bash
# Runs the program where it could show nothing and expects exit status 1 and
# one line that says so, well before the timeout.
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# A sanitizer build lists the leak suppressions it used at exit: not output of ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:-}:print_suppressions=0"

# expect NAME ENV...: runs the program with ENV and checks how it ends.
expect() {
  local name=$1
  shift
  (cd "$work" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 20 "$program" > out.txt 2>&1)
  local rc=$?
  local lines
  lines=$(wc -l < "$work/out.txt")
  if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q '^Quillon needs a graphical display (.*)\.$' "$work/out.txt"; then
    echo "$name: exit status $rc, output:"
    cat "$work/out.txt"
    status=1
  fi
}

# A display number with no server behind it: SDL would fall back to offscreen.
dead=":$(( 2000 + RANDOM % 1000 ))"
while [ -e "/tmp/.X11-unix/X${dead#:}" ]; do dead=":$(( ${dead#:} + 1 ))"; done
expect "dead display" DISPLAY="$dead"
expect "offscreen driver" DISPLAY="$dead" SDL_VIDEODRIVER=offscreen
expect "dummy driver" DISPLAY="$dead" SDL_VIDEODRIVER=dummy
expect "no display" -u DISPLAY
exit $status
