#!/usr/bin/env bash
# Runs the whole-program benchmark as root and as an ordinary user:
#   bash bench/program/run.sh BUILD-DIR [RUNS] [IDLE-SECONDS]
# Installs FluidSynth's command-line player for the comparison if it is missing.
set -euo pipefail
build=${1:?usage: run.sh BUILD-DIR [RUNS] [IDLE-SECONDS]}
runs=${2:-5}
idle=${3:-20}
if ! command -v fluidsynth > /dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends fluidsynth
fi
"$build/program_bench" "$build/quillon" --runs "$runs" --idle "$idle"
if [ "$(id -u)" -eq 0 ]; then
  echo
  "$build/program_bench" "$build/quillon" --runs "$runs" --idle "$idle" --user nobody
fi
