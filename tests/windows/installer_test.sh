#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix and an X server of its
# own: a silent install (/S) for the user alone; the program, its shipped
# files, the entry in the list of installed programs and the Start-menu
# shortcut, whose target and start folder are read from the shortcut file;
# the game started through that shortcut shows the intro, fills the user's
# folder from the shipped files while keeping a page already there, and
# saves a coloured page there; a silent uninstall removes the program, the
# shortcut and the entry, and leaves the user's folder with the pages.
set -u
setup=$1 src=$2 version=$3
for tool in wine wineboot wineserver winepath Xvfb xdotool xwd import compare od; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (tools/deps.sh installs it)"; exit 77; }
done
[ -f "$setup" ] || { echo "SKIPPED: no installer, makensis is missing (tools/deps.sh installs nsis)"; exit 77; }

work=$(mktemp -d)
xvfb_pid="" pid=""
source "$(dirname "$0")/../x_session.sh"
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2> /dev/null
  [ -d "$work/prefix" ] && wineserver -k 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

grep -aq 'level="asInvoker"' "$setup" || fail "the installer asks for an administrator"

start_xvfb
start_wine_prefix
wine "$setup" /S > "$work/program.log" 2>&1 || fail "the silent install ended with exit code $?"
wineserver -w

# The user's folders as Windows names them, and where they lie here.
folder() { wine cmd /c "echo %$1%" 2> /dev/null | tr -d '\r'; }
unix() { winepath -u "$1" 2> /dev/null; }
local_data=$(folder LOCALAPPDATA)
install_win="$local_data\\Programs\\Quillon"
play_win="$local_data\\Quillon"
shortcut_win="$(folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Quillon.lnk"
install=$(unix "$install_win") play=$(unix "$play_win") shortcut=$(unix "$shortcut_win")
echo "install folder: $install_win"

shipped=($(grep -o "[a-z0-9_]*\.qpg" "$src/page/pagelist.h") quillon.mid)  # the game's pages and its song
source_of() { if [ "$1" = quillon.mid ]; then echo "$src/resources/music/$1"; else echo "$src/resources/pages/$1"; fi; }
for f in quillon.exe uninstall.exe; do [ -f "$install/$f" ] || fail "not installed: $f"; done
for f in "${shipped[@]}"; do cmp -s "$install/shipped/$f" "$(source_of "$f")" || fail "not installed: shipped\\$f"; done
[ -e "$WINEPREFIX/drive_c/Program Files/Quillon" ] && fail "installed for every user, in Program Files"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon' > /dev/null 2>&1 &&
  fail "an entry for every user in the installed programs"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon'
wine reg query "$key" 2> /dev/null | tr -d '\r' > "$work/entry"
value() { sed -n "s/^ *$1 *REG_[A-Z]* *//p" "$work/entry"; }
[ "$(value DisplayName)" = Quillon ] || fail "no Quillon in the installed programs: $(cat "$work/entry")"
[ "$(value DisplayVersion)" = "$version" ] || fail "the installed programs say version $(value DisplayVersion)"
[ "$(value QuietUninstallString)" = "\"$install_win\\uninstall.exe\" /S" ] ||
  fail "the entry's uninstaller: $(value QuietUninstallString)"
echo "installed programs: $(value DisplayName) $(value DisplayVersion), $(value UninstallString)"

# The shortcut file (the Shell Link format): its target's path and its start folder.
[ -f "$shortcut" ] || fail "no Start-menu shortcut: $shortcut_win"
/usr/bin/python3 - "$shortcut" > "$work/shortcut" << 'PY' || fail "cannot read the shortcut"
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x01:  # an item id list
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
target = ""
if flags & 0x02:  # the link info: the target's local base path
    size, header, _, _, base = struct.unpack_from("<5I", data, pos)
    target = data[pos + base:data.index(b"\0", pos + base)].decode("cp1252")
    pos += size
strings = {}
for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "folder"), (0x20, "arguments"), (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        width = 2 if flags & 0x80 else 1
        text = data[pos + 2:pos + 2 + count * width]
        strings[name] = text.decode("utf-16-le" if width == 2 else "cp1252").rstrip("\0")
        pos += 2 + count * width
print(target)
print(strings.get("folder", ""))
print(strings.get("arguments", ""))
PY
target=$(sed -n 1p "$work/shortcut") start_in=$(sed -n 2p "$work/shortcut") arguments=$(sed -n 3p "$work/shortcut")
echo "shortcut: target $target, start in $start_in"
[ "$target" = "$install_win\\quillon.exe" ] || fail "the shortcut starts $target"
[ "$start_in" = "$play_win" ] || fail "the shortcut starts the game in $start_in"
[ -z "$arguments" ] || fail "the shortcut gives the game arguments: $arguments"
[ -d "$play" ] || fail "the start folder $play_win is not there"

# A page the child coloured before is there already; the first start must keep it.
cp "$src/resources/pages/page22.qpg" "$play/page13.qpg"

# Started as the shortcut starts it: its target in its start folder.
(cd "$(unix "$start_in")" && exec wine "$target") > "$work/program.log" 2>&1 &
pid=$!
win=""
for _ in $(seq 600); do
  win=$(xdotool search --onlyvisible --class quillon.exe 2> /dev/null | head -n 1)
  [ -n "$win" ] && break
  kill -0 "$pid" 2> /dev/null || fail "the game ended before it showed a window"
  sleep 0.1
done
[ -n "$win" ] || fail "no visible window of the game after 60 s"
wait_settled "" "the intro"
import -window root "png:$work/intro.png" 2> /dev/null || fail "no screenshot"
differ=$(compare -metric AE -fuzz 2% "$work/intro.png" "$src/docs/intro.png" null: 2>&1)
[ "$differ" -lt 2400 ] 2> /dev/null || fail "the intro is not shown (pixels differing from docs/intro.png: $differ)"
echo "the game started by the shortcut shows the intro"

cmp -s "$play/page13.qpg" "$src/resources/pages/page22.qpg" || fail "the first start wrote over a page in the user's folder"
for f in "${shipped[@]}"; do
  [ "$f" = page13.qpg ] && continue
  cmp -s "$play/$f" "$(source_of "$f")" || fail "the user's folder lacks $f"
  # The shipped files are read-only (Wine: no write permission); the child's copies are not.
  [ "$(stat -c %A "$install/shipped/$f" | cut -c3)" = - ] || fail "the shipped $f is not read-only"
  [ "$(stat -c %A "$play/$f" | cut -c3)" = w ] || fail "the user's copy of $f is read-only"
done
echo "the user's folder is filled, its page kept"

click 392 442 "the colouring screen (OK)"
click 34 259 "the red swatch"
click 220 125 "the fill of the left cloud"
click 60 33 "the farewell screen (Quit)"
xdotool mousemove 400 566 click 1
wait_exit "the farewell's button" || fail "exit code $?"
check_filled_cloud "$play/page05.qpg"
cmp -s "$install/shipped/page05.qpg" "$src/resources/pages/page05.qpg" || fail "the game wrote over the shipped page"
cp "$play/page05.qpg" "$work/coloured.qpg"

wine "$install_win\\uninstall.exe" /S > "$work/program.log" 2>&1 || fail "the silent uninstall ended with exit code $?"
wineserver -w  # the uninstaller runs on from a copy of itself
[ -e "$install" ] && fail "the uninstall left $(cd "$install" && find . -mindepth 1 | tr '\n' ' ')"
[ -e "$shortcut" ] && fail "the uninstall left the shortcut"
wine reg query "$key" > /dev/null 2>&1 && fail "the uninstall left the entry in the installed programs"
cmp -s "$play/page05.qpg" "$work/coloured.qpg" || fail "the uninstall lost the coloured page"
cmp -s "$play/page13.qpg" "$src/resources/pages/page22.qpg" || fail "the uninstall lost a page"
echo "uninstalled; left in $play_win: $(cd "$play" && ls | tr '\n' ' ')"
