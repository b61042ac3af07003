#!/usr/bin/env bash
# Installs what is missing, builds Quillon and starts it from the player's own
# folder ($XDG_DATA_HOME/quillon), which is seeded with the six pages and the
# music the first time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quillon needs a graphical display, and none was found (DISPLAY is not set)." >&2
  exit 1
fi

bash "$here/tools/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C "$here/build" quillon

data="${XDG_DATA_HOME:-$HOME/.local/share}/quillon"
mkdir -p "$data"
for f in "$here"/resources/pages/*.qpg "$here/resources/music/quillon.mid"; do
  [ -e "$data/$(basename "$f")" ] || cp "$f" "$data/"
done
cd "$data"
exec "$here/build/quillon"
