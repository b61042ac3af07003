#!/usr/bin/env bash
# Makes the Debian source package and, from it, the binary package as a
# parent does (dpkg-buildpackage -us -uc -b), in a copy of the source tree;
# checks the binary package's fields and contents, and that lintian finds
# nothing in either. Leaves the package at the top of the build folder.
set -u
build=$1 src=$2 version=$3
fail() { echo "FAIL: $*"; exit 1; }
for tool in dpkg-buildpackage dpkg-source lintian git; do
  command -v "$tool" > /dev/null || fail "$tool is missing (bash tools/deps.sh --test installs it)"
done

work=$build/debian-package
rm -rf "$work"
tree=$work/quillon-$version
mkdir -p "$tree"
# What a fresh clone holds, as the files are now.
git -C "$src" ls-files -z --cached --others --exclude-standard |
  (cd "$src" && xargs -0 cp --parents -t "$tree")
[ -f "$tree/debian/changelog" ] || fail "could not copy the source tree"
# The upstream tarball is the tree without its packaging.
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 --exclude="quillon-$version/debian" \
  -cJf "$work/quillon_$version.orig.tar.xz" "quillon-$version" || fail "the upstream tarball"

(cd "$work" && dpkg-source -b "quillon-$version") > "$work/source.log" 2>&1 || { cat "$work/source.log"; fail "dpkg-source -b"; }
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) > "$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log"; fail "dpkg-buildpackage -us -uc -b"; }

arch=$(dpkg --print-architecture)
revision=$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)
[ "${revision%-*}" = "$version" ] || fail "debian/changelog says $revision, the project $version"
deb=$work/quillon_${revision}_$arch.deb
dsc=$work/quillon_$revision.dsc
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work")"
[ -f "$dsc" ] || fail "no $(basename "$dsc")"
cp "$deb" "$build/"
echo "made $(basename "$deb") and $(basename "$dsc")"

[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section $(dpkg-deb -f "$deb" Section)"
[ "$(dpkg-deb -f "$deb" Priority)" = optional ] || fail "priority $(dpkg-deb -f "$deb" Priority)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# From the program's libraries, plus what it opens when it runs.
for d in libc6 libsdl2-2.0-0 libfreetype6 libfontconfig1 libcairo2 libgdk-pixbuf-2.0-0 \
         libfluidsynth3 libcups2 libnotify4 "timgm6mb-soundfont | fluid-soundfont-gm" fonts-liberation; do
  grep -qF "$d" <<< "$depends" || fail "Depends lacks $d"
done

dpkg-deb -c "$deb" | awk '{print $6}' > "$work/contents"
loader=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-quillon.so
for f in ./usr/games/quillon ./usr/share/applications/quillon.desktop \
         ./usr/share/metainfo/example.quillon.Quillon.metainfo.xml ./usr/share/man/man6/quillon.6.gz \
         ./usr/share/doc/quillon/copyright ./usr/share/doc/quillon/changelog.Debian.gz \
         ./usr/share/icons/hicolor/256x256/apps/quillon.png ./usr/share/icons/hicolor/scalable/apps/quillon.svg \
         ./usr/share/quillon/shipped/page05.qpg ./usr/share/quillon/shipped/quillon.mid \
         ./usr/share/mime/packages/quillon.xml ./usr/share/thumbnailers/quillon.thumbnailer "$loader"; do
  grep -qxF "$f" "$work/contents" || fail "the package lacks $f"
done
grep -q '^\./usr/bin/' "$work/contents" && fail "a game's program belongs in /usr/games, not /usr/bin"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/quillon.desktop | grep -qx 'Exec=/usr/games/quillon' ||
  fail "the menu entry does not start /usr/games/quillon"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man6/quillon.6.gz | gunzip | head -n 1 |
  grep -qF "\"Quillon $version\"" || fail "the manual page does not say version $version"
echo "package complete"

# lintian says that it runs as root, which is no finding.
lintian "$dsc" "$deb" > "$work/lintian.log" 2>&1
code=$?
grep -vx 'running with root privileges is not recommended!' "$work/lintian.log" > "$work/lintian.found"
[ "$code" -eq 0 ] && [ ! -s "$work/lintian.found" ] || { cat "$work/lintian.found"; fail "lintian (exit code $code)"; }
echo "lintian: nothing on the source package nor the binary package"
