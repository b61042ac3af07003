#!/usr/bin/env bash
# The real program's single-instance guard, as other users and environments
# try it. Two users of the test's own: one with an account and a home, and
# one with only a runtime folder /run/user/<uid> (as a login session makes
# it). For each, another user (nobody) has first made the folders in /tmp
# that the guard's files could go to, and the copies start with and without
# XDG_RUNTIME_DIR: in every case one copy plays in the pages folder and a
# second start ends at once and brings it to the front, on an X server of
# the test's own.
#   bash guard_test.sh QUILLON RESOURCES
set -u
quillon=$(realpath "$1") resources=$(realpath "$2")
[ "$(id -u)" = 0 ] || { echo "needs root to act as other users; skipped"; exit 77; }

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
xvfb_pid="" first="" cover="" account="" runtime_made=""
homeUid=$((300000 + $$)) runUid=$((400000 + $$)) squatter=65534
name="qguard$$"
cleanup() {
  for p in $cover $first $xvfb_pid; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null; done
  [ -n "$account" ] && userdel "$name" > /dev/null 2>&1
  rm -rf "/run/user/$runUid" "/tmp/quillon-$homeUid" "/tmp/quillon-runtime-$homeUid" \
    "/tmp/quillon-$runUid" "/tmp/quillon-runtime-$runUid"
  [ -n "$runtime_made" ] && rmdir /run/user 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# An X server of the test's own (other windows would change the stacking order).
source "$here/../x_session.sh"
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "-- $log"; cat "$log"; }; done
  exit 1
}
start_xvfb
export SDL_AUDIODRIVER=dummy

# The program from a folder every user may read: the build tree may be private.
mkdir -m 755 "$work/bin"
cp "$quillon" "$work/bin/quillon"
chmod 755 "$work/bin/quillon"

# The user with an account and a home (useradd waits for the account files;
# another account change in progress makes it give up, so it is tried again).
mkdir -m 700 "$work/home"
for _ in $(seq 30); do
  useradd -M -N -g nogroup -u "$homeUid" -d "$work/home" -s /usr/sbin/nologin "$name" 2> "$work/useradd.err" &&
    { account=1; break; }
  sleep 1
done
[ -n "$account" ] || fail "useradd: $(cat "$work/useradd.err")"
chown "$homeUid" "$work/home"
# The user with only a runtime folder, 0700 as a login session makes it.
[ -d /run/user ] || { mkdir -m 755 /run/user && runtime_made=1; }
mkdir -m 700 "/run/user/$runUid"
chown "$runUid" "/run/user/$runUid"
# Nobody makes the folders in /tmp first, closed to everyone else.
for uid in $homeUid $runUid; do
  for dir in "/tmp/quillon-$uid" "/tmp/quillon-runtime-$uid"; do
    setpriv --reuid=$squatter --regid=$squatter --clear-groups mkdir -m 700 "$dir" || fail "nobody could not make $dir"
  done
done

# as UID RUNTIME LOG CMD...: becomes CMD, run as that user in the current
# folder (its HOME too), with XDG_RUNTIME_DIR set to RUNTIME or, if it is
# "-", unset.
as() {
  local uid=$1 runtime=$2 log=$3
  shift 3
  local env=(env -u XDG_RUNTIME_DIR HOME="$PWD")
  [ "$runtime" != - ] && env+=(XDG_RUNTIME_DIR="$runtime")
  exec setpriv --reuid="$uid" --regid=65534 --clear-groups "${env[@]}" "$@" > "$log" 2>&1
}

top() { xwininfo -root -children | awk '/^ +0x/ {print $1; exit}'; }  # listed from the top down

# one_copy CASE UID FIRST-RUNTIME SECOND-RUNTIME GUARD-FOLDER
one_copy() {
  local case=$1 uid=$2 guard=$5
  local pages="$work/pages-$case"
  mkdir "$pages"
  cp "$resources"/pages/*.qpg "$pages/"
  chown -R "$uid" "$pages"
  cd "$pages" || fail "no folder $pages"
  as "$uid" "$3" "$work/$case-first.log" "$work/bin/quillon" &
  first=$!
  local win
  wait_window "$first" "$case: the first copy" 15
  win=$(printf '%#x' "$win")
  ls "$guard" 2> /dev/null | grep -q -- -mutex- || fail "$case: the first copy's guard is not in $guard"
  xlogo -geometry 800x600+0+0 > /dev/null 2>&1 &
  cover=$!
  for _ in $(seq 100); do [ -n "$(top)" ] && [ "$(top)" != "$win" ] && break; sleep 0.1; done
  [ "$(top)" != "$win" ] || fail "$case: the cover did not come over the first copy"

  as "$uid" "$4" "$work/$case-second.log" "$work/bin/quillon" &
  local second=$!
  for _ in $(seq 150); do kill -0 "$second" 2> /dev/null || break; sleep 0.1; done
  if kill -0 "$second" 2> /dev/null; then
    kill "$second"
    wait "$second"
    fail "$case: the second start was still running after 15 s (two copies played)"
  fi
  wait "$second" || fail "$case: the second start ended with code $?"
  for _ in $(seq 50); do [ "$(top)" = "$win" ] && break; sleep 0.1; done
  [ "$(top)" = "$win" ] || fail "$case: the second start did not bring the first to the front"
  kill -0 "$first" 2> /dev/null || fail "$case: the first copy ended"

  kill "$cover" && wait "$cover" 2> /dev/null
  cover=""
  kill -TERM "$first"
  wait "$first" || fail "$case: the first copy ended with code $? on SIGTERM"
  first=""
  echo "$case: one copy, brought to the front by the second start"
}

mkdir -m 700 "$work/runtime-home"
chown "$homeUid" "$work/runtime-home"
home=$work/home/.local/share/quillon/.running run=/run/user/$runUid/quillon
one_copy home-unset "$homeUid" - - "$home"
# SDL, told of no runtime folder and finding no /run/user/<uid>, was given a private one of the user's.
[ -d "$home/runtime" ] || fail "no runtime folder in $home"
one_copy home-set-then-unset "$homeUid" "$work/runtime-home" - "$home"
one_copy home-unset-then-set "$homeUid" - "$work/runtime-home" "$home"
one_copy run-unset "$runUid" - - "$run"
one_copy run-set-then-unset "$runUid" "/run/user/$runUid" - "$run"
one_copy run-unset-then-set "$runUid" - "/run/user/$runUid" "$run"
# The guard kept to the user's own folders: nothing went to /tmp.
for uid in $homeUid $runUid; do
  for dir in "/tmp/quillon-$uid" "/tmp/quillon-runtime-$uid"; do
    [ -z "$(ls -A "$dir")" ] || fail "something was put in $dir"
  done
done
echo "passed"
