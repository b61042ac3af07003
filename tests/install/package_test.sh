#!/usr/bin/env bash
# Builds the Debian package from this build (left at the top of the build
# folder) and checks its dependencies and contents.
set -u
build=$1
fail() { echo "FAIL: $*"; exit 1; }

out=$build/package
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out") > "$build/package.log" 2>&1 || { cat "$build/package.log"; fail "cpack"; }
debs=("$out"/quillon_*.deb)
[ -f "${debs[0]}" ] || fail "no package made"
deb=${debs[0]}
cp "$deb" "$build/"
echo "made $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Computed from the program's libraries, plus what it finds at run time.
for d in libc6 libsdl2-2.0-0 libfluidsynth3 libcups2 libfreetype6 libfontconfig1 "timgm6mb-soundfont | fluid-soundfont-gm" fonts-liberation; do
  grep -qF "$d" <<< "$depends" || fail "Depends lacks $d"
done

dpkg-deb -c "$deb" | awk '{print $6}' > "$out/contents"
for f in ./usr/bin/quillon ./usr/share/applications/quillon.desktop ./usr/share/metainfo/example.quillon.Quillon.metainfo.xml \
         ./usr/share/man/man6/quillon.6 ./usr/share/icons/hicolor/256x256/apps/quillon.png \
         ./usr/share/icons/hicolor/scalable/apps/quillon.svg ./usr/share/quillon/shipped/page05.qpg ./usr/share/quillon/shipped/quillon.mid; do
  grep -qxF "$f" "$out/contents" || fail "the package lacks $f"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/quillon.desktop | grep -qx 'Exec=/usr/bin/quillon' ||
  fail "the menu entry does not start /usr/bin/quillon"
echo "package complete"
