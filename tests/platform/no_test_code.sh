#!/usr/bin/env bash
# Fails if the program holds the headless host, the test API, the log of
# sounds and MIDI calls, the test devices, the print job's hold or any other
# test seam. (The printer device context's own record of a page is the
# program's.)
set -u
program=$1
symbols=$(nm -C "$program") || { echo "nm failed on $program"; exit 1; }
[ -n "$symbols" ] || { echo "no symbols in $program"; exit 1; }
found=$(grep -i -E 'headless|RecordMidi|RecordSound|SoundEvents|MidiEvents|ClearRecords|TestDevice|TestDriver|DeliveryHook|ForTest|mm::Log\b' <<< "$symbols")
if [ -n "$found" ]; then
  echo "test code in $program:"
  echo "$found"
  exit 1
fi
# The check itself still sees what it looks for: the program's own host is there.
grep -q 'host::CreateSdlHost' <<< "$symbols" || { echo "the SDL host is missing from $program"; exit 1; }
