#!/usr/bin/env bash
# Installs what is missing, builds Quillon and runs every test: the plain
# build, the Release build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the music and thread tests under ThreadSanitizer, and the
# fuzzers for a short while. The Release suite also makes the Debian source
# and binary packages and runs lintian on them; the plain and Release suites
# try the Windows program and its installer under Wine.
# Starts a private X server for the tests that need a real window.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${QUILLON_FUZZ_SECONDS:-30}

bash "$here/tools/deps.sh" --test || exit 1

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb takes a free display number itself and writes it once it is ready.
  # -noreset: by default the server resets when its last client leaves, and
  # drops a connection being made at that moment (a test's program then finds
  # no display), which happens while tests come and go on it in parallel.
  display_file=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3> "$display_file" > /dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do
    n=$(head -n 1 "$display_file")
    [ -n "$n" ] && xdpyinfo -display ":$n" > /dev/null 2>&1 && break
    n=""
    sleep 0.1
  done
  rm -f "$display_file"
  [ -n "$n" ] || { echo "no X server answered within 30 s"; kill "$xvfb_pid" 2> /dev/null; exit 1; }
  export DISPLAY=":$n"
fi
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null; }
trap cleanup EXIT
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

passed=0
failed=0
status=0
summary=()

# run_suite NAME BUILD-DIR CTEST-ARGS... : configures are done by the caller.
run_suite() {
  local name=$1 dir=$2
  shift 2
  local log="$dir/ctest.log"
  echo "== $name"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log" | grep -vE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|^ +Start +[0-9]+: '
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    echo "$name: no test ran"
    status=1
    summary+=("$name: no tests")
    return
  fi
  local total fail
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<< "$line")
  fail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<< "$line")
  passed=$((passed + total - fail))
  failed=$((failed + fail))
  [ "$fail" -eq 0 ] || status=1
  summary+=("$name: $((total - fail)) passed, $fail failed")
}

build() {
  local name=$1 dir=$2
  shift 2
  echo "== building $name"
  mkdir -p "$dir"
  if ! cmake -S "$here" -B "$dir" -G Ninja -DQUILLON_WERROR=ON "$@" > "$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    return 1
  fi
  ninja -C "$dir" -j "$jobs" ${targets:-} > "$dir.build.log" 2>&1 || { tail -n 60 "$dir.build.log"; return 1; }
}

if build plain "$here/build"; then
  run_suite "plain" "$here/build"
else
  status=1; summary+=("plain: build failed")
fi

# Release, as the play command and the package build it: -O3 brings warnings of its own.
if build release "$here/build-release" -DCMAKE_BUILD_TYPE=Release; then
  run_suite "release" "$here/build-release"
else
  status=1; summary+=("release: build failed")
fi

if build "address,undefined" "$here/build-asan" -DQUILLON_SANITIZE=address,undefined; then
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$here/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite "address,undefined sanitizers" "$here/build-asan"
else
  status=1; summary+=("asan: build failed")
fi

if build thread "$here/build-tsan" -DQUILLON_SANITIZE=thread; then
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_suite "thread sanitizer (music, threads)" "$here/build-tsan" -L "music|threads"
else
  status=1; summary+=("tsan: build failed")
fi

if [ -x "$here/tests/fuzz/run.sh" ]; then
  if CC=clang CXX=clang++ targets="fuzz_midi_load fuzz_midi_play fuzz_page_load fuzz_page_image fuzz_print_option" build fuzz "$here/build-fuzz" -DQUILLON_FUZZ=ON -DQUILLON_SANITIZE=address,undefined; then
    echo "== fuzzing, ${fuzz_seconds}s per target"
    if QUILLON_FUZZ_BUILD="$here/build-fuzz" bash "$here/tests/fuzz/run.sh" "$fuzz_seconds"; then
      passed=$((passed + 1)); summary+=("fuzz: clean")
    else
      failed=$((failed + 1)); status=1; summary+=("fuzz: FAILED")
    fi
  else
    status=1; summary+=("fuzz: build failed")
  fi
fi

echo
printf '%s\n' "${summary[@]}"
echo "Total: $passed passed, $failed failed"
exit $status
