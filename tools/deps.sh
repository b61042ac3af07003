#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillon
# need, when any is missing (with --test, also what the tests need). Uses
# sudo unless already root.
set -euo pipefail

# What building, playing and packaging need (the build configures the tests and
# benchmarks too, so their libraries are here; debian/control's Build-Depends
# are among them).
packages=(
  cmake ninja-build pkg-config g++ libgtest-dev libbenchmark-dev
  libsdl2-dev libwayland-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev fonts-liberation
  libfluidsynth-dev libjack-jackd2-dev timgm6mb-soundfont
  libcups2-dev libcairo2-dev libgdk-pixbuf-2.0-dev libnotify-dev xdg-user-dirs python3
  dpkg-dev debhelper file
)
# What only the tests need: a private X server, Wayland compositor,
# printing service and sound servers (with what records and measures their
# sound), the sanitizers and fuzzers, the art generator, a session bus with a
# listener for the desktop's notifications, packaging checks (the desktop's
# file types and thumbnails, lintian), the Windows build, its installer and
# Wine.
if [ "${1:-}" = --test ]; then
  packages+=(
    cups cups-client cups-filters poppler-utils
    xvfb xauth xdotool x11-apps x11-utils imagemagick strace weston xwayland
    clang libclang-rt-14-dev
    python3-pil python3-cairo python3-mido fluidsynth
    pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber python3-numpy libxtst6
    dbus-daemon python3-dbus python3-gi
    desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
    libgdk-pixbuf2.0-bin lintian
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nsis wine wine64
  )
fi

# One query for all of them: the play command runs this on every start.
declare -A installed=()
while read -r state name; do
  [ "$state" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2> /dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=300 update -q
# libfluidsynth-dev must come together with the JACK2 headers, or apt swaps in JACK1.
$sudo apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
