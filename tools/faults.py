#!/usr/bin/python3
"""Seeds small faults into Quillon, one at a time, and runs the plain suite
after each: a fault that no test notices is a hole in the suite.

Each fault below is one small change a developer could plausibly make, with
the harm a child or a grown-up would suffer from it. The tool takes the
checkout's committed HEAD into a clone of its own (kept between runs, so the
build is incremental), and for each fault: puts the clone back exactly to
HEAD (git reset --hard, git clean -fdx), makes the one change, builds as the
test command's plain build does, and runs that build's ctest under a private
X server and a fresh runtime folder. Tests that fail are run once more, and
only those that fail again count: a test that failed once is reported as
flaky, not as a catch.

  CAUGHT        tests failed twice with the fault in (they are named)
  MISSED        the suite stayed green: write a test that sees the harm
  STALE         the snippet does not occur exactly once any more: update it
  BUILD-FAILED  the change does not build: a fault must build (warnings too)

It needs what `bash tools/deps.sh --test` installs, and takes about two
minutes a fault. Run it on demand; it is not part of tools/test.sh.
"""
import argparse
import fcntl
import fnmatch
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass


@dataclass(frozen=True)
class Fault:
    name: str
    path: str  # relative to the checkout
    old: str   # must occur exactly once in the file
    new: str
    harm: str  # what a user suffers

    @property
    def folder(self):
        return os.path.dirname(self.path)


FAULTS = [
    # ---- app/ ----
    Fault("app-quit-loses-page", "app/WinMain.cpp",
          "    if (nScreenMode == MODE_COLOURING) SavePage(PageNames[nCurPage]);\n",
          "",
          "The page coloured since the last page turn is lost on Quit."),
    Fault("app-p-key-clears", "app/Input.cpp",
          "case 'P': return ID_PRINT;",
          "case 'P': return ID_CLEAR;",
          "Pressing P to print wipes the child's page instead."),
    Fault("app-edit-cursor-past-page", "app/Input.cpp",
          "x < PAGE_X + PAGE_WIDTH && y >= PAGE_Y",
          "x <= PAGE_X + PAGE_WIDTH && y >= PAGE_Y",
          "The pencil cursor shows on the frame just right of the page, where a click colours nothing."),
    Fault("app-second-copy-stays-behind", "app/Instance.cpp",
          "        SetForegroundWindow(hwnd);\n",
          "",
          "A second start does not bring the running game to the front: the child sees nothing happen."),
    Fault("app-display-not-restored", "app/WinMain.cpp",
          "    FreePageBuffers();  // a later DrawPage draws nothing\n    RestoreScreenMode();\n",
          "    FreePageBuffers();  // a later DrawPage draws nothing\n",
          "After the game ends the display stays in the game's mode instead of the desktop's."),
    Fault("app-assert-ok-ends-game", "app/Diag.cpp",
          "MB_TASKMODAL) != IDOK)",
          "MB_TASKMODAL) == IDOK)",
          "OK on an assertion box ends the game, and Cancel goes on."),

    # ---- page/ ----
    Fault("page-save-skips-flush", "page/SaveFile.cpp",
          "    if (bOk) bOk = FlushFileBuffers(hFile);  // the data is on the disk before its name is\n",
          "",
          "A power cut just after a page turn can leave the page file empty."),
    Fault("page-mono-bits-reversed", "page/Page.cpp",
          "(lpRow[i / 8] >> (7 - i % 8)) & 1",
          "(lpRow[i / 8] >> (i % 8)) & 1",
          "A 1-bit page shows its line art scrambled in groups of eight pixels."),
    Fault("page-last-page-unreachable", "page/Turn.cpp",
          "n = (n + nStep + PAGE_COUNT) % PAGE_COUNT;",
          "n = (n + nStep + PAGE_COUNT) % (PAGE_COUNT - 1);",
          "Turning pages never reaches the last page."),
    Fault("page-titles-swapped", "page/Turn.cpp",
          "{5, 13, 22, 26, 44, 0}",
          "{5, 13, 26, 22, 44, 0}",
          "The third and fourth pages show each other's titles."),
    Fault("page-leftover-saves-kept", "page/Turn.cpp",
          "    for (const char* lpszName : PageNames) RemoveLeftoverSaves(lpszName);\n",
          "",
          "Temporary files of saves cut short pile up in the pages' folder, one per cut-off save."),
    Fault("page-disk-full-told-vaguely", "page/Page.cpp",
          "else if (dwError == ERROR_DISK_FULL || dwError == ERROR_HANDLE_DISK_FULL)",
          "else if (dwError == ERROR_HANDLE_DISK_FULL)",
          "When the disk is full the grown-up is told only that the files cannot be written, not why."),
    Fault("page-retry-never-retries", "page/Gmem.cpp",
          "MB_RETRYCANCEL) ==\n           IDRETRY;",
          "MB_RETRYCANCEL) ==\n           IDOK;",
          "Retry on \"There is not enough memory to play this game.\" gives up instead of trying again."),

    # ---- paint/ ----
    Fault("fill-frames-twice-as-long", "paint/Fill.cpp",
          "while (dwTickNow - dwLastTick < 1)",
          "while (dwTickNow - dwLastTick <= 1)",
          "Every fill and clear frame waits two ticks instead of one: the animations take twice as long."),
    Fault("fill-loop-sound-never-stops", "paint/Fill.cpp",
          "    if (bLoopSound) StopWave();\n",
          "",
          "After a long fill the looping fill sound goes on and on."),
    Fault("fill-crosses-line-art", "paint/Fill.cpp",
          "if (q == PIXEL_LINE_ART || q == c) continue;",
          "if (q == c) continue;",
          "A fill paints over the lines and floods the whole page."),
    Fault("fill-keeps-queued-clicks", "paint/Fill.cpp",
          "    EnableWindow(hwndMain, TRUE);\n    DiscardQueuedInput(hwndMain);\n",
          "    EnableWindow(hwndMain, TRUE);\n",
          "Clicks made while a fill runs fill more regions once it ends."),
    Fault("clear-page-not-marked-clean", "paint/Clear.cpp",
          "FinishAnimation(hwnd, bCleared ? 1 : bfhPage.bfReserved1);",
          "FinishAnimation(hwnd, bCleared ? 0 : bfhPage.bfReserved1);",
          "A cleared page is not marked clean in its file, and Clear wipes a clean page all over again."),
    Fault("clear-wipes-line-art", "paint/Clear.cpp",
          "if (lpDib[i] != PIXEL_LINE_ART) lpDib[i] = PIXEL_PAPER;",
          "lpDib[i] = PIXEL_PAPER;",
          "Clear erases the drawing's lines too: the page is blank."),
    Fault("sound-repeats", "paint/Random.cpp",
          "    if (!UsedSounds[r]) {\n        UsedSounds[r] = 1;\n        return r;\n    }\n    // Taken",
          "    if (!UsedSounds[r]) {\n        return r;\n    }\n    // Taken",
          "The same fill sound can come again and again instead of each one once per round."),

    # ---- controls/ ----
    Fault("swatch-gives-neighbour-colour", "controls/buttons.cpp",
          "nColor = nGroupBase + (nSwatchId - ID_SWATCH0) + 1;",
          "nColor = nGroupBase + (nSwatchId - ID_SWATCH0);",
          "A swatch paints with the colour of the swatch before it."),
    Fault("group-old-selection-shown", "controls/buttons.cpp",
          "RedrawButton(GroupButtons[nPrevious].hwnd);",
          "RedrawButton(GroupButtons[id - ID_GROUP0].hwnd);",
          "After choosing another colour group the previous group button still looks selected."),
    Fault("swatch-old-selection-shown", "controls/buttons.cpp",
          "RedrawButton(SwatchButtons[nPrevious].hwnd);",
          "RedrawButton(SwatchButtons[id - ID_SWATCH0].hwnd);",
          "After choosing another swatch the previous swatch still looks selected."),
    Fault("command-buttons-look-pressed", "controls/buttons.cpp",
          "(lpdis->itemState & ODS_SELECTED) ? hbmCmdDn[id - ID_QUIT] : hbmCmdUp[id - ID_QUIT]",
          "(lpdis->itemState & ODS_SELECTED) ? hbmCmdUp[id - ID_QUIT] : hbmCmdDn[id - ID_QUIT]",
          "Quit, Print, Clear, Info, Up and Down look pressed until they are pressed."),
    Fault("swatch-no-click-sound", "controls/buttons.cpp",
          "    const int nPrevious = nSwatchId - ID_SWATCH0;\n    PlayWave(kClickSound);\n",
          "    const int nPrevious = nSwatchId - ID_SWATCH0;\n",
          "Choosing a swatch makes no click sound."),

    # ---- screens/ ----
    Fault("printoption-read-big-endian", "screens/printoption.cpp",
          "abBytes[0] | (DWORD(abBytes[1]) << 8)",
          "(DWORD(abBytes[0]) << 8) | abBytes[1]",
          "The printing method chosen last time is read wrong: Alternate 1 becomes no method at all."),
    Fault("printoption-not-kept", "screens/dialogs.cpp",
          "            WritePrintOption();\n",
          "",
          "The printing method chosen in Printing Options is forgotten at the next start."),
    Fault("printoption-file-not-created", "screens/printoption.cpp",
          "        if (GetLastError() == ERROR_FILE_NOT_FOUND) WriteOption(HFILE_ERROR);  // created when missing\n",
          "",
          "printer.dta is not made when it is missing."),
    Fault("info-leaves-input-blocked", "screens/dialogs.cpp",
          "            EndDialog(hwnd, static_cast<INT_PTR>(wParam));\n            bInputBlocked = 0;\n",
          "            EndDialog(hwnd, static_cast<INT_PTR>(wParam));\n",
          "After the Info dialog the page and the buttons no longer answer."),
    Fault("dialogs-off-centre", "screens/templates.cpp",
          "MoveWindow(hwnd, (800 - cx) / 2, (600 - cy) / 2, cx, cy, FALSE);",
          "MoveWindow(hwnd, (800 - cx) / 2, (600 - cy) / 3, cx, cy, FALSE);",
          "The Info, About, Printing Options and farewell dialogs sit too high on the screen."),
    Fault("frame-bottom-shows-top", "screens/Drawbrdr.cpp",
          "BitBlt(hdcWork, 0, 530, 800, 70, hdcSrc, 0, 70, SRCCOPY);",
          "BitBlt(hdcWork, 0, 530, 800, 70, hdcSrc, 0, 0, SRCCOPY);",
          "The frame's bottom strip shows the top strip's picture."),

    # ---- print/ ----
    Fault("print-mirrored", "print/Print.cpp",
          "lpDibClear[i * ROT_WIDTH + (ROT_WIDTH - 1 - j)] = v;",
          "lpDibClear[i * ROT_WIDTH + j] = v;",
          "The printed page comes out mirrored."),
    Fault("print-paper-grey", "print/Print.cpp",
          "            if (v == PIXEL_PAPER) v = PIXEL_WHITE;\n",
          "",
          "The unpainted paper prints light grey instead of white."),
    Fault("print-failure-silent", "print/Print.cpp",
          "        SetLastError(dwError);\n        ReportPrintFailure(hwnd);\n",
          "        SetLastError(dwError);\n",
          "A print that went nowhere tells the grown-up nothing."),
    Fault("print-cancel-blocks-input", "print/Print.cpp",
          "    if (!hdcPrn) {\n        bInputBlocked = FALSE;\n",
          "    if (!hdcPrn) {\n",
          "After Cancel in the print dialog the page and the buttons no longer answer."),
    Fault("print-close-lost", "print/Print.cpp",
          "        bCloseDeferred = FALSE;\n        PostMessageA(hwnd, WM_CLOSE, 0, 0);\n",
          "        bCloseDeferred = FALSE;\n",
          "A close request that comes while printing is lost: the game does not end."),

    # ---- music/ ----
    Fault("music-plays-when-inactive", "music/manager.cpp",
          "    if (bFlag == 0) {\n        StopMusic();\n    } else",
          "    if (bFlag == 0) {\n    } else",
          "The music goes on when another program takes the screen."),
    Fault("music-tempo-ignored", "music/sequencer.cpp",
          "            if (dwTempo > 0) lpFile->dwTempo = dwTempo;\n",
          "",
          "The tune ignores its tempo changes and plays at the wrong speed."),
    Fault("music-channel-pressure-two-bytes", "music/sequencer.cpp",
          "if (lpTrack->bStatus < 0xC0 || lpTrack->bStatus > 0xDF) {",
          "if (lpTrack->bStatus < 0xC0 || lpTrack->bStatus > 0xCF) {",
          "After a channel-pressure event the tune turns to noise."),
    Fault("music-picks-mpu401", "music/mididevice.cpp",
          "if (!strstr(caps.szPname, \"401\")) {",
          "if (strstr(caps.szPname, \"401\")) {",
          "The music goes to an MPU-401 port (usually nothing is plugged in) instead of the synthesizer."),
    Fault("music-riff-offset", "music/midifile.cpp",
          "SetFilePointer(hFile, 6, nullptr, FILE_CURRENT);",
          "SetFilePointer(hFile, 8, nullptr, FILE_CURRENT);",
          "A tune in a RIFF container does not play."),
    Fault("music-device-left-open", "music/mididevice.cpp",
          "    midiOutClose(objFile.hMidiOut);\n",
          "",
          "Switching away from the game keeps the MIDI device open, for no other program to use."),

    # ---- platform/host ----
    Fault("host-seed-not-synced", "platform/host/play_folder.cpp",
          "ok = ok && !in.bad() && fsync(fd) == 0;",
          "ok = ok && !in.bad();",
          "A power cut on the first start can leave an empty page in the user's folder."),
    Fault("host-plays-in-shipped-folder", "platform/host/play_folder.cpp",
          "&& HoldsAny(here, names)) return true;",
          "&& !HoldsAny(here, names)) return true;",
          "The game started from a folder with its pages ignores them and plays in the per-user folder."),
    Fault("host-term-loses-page", "platform/host/main.cpp",
          "    user::EndSessionOnSignals();\n",
          "",
          "Logging out (SIGTERM) while the game runs loses the page being coloured."),

    # ---- platform/host/sdl ----
    Fault("sdl-page-down-turns-back", "platform/host/sdl/sdl_host.cpp",
          "case SDLK_PAGEDOWN: return VK_NEXT;",
          "case SDLK_PAGEDOWN: return VK_PRIOR;",
          "Page Down turns to the previous page."),
    Fault("sdl-left-click-is-right", "platform/host/sdl/sdl_host.cpp",
          "e.button.button == SDL_BUTTON_RIGHT ? 1 :",
          "e.button.button == SDL_BUTTON_LEFT ? 1 :",
          "A left click does nothing in the real window: the child can neither colour nor press a button."),
    Fault("sdl-keys-without-char", "platform/host/sdl/sdl_host.cpp",
          "out.ch = Cp1252FromUtf8(e.text.text);\n            return out.ch != 0;",
          "out.ch = Cp1252FromUtf8(e.text.text);\n            return false;",
          "Typed letters never arrive in the real window: Q, P, C and I do nothing."),

    # ---- platform/kernel ----
    Fault("kernel-replace-skips-folder-flush", "platform/kernel/files.cpp",
          "    flushFolderOf(replaced);\n",
          "",
          "A power cut just after a save can bring back the old page, or no page at all."),
    Fault("kernel-disk-full-unnamed", "platform/kernel/errors.cpp",
          "        case ENOSPC:\n",
          "",
          "A full disk is reported as something unknown going wrong, so nobody is told to make room."),
    Fault("kernel-share-modes-ignored", "platform/kernel/files.cpp",
          "if (c.wanted && othersHold(fd, c.conflicting)) return false;",
          "if (c.wanted && othersHold(fd, c.conflicting)) return true;",
          "A page being read can be written at the same time by another copy, and comes out torn."),
    Fault("kernel-resource-names-case", "platform/kernel/resources.cpp",
          "if (upper(*a) != upper(*b)) return false;",
          "if (*a != *b) return false;",
          "Resources asked for in another case than the script's are missing: pictures and sounds are gone."),
    Fault("kernel-mutex-never-exists", "platform/kernel/mutex.cpp",
          "            existed = true;  // a handle of a mutex that exists: not owned, as documented\n",
          "",
          "Two copies of the game run at once and write the same pages."),

    # ---- platform/gdi ----
    Fault("gdi-4bit-nibbles-swapped", "platform/gdi/dib.cpp",
          "(c & 1) ? 0 : 4",
          "(c & 1) ? 4 : 0",
          "16-colour pictures are drawn with every pair of pixels swapped."),
    Fault("gdi-stretch-samples-edges", "platform/gdi/blit.cpp",
          "int((2 * int64_t(i) + 1) * srcLen / (2 * int64_t(dstLen)))",
          "int((2 * int64_t(i)) * srcLen / (2 * int64_t(dstLen)))",
          "Scaled pictures (the printed page) are shifted by half a pixel and lose their last row and column."),
    Fault("gdi-overlapping-copy-smears", "platform/gdi/blit.cpp",
          "bool upward = sameSurface && sy < dest.top;",
          "bool upward = false;",
          "Moving a picture down within one surface smears it."),
    Fault("gdi-whiteness-grey", "platform/gdi/blit.cpp",
          "case WHITENESS: std::fill(d, d + n, 0xFFFFFFu); break;",
          "case WHITENESS: std::fill(d, d + n, 0xFEFEFEu); break;",
          "The Alternate prints get a grey background instead of white."),
    Fault("gdi-text-not-centred", "platform/gdi/text.cpp",
          "if (format & DT_CENTER) left += (width - lineWidth) / 2;",
          "if (format & DT_CENTER) left += (width - lineWidth) / 4;",
          "The About box's centred lines lean to the left."),
    Fault("gdi-print-error-is-success", "platform/gdi/printer.cpp",
          "return error == ERROR_DISK_FULL ? SP_OUTOFDISK : SP_ERROR;",
          "return 1;",
          "A print the printer refused is reported as printed."),

    # ---- platform/mm ----
    Fault("mm-pitch-bend-bytes-swapped", "platform/mm/synth.cpp",
          "fluid.pitchBend(fs, channel, data1 | (data2 << 7));",
          "fluid.pitchBend(fs, channel, data2 | (data1 << 7));",
          "Bent notes of the tune sound far out of tune."),
    Fault("mm-note-on-zero-hangs", "platform/mm/synth.cpp",
          "if (data2) fluid.noteon(fs, channel, data1, data2);\n        else fluid.noteoff(fs, channel, data1);",
          "fluid.noteon(fs, channel, data1, data2);",
          "Notes ended by a note-on of velocity 0 go on sounding."),
    Fault("mm-effects-dropped-under-music", "platform/mm/mixer.cpp",
          "sounding = MixWave(out, frames, rate) || sounding;",
          "sounding = sounding || MixWave(out, frames, rate);",
          "While the tune plays, the fill and click sounds are not heard."),
    Fault("mm-reset-keeps-notes", "platform/mm/synth.cpp",
          "            fluid.allSoundsOff(fs, channel);\n",
          "",
          "Notes that sound when the music stops go on ringing."),
    Fault("mm-running-status-garbled", "platform/mm/midiout.cpp",
          "dwMsg = status | ((dwMsg & 0xFFFF) << 8);",
          "dwMsg = status | (dwMsg & 0xFFFF);",
          "Messages sent with running status reach the synthesizer garbled."),
    Fault("mm-8bit-wave-offset", "platform/mm/wave.cpp",
          "(int(s[0]) - 128) * 256",
          "int(s[0]) * 256",
          "8-bit sounds play distorted, with a loud click at their start."),
    Fault("mm-sound-loops-forever", "platform/mm/wave.cpp",
          "if (!v.loop || n == 0) {",
          "if (n == 0) {",
          "Every sound effect repeats without end."),

    # ---- platform/user ----
    Fault("user-disabled-window-clicked", "platform/user/message.cpp",
          "if (!target || !IsInputEnabled(target)) return;  // a disabled window takes no input",
          "if (!target) return;",
          "Clicks reach a disabled window: the page takes clicks while a fill or a dialog runs."),
    Fault("user-active-without-focus", "platform/user/window.cpp",
          "bool active = hostFocused && shown && activeWindow != nullptr;",
          "bool active = shown && activeWindow != nullptr;",
          "The game stays active (the music plays on) when another program has the focus."),
    Fault("user-release-outside-clicks", "platform/user/button.cpp",
          "bool click = Inside(hwnd, lParam);",
          "bool click = true;",
          "Pressing a button and sliding off it before letting go still clicks it."),
    Fault("user-owner-stays-disabled", "platform/user/dialog.cpp",
          "if (w && --w->modalHolds == 0) EnableWindow(h, TRUE);",
          "if (w) --w->modalHolds;",
          "After a message box or dialog the game window no longer answers."),
    Fault("user-wait-cursor-is-arrow", "platform/user/cursor.cpp",
          "c->wait = id == 32514 || id == 32650;",
          "c->wait = id == 32650;",
          "While a fill runs the pointer shows the arrow instead of the busy shape."),

    # ---- platform/ddraw ----
    Fault("ddraw-crash-keeps-mode", "platform/ddraw/ddraw.cpp",
          "    int saved = errno;\n    RestoreMode();\n",
          "    int saved = errno;\n",
          "After a crash the game's full-screen display stays instead of the desktop."),
    Fault("ddraw-release-keeps-mode", "platform/ddraw/ddraw.cpp",
          "        if (ownsMode_) RestoreDisplayMode();\n        delete this;",
          "        delete this;",
          "A program that releases DirectDraw without restoring the mode leaves the display switched."),
    Fault("ddraw-takes-sigterm", "platform/ddraw/ddraw.cpp",
          "            if (kCrashSignals[i] == SIGTERM && handled) continue;\n",
          "",
          "Logging out while the game runs loses the page: the crash handler takes SIGTERM from the program."),

    # ---- platform/comdlg ----
    Fault("comdlg-default-printer-not-chosen", "platform/comdlg/print_dialog.cpp",
          "        if (d.queues[i].isDefault) choice = static_cast<int>(i);\n",
          "",
          "The print dialog offers \"Save as PDF\" first instead of the default printer."),
    Fault("comdlg-pdf-overwrites", "platform/comdlg/print_dialog.cpp",
          "    else if (Exists(d.pdfPath))\n        problem = \"A file of that name is already there. Please choose another name.\";\n",
          "",
          "Saving the page as PDF over an existing file destroys that file."),
    Fault("comdlg-default-printer-dropped", "platform/comdlg/print_dialog.cpp",
          "            if (d.queues[i].isDefault) std::swap(d.queues[kMaxQueues - 1], d.queues[i]);\n",
          "",
          "With more than eight printers the default one may be missing from the print dialog."),
]


# ---- running ----

STATUS_WIDTH = 13


def git(repo, *args, capture=True, check=True):
    result = subprocess.run(["git", "-C", repo, *args], capture_output=capture, text=True)
    if check and result.returncode != 0:
        sys.exit(f"faults: git {' '.join(args)} failed in {repo}:\n{result.stderr}")
    return result.stdout if capture else ""


def check_list(faults):
    names = [f.name for f in faults]
    doubles = {n for n in names if names.count(n) > 1}
    if doubles:
        sys.exit(f"faults: names used twice: {', '.join(sorted(doubles))}")
    for f in faults:
        if not f.old or f.old == f.new or not f.harm:
            sys.exit(f"faults: {f.name}: a fault needs a snippet, a different replacement and its harm")


def stale_reason(repo, commit, fault):
    """Why the fault's snippet cannot be applied at the commit, or None."""
    shown = subprocess.run(["git", "-C", repo, "show", f"{commit}:{fault.path}"], capture_output=True, text=True)
    if shown.returncode != 0:
        return f"{fault.path} is not in {commit[:10]}"
    count = shown.stdout.count(fault.old)
    return None if count == 1 else f"the snippet occurs {count} times in {fault.path}"


def select_faults(patterns):
    if not patterns:
        return list(FAULTS)
    chosen = [f for f in FAULTS if any(fnmatch.fnmatch(f.name, p) or fnmatch.fnmatch(f.folder, p) for p in patterns)]
    unmatched = [p for p in patterns
                 if not any(fnmatch.fnmatch(f.name, p) or fnmatch.fnmatch(f.folder, p) for f in FAULTS)]
    if unmatched:
        sys.exit(f"faults: no fault or folder matches: {', '.join(unmatched)} (--list shows them)")
    return chosen


class Display:
    """A private X server and runtime folder for one suite run, as the test
    command gives its suites: nothing of one run reaches the next."""

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="quillon-faults-runtime-")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read_end], [], [], 1)[0]:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip():
            self.__exit__(None, None, None)
            sys.exit("faults: no X server answered within 30 s")
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        return self

    def __exit__(self, *exc):
        self.xvfb.kill()
        self.xvfb.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


# "  12/395 Test #201: Name ........   Passed    0.10 sec"; names of
# parametrised tests go on with spaces ("  # GetParam() = ...").
TEST_LINE = re.compile(r"Test\s+#(\d+): (.+?) \.+\s*(\S.*)$")


def run_ctest(build, args, env, log, limit):
    """Runs ctest; the tests that did not pass (skipped ones pass) as
    {number: short name}, and whether the run had to be stopped at the limit."""
    started = log.tell()
    process = subprocess.Popen(["ctest", "--test-dir", build, "--output-on-failure", *args], stdout=log,
                               stderr=subprocess.STDOUT, env=env, start_new_session=True)
    stopped = False
    try:
        process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        stopped = True
    finally:
        # Whatever the tests left behind in their session goes with it.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()
    log.flush()
    failed = {}
    with open(log.name, errors="replace") as text:
        text.seek(started)
        for line in text:
            m = TEST_LINE.search(line)
            if m and not m.group(3).startswith("Passed") and "Skipped" not in m.group(3) \
                    and "Disabled" not in m.group(3):
                failed[m.group(1)] = m.group(2).split()[0]
    if not stopped and process.returncode != 0 and not failed:
        failed["?"] = "(ctest itself failed: see the log)"
    return failed, stopped


def names(tests):
    return sorted(set(tests.values()))


def run_suite(build, jobs, log, limit):
    """The plain suite, its failures run once more: the names of the tests
    that failed twice, of those that failed once, and whether it was stopped."""
    with Display() as display:
        failed, stopped = run_ctest(build, ["-j", str(jobs)], display.env, log, limit)
        if not failed or stopped or "?" in failed:
            return names(failed), [], stopped
        log.write("\n==== the failed tests once more\n")
        log.flush()
        again, _ = run_ctest(build, ["-j", str(jobs), "-I", "0,0,0," + ",".join(failed)], display.env, log, limit)
    twice = {n: t for n, t in failed.items() if n in again}
    once = {n: t for n, t in failed.items() if n not in again}
    return names(twice), names(once), False


def build_tree(build, jobs, log):
    log.write("==== build\n")
    log.flush()
    return subprocess.run(["ninja", "-C", build, "-j", str(jobs)], stdout=log, stderr=subprocess.STDOUT).returncode == 0


def first_error(log_path):
    with open(log_path, errors="replace") as text:
        return next((line.strip() for line in text if "error:" in line), "see the log")


def reset_tree(tree, commit):
    git(tree, "reset", "-q", "--hard", commit)
    git(tree, "clean", "-q", "-f", "-d", "-x")


def apply_fault(tree, fault):
    path = os.path.join(tree, fault.path)
    with open(path) as f:
        text = f.read()
    if text.count(fault.old) != 1:
        return False
    with open(path, "w") as f:
        f.write(text.replace(fault.old, fault.new))
    return True


def prepare(source, commit, scratch, build_jobs):
    tree = os.path.join(scratch, "tree")
    build = os.path.join(scratch, "build")
    if not os.path.isdir(os.path.join(tree, ".git")):
        shutil.rmtree(tree, ignore_errors=True)
        git(scratch, "clone", "-q", "--no-checkout", source, tree)
    git(tree, "fetch", "-q", source, commit)
    reset_tree(tree, commit)
    if subprocess.run(["bash", os.path.join(tree, "tools/deps.sh"), "--test"]).returncode != 0:
        sys.exit("faults: tools/deps.sh could not install what the tests need")
    configure = subprocess.run(["cmake", "-S", tree, "-B", build, "-G", "Ninja", "-DQUILLON_WERROR=ON"],
                               capture_output=True, text=True)
    if configure.returncode != 0:
        sys.exit(f"faults: the clean tree does not configure:\n{configure.stdout}{configure.stderr}")
    return tree, build


def report(line, results_file):
    print(line, flush=True)
    results_file.write(line + "\n")
    results_file.flush()


def main():
    parser = argparse.ArgumentParser(
        description="Puts each listed fault alone into a clean copy of HEAD, builds it and runs the plain suite.",
        epilog="Patterns match a fault's name or its folder (fnmatch): app-*, platform/mm, 'page*'.")
    parser.add_argument("patterns", nargs="*", metavar="FAULT", help="faults to run (default: all)")
    parser.add_argument("-j", "--jobs", type=int, default=6, help="tests run at a time (ctest -j; default 6)")
    parser.add_argument("--build-jobs", type=int, default=8, help="compile jobs (ninja -j; default 8)")
    parser.add_argument("--scratch", default=os.path.join(tempfile.gettempdir(), f"quillon-faults-{os.getuid()}"),
                        help="where the clone, its build and the logs are kept (default: %(default)s)")
    parser.add_argument("--limit", type=int, default=900,
                        help="seconds one suite run may take before it is stopped (default 900)")
    parser.add_argument("--list", action="store_true", help="list the faults and their harm, then stop")
    parser.add_argument("--check", action="store_true", help="only check that every snippet still matches once")
    parser.add_argument("--skip-baseline", action="store_true",
                        help="do not run the suite on the clean tree first (when it just passed)")
    args = parser.parse_args()

    check_list(FAULTS)
    faults = select_faults(args.patterns)
    if args.list:
        for f in faults:
            print(f"{f.name:36} {f.folder:22} {f.harm}")
        return 0

    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    commit = git(source, "rev-parse", "HEAD").strip()
    stale = {f.name: why for f in faults if (why := stale_reason(source, commit, f))}
    for name, why in stale.items():
        print(f"{'STALE':{STATUS_WIDTH}} {name}: {why}", file=sys.stderr)
    if args.check:
        print(f"{len(faults) - len(stale)} of {len(faults)} faults apply to {commit[:10]}")
        return 1 if stale else 0

    scratch = os.path.abspath(args.scratch)
    if scratch == source or scratch.startswith(source + os.sep):
        sys.exit("faults: the scratch folder must lie outside the checkout")
    os.makedirs(os.path.join(scratch, "logs"), exist_ok=True)
    lock = open(os.path.join(scratch, "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        sys.exit(f"faults: another run uses {scratch}")
    if git(source, "status", "--porcelain", "--untracked-files=no").strip():
        print(f"faults: uncommitted changes are not tested: the run is of HEAD ({commit[:10]})", file=sys.stderr)

    started = time.monotonic()
    tree, build = prepare(source, commit, scratch, args.build_jobs)
    logs = os.path.join(scratch, "logs")
    results_path = os.path.join(scratch, "results.txt")
    with open(results_path, "w") as results:
        report(f"faults of {commit[:10]}, {len(faults)} selected; logs in {logs}", results)
        with open(os.path.join(logs, "baseline.log"), "w") as log:
            if not build_tree(build, args.build_jobs, log):
                sys.exit(f"faults: the clean tree does not build: see {log.name}")
            if not args.skip_baseline:
                t0 = time.monotonic()
                failed, flaky, stopped = run_suite(build, args.jobs, log, args.limit)
                if failed or stopped:
                    sys.exit(f"faults: the suite fails on the clean tree ({', '.join(failed) or 'stopped'}): "
                             f"see {log.name}")
                note = f"; flaky: {', '.join(flaky)}" if flaky else ""
                report(f"baseline: the suite passes on the clean tree ({time.monotonic() - t0:.0f} s{note})",
                       results)

        counts = {}
        for i, fault in enumerate(faults, 1):
            t0 = time.monotonic()
            detail = ""
            with open(os.path.join(logs, fault.name + ".log"), "w") as log:
                log.write(f"{fault.name} in {fault.path}: {fault.harm}\n")
                reset_tree(tree, commit)
                if fault.name in stale or not apply_fault(tree, fault):
                    status, detail = "STALE", stale.get(fault.name, "the snippet does not match once")
                else:
                    log.write(git(tree, "diff") + "\n")
                    if not build_tree(build, args.build_jobs, log):
                        status = "BUILD-FAILED"
                        detail = first_error(log.name)
                    else:
                        failed, flaky, stopped = run_suite(build, args.jobs, log, args.limit)
                        status = "CAUGHT" if failed else "MISSED"
                        detail = ", ".join(failed[:3]) + (f" and {len(failed) - 3} more" if len(failed) > 3 else "")
                        if stopped:
                            detail += f" (the suite was stopped after {args.limit} s)"
                        if flaky:
                            detail += f"  [failed once only: {', '.join(flaky)}]"
            counts[status] = counts.get(status, 0) + 1
            report(f"[{i:2}/{len(faults)}] {status:{STATUS_WIDTH}} {fault.name:36} {fault.folder:22} "
                   f"{time.monotonic() - t0:4.0f} s  {detail}", results)

        reset_tree(tree, commit)
        build_tree(build, args.build_jobs, open(os.devnull, "w"))  # the next run starts from a clean build
        minutes = (time.monotonic() - started) / 60
        summary = ", ".join(f"{counts.get(s, 0)} {s}" for s in ("CAUGHT", "MISSED", "STALE", "BUILD-FAILED"))
        report(f"summary: {summary} of {len(faults)} faults, in {minutes:.0f} min; table in {results_path}", results)
    bad = counts.get("STALE", 0) + counts.get("BUILD-FAILED", 0)
    if bad:
        print(f"faults: {bad} entries of the list are out of date or do not build: fix them", file=sys.stderr)
    return 0 if counts.get("CAUGHT", 0) == len(faults) else 1


if __name__ == "__main__":
    sys.exit(main())
