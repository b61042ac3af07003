#!/usr/bin/env bash
# Installs what is missing, builds Quillon in build-play/ (its own build
# folder, so that the test command's folders never get in its way) and starts
# it. The game plays in the player's own folder ($XDG_DATA_HOME/quillon),
# which it fills with the six pages and the music the first time. A start
# with nothing changed builds nothing and prints nothing.
#
#   bash tools/play.sh              build and play
#   bash tools/play.sh --install    build and install into ~/.local (no sudo
#                                   needed): the game appears in the desktop menu
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-play"

install=""
case "${1:-}" in
  "") ;;
  --install) install=yes ;;
  *) echo "usage: bash tools/play.sh [--install]" >&2; exit 2 ;;
esac

if [ -z "$install" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quillon needs a graphical display, and none was found (DISPLAY is not set)." >&2
  exit 1
fi

bash "$here/tools/deps.sh"
# Configured once; after that ninja reconfigures by itself when a CMake file changes.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
# What is installed (the program and the image loader for pages) is built.
# ninja's own chatter ("Entering directory", the glob check, "no work to do")
# is dropped, so that only real build steps show.
ninja -C "$build" quillon_installed | { grep -vE '^ninja: (Entering directory|no work to do)|Re-checking globbed directories' || true; }

if [ -n "$install" ]; then
  cmake --install "$build" --prefix "$HOME/.local" > "$build/install.log"
  # So that the desktop knows the pages' file type (the Debian package's
  # install does this for the whole system).
  if command -v update-mime-database > /dev/null; then
    update-mime-database "$HOME/.local/share/mime" >> "$build/install.log" 2>&1 || true
  fi
  echo "Quillon is installed in $HOME/.local: it is in the desktop menu (Games),"
  echo "and $HOME/.local/bin/quillon starts it."
  exit 0
fi
exec "$build/quillon"
