#!/usr/bin/env bash
# Installs this build into a temporary prefix and checks what a desktop
# needs: every file in place, a valid desktop entry and metainfo, icons of
# the right sizes, the pages' file type and their pictures, a second install
# into ~/.local keeping the pages, and the installed program, started from an
# empty folder as a menu entry starts it, filling the per-user folder and
# showing the intro screen.
set -u
build=$1 src=$2
command -v Xvfb > /dev/null || { echo "no Xvfb; skipped"; exit 77; }

work=$(mktemp -d)
pid="" xvfb_pid=""
finish() {
  [ -n "$pid" ] && kill -KILL "$pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap finish EXIT
source "$(dirname "$0")/../x_session.sh"
fail() { echo "FAIL: $*"; [ -f "$work/out.log" ] && cat "$work/out.log"; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

shipped=($(grep -o "[a-z0-9_]*\.qpg" "$src/page/pagelist.h") quillon.mid)  # the game's pages and its song
desktop=$prefix/share/applications/quillon.desktop
metainfo=$prefix/share/metainfo/example.quillon.Quillon.metainfo.xml
thumbnailer=$prefix/share/thumbnailers/quillon.thumbnailer
loader=$(find "$prefix" -name libpixbufloader-quillon.so)
for f in "$prefix/bin/quillon" "$desktop" "$metainfo" "$prefix/share/man/man6/quillon.6" \
         "$prefix/share/icons/hicolor/scalable/apps/quillon.svg" "${shipped[@]/#/$prefix/share/quillon/shipped/}" \
         "$prefix/share/mime/packages/quillon.xml" "$thumbnailer" "$loader"; do
  [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/quillon.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "not a $size px PNG: ${png#"$prefix"/}"
done
# Silent: not even a hint (two main categories would list the game twice).
desktop-file-validate "$desktop" > "$work/validate.log" 2>&1
[ $? -eq 0 ] && [ ! -s "$work/validate.log" ] || { cat "$work/validate.log"; fail "desktop entry"; }
grep -qx 'Categories=Game;KidsGame;' "$desktop" || fail "desktop entry categories"
grep -qx 'Icon=quillon' "$desktop" || fail "desktop entry icon"
grep -qx "Exec=$prefix/bin/quillon" "$desktop" || fail "desktop entry command"
appstreamcli validate --no-net "$metainfo" > "$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "metainfo"; }
man -l "$prefix/share/man/man6/quillon.6" > /dev/null 2>&1 || fail "man page"
echo "installed files valid"

# The pages' file type, as a desktop whose data folders include the prefix
# sees it once the MIME database there is updated: by name, and by the
# file's magic alone; the generic way (File::MimeInfo) and GNOME's (GIO).
update-mime-database "$prefix/share/mime" > "$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "update-mime-database"; }
grep -qx 'image/x-quillon-page image/bmp' "$prefix/share/mime/subclasses" || fail "a page is not a kind of bitmap"
data_dirs=$prefix/share:/usr/share
page=$prefix/share/quillon/shipped/page05.qpg
cp "$page" "$work/page-without-suffix"
for file in "$page" "$work/page-without-suffix"; do
  for session in X-Generic GNOME; do
    type=$(XDG_DATA_DIRS=$data_dirs XDG_CURRENT_DESKTOP=$session xdg-mime query filetype "$file" 2>&1)
    [ "$type" = image/x-quillon-page ] || fail "xdg-mime ($session) takes $(basename "$file") for $type"
  done
done
echo "a page is an image/x-quillon-page"

# The thumbnailer's command, as the entry gives it, with the loader known to
# GDK-Pixbuf as the package's trigger makes it known. At full size its
# picture is the page as the game shows it (1-bit paper in the game's light
# grey, an 8-bit page in its own colours), which ImageMagick, given the
# bitmap magic, reads too.
query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
"$query" "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)"/*.so "$loader" > "$work/loaders.cache" 2> /dev/null ||
  fail "gdk-pixbuf-query-loaders"
command=$(sed -n 's/^Exec=//p' "$thumbnailer")
thumbnail() {  # SIZE PAGE PNG
  local c=${command//%s/$1}
  c=${c//%u/file:\/\/$2}
  c=${c//%o/$3}
  rm -f "$3"
  XDG_DATA_DIRS=$data_dirs GDK_PIXBUF_MODULE_FILE=$work/loaders.cache $c > "$work/thumbnail.log" 2>&1
}
/usr/bin/python3 - "$page" "$work/coloured.qpg" << 'PY' || fail "making an 8-bit page"
import struct, sys
mono = open(sys.argv[1], "rb").read()
off = struct.unpack_from("<I", mono, 10)[0]
pixels = bytearray()
for r in range(460):
    row = mono[off + r * 84:off + r * 84 + 84]
    pixels += bytes(225 if (row[x // 8] >> (7 - x % 8)) & 1 else (x * 7 + r) % 200 for x in range(660))
header = struct.pack("<2sIHHI", b"QP", 1078 + len(pixels), 0, 0, 1078)
info = struct.pack("<IiiHHIIiiII", 40, 660, 460, 1, 8, 0, len(pixels), 2835, 2835, 0, 0)
colours = bytes(c for i in range(256) for c in (i, 255 - i, (i * 3) & 255, 0))
open(sys.argv[2], "wb").write(header + info + colours + pixels)
PY
for file in "$page" "$work/coloured.qpg"; do
  name=$(basename "$file")
  thumbnail 128 "$file" "$work/small.png" || { cat "$work/thumbnail.log"; fail "no thumbnail of $name"; }
  file -b "$work/small.png" | grep -q '^PNG image data, 128 x 89,' || fail "the thumbnail of $name: $(file -b "$work/small.png")"
  thumbnail 660 "$file" "$work/full.png" || { cat "$work/thumbnail.log"; fail "no full-size picture of $name"; }
  { printf BM; tail -c +3 "$file"; } > "$work/bitmap.bmp"
  if [ "$file" = "$page" ]; then paper=(-fill 'rgb(239,239,239)' -opaque white); else paper=(); fi
  convert "$work/bitmap.bmp" "${paper[@]}" "$work/expected.png" || fail "ImageMagick cannot read $name as a bitmap"
  differ=$(compare -metric AE "$work/full.png" "$work/expected.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "the picture of $name differs from the page in $differ pixels"
done
# An image viewer's way: GDK-Pixbuf picks the loader by the file's content.
XDG_DATA_DIRS=$data_dirs GDK_PIXBUF_MODULE_FILE=$work/loaders.cache \
  gdk-pixbuf-csource --raw "$work/page-without-suffix" > /dev/null 2> "$work/thumbnail.log" ||
  { cat "$work/thumbnail.log"; fail "GDK-Pixbuf cannot open a page"; }
# A page cut short makes no picture.
head -c 20000 "$page" > "$work/short.qpg"
thumbnail 128 "$work/short.qpg" "$work/short.png" && fail "a page cut short was shown"
[ -e "$work/short.png" ] && fail "a page cut short left a picture"
echo "the thumbnailer makes the pages' pictures"

# With the prefix ~/.local, share/quillon is also the folder the game plays
# in: installing again leaves a coloured page alone.
home_prefix=$work/home/.local
cmake --install "$build" --prefix "$home_prefix" > /dev/null 2>&1 || fail "cmake --install into ~/.local"
echo "coloured by a child" > "$home_prefix/share/quillon/page05.qpg"
touch -d 2000-01-01 "$home_prefix/share/quillon/page05.qpg"  # older than the shipped page, as after an update
cmake --install "$build" --prefix "$home_prefix" > /dev/null 2>&1 || fail "cmake --install into ~/.local again"
[ "$(cat "$home_prefix/share/quillon/page05.qpg")" = "coloured by a child" ] || fail "installing again wrote over a page"
echo "installing again keeps the pages"

start_xvfb
mkdir "$work/elsewhere"
cd "$work/elsewhere" || fail "cd"
XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy "$prefix/bin/quillon" > "$work/out.log" 2>&1 &
pid=$!

wait_window "$pid" "the installed program" 10

# The intro is made of pictures only, so it matches the README's figure.
differ=""
for _ in $(seq 50); do
  import -window "$win" "png:$work/shot.png" 2> /dev/null &&
    differ=$(compare -metric AE -fuzz 2% "$work/shot.png" "$src/docs/intro.png" null: 2>&1) &&
    [ "$differ" -lt 2400 ] && break
  differ=${differ:-no screenshot}
  sleep 0.1
done
[ "${differ:-x}" -lt 2400 ] 2> /dev/null || fail "the intro is not shown (pixels differing from docs/intro.png: $differ)"
echo "the installed program shows the intro"

for f in "${shipped[@]}"; do
  cmp -s "$work/data/quillon/$f" "$prefix/share/quillon/shipped/$f" || fail "the per-user folder lacks $f"
done
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the program wrote into the folder it was started from"
echo "the per-user folder is filled"

kill -TERM "$pid"
for _ in $(seq 100); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2> /dev/null && fail "still running 10 s after SIGTERM"
pid=""
echo "ended"
