#!/usr/bin/env bash
# Installs what is missing, builds Quillon in build-play/ (its own build
# folder, so that the test command's folders never get in its way) and starts
# it from the player's own folder ($XDG_DATA_HOME/quillon), which is seeded
# with the six pages and the music the first time. A start with nothing
# changed builds nothing and prints nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-play"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quillon needs a graphical display, and none was found (DISPLAY is not set)." >&2
  exit 1
fi

bash "$here/tools/deps.sh"
# Configured once; after that ninja reconfigures by itself when a CMake file changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
# ninja's own chatter ("Entering directory", the glob check, "no work to do")
# is dropped, so that only real build steps show.
ninja -C "$build" quillon | { grep -vE '^ninja: (Entering directory|no work to do)|Re-checking globbed directories' || true; }

data="${XDG_DATA_HOME:-$HOME/.local/share}/quillon"
mkdir -p "$data"
for f in "$here"/resources/pages/*.qpg "$here/resources/music/quillon.mid"; do
  [ -e "$data/$(basename "$f")" ] || cp "$f" "$data/"
done
cd "$data"
exec "$build/quillon"
