#!/usr/bin/python3
"""Seeds small faults into Quillon, one at a time, and runs the plain suite
after each: a fault that no test notices is a hole in the suite.

Each fault below is one small change a developer could plausibly make, with
the harm a child or a grown-up would suffer from it. The tool takes the
checkout's committed HEAD into clones of its own (kept between runs, so that
builds are incremental) and tries a few faults at a time, each in one clone:
it puts the clone back exactly to HEAD (git reset --hard, git clean -fdx),
makes the one change, builds as the test command's plain build does, and
runs that build's ctest under a private X server and a fresh runtime folder.
A run ends at its first failing test; tests that fail are run once more, and
only those that fail again count: a test that failed once is reported as
flaky, not as a catch. The tests that caught a fault last time run first.

  CAUGHT        tests failed twice with the fault in (they are named)
  MISSED        the suite stayed green: write a test that sees the harm
  STALE         the snippet does not occur exactly once any more: update it
  BUILD-FAILED  the change does not build: a fault must build (warnings too)

It installs what `bash tools/deps.sh --test` installs, and uses at most 8
cores, as the machine may be shared. Run it on demand; it is not part of
tools/test.sh.
"""
import argparse
import fcntl
import fnmatch
import json
import os
import queue
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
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
    Fault("page-titles-swapped", "page/pagelist.h",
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
          "    const int nPrevious = nGroupId - ID_GROUP0;\n    PlayWave(kClickSound);\n    nGroupId = id;\n",
          "    PlayWave(kClickSound);\n    nGroupId = id;\n    const int nPrevious = nGroupId - ID_GROUP0;\n",
          "After choosing another colour group the previous group button still looks selected."),
    Fault("swatch-old-selection-shown", "controls/buttons.cpp",
          "    const int nPrevious = nSwatchId - ID_SWATCH0;\n    PlayWave(kClickSound);\n    nSwatchId = id;\n",
          "    PlayWave(kClickSound);\n    nSwatchId = id;\n    const int nPrevious = nSwatchId - ID_SWATCH0;\n",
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
          "if (!bPrinted && !bCloseDeferred) {",
          "if (!bPrinted && bCloseDeferred) {",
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
          "if (dwTempo > 0) lpFile->dwTempo = dwTempo;",
          "if (dwTempo < 0) lpFile->dwTempo = dwTempo;",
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
          "BytesLeft(lpBytes) < 6 ? BytesLeft(lpBytes) : 6;",
          "BytesLeft(lpBytes) < 8 ? BytesLeft(lpBytes) : 8;",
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
          "&& HoldsAny(here, names)) return PlayFolder::Keeping;",
          "&& !HoldsAny(here, names)) return PlayFolder::Keeping;",
          "The game started from a folder with its pages ignores them and plays in the per-user folder."),
    Fault("host-term-loses-page", "platform/host/main.cpp",
          "    user::EndSessionOnSignals();\n",
          "",
          "Logging out (SIGTERM) while the game runs loses the page being coloured."),

    # ---- platform/host/sdl ----
    Fault("sdl-page-down-turns-back", "platform/host/sdl/sdl_host.cpp",
          "case SDLK_PAGEDOWN: return Key::PageDown;",
          "case SDLK_PAGEDOWN: return Key::PageUp;",
          "Page Down turns to the previous page."),
    Fault("sdl-left-click-is-right", "platform/host/sdl/sdl_host.cpp",
          "e.button.button == SDL_BUTTON_RIGHT ? 1 :",
          "e.button.button == SDL_BUTTON_LEFT ? 1 :",
          "A left click does nothing in the real window: the child can neither colour nor press a button."),
    Fault("sdl-keys-without-char", "platform/host/sdl/sdl_host.cpp",
          "if (SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) CopyText(text.text.text, out);",
          "SDL_PeepEvents(&text, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);",
          "Typed letters never arrive in the real window: Q, P, C and I do nothing."),

    # ---- platform/kernel ----
    Fault("kernel-replace-skips-folder-flush", "platform/kernel/files.cpp",
          "    FlushFolderOf(replaced);\n",
          "",
          "A power cut just after a save can bring back the old page, or no page at all."),
    Fault("kernel-disk-full-unnamed", "platform/kernel/errors.cpp",
          "        case ENOSPC:\n",
          "",
          "A full disk is reported as something unknown going wrong, so nobody is told to make room."),
    Fault("kernel-share-modes-ignored", "platform/kernel/files.cpp",
          "if (c.wanted && OthersHold(fd, c.conflicting)) return false;",
          "if (c.wanted && OthersHold(fd, c.conflicting)) return true;",
          "A page being read can be written at the same time by another copy, and comes out torn."),
    Fault("kernel-resource-names-case", "platform/kernel/resources.cpp",
          "if (Upper(*a) != Upper(*b)) return false;",
          "if (*a != Upper(*b)) return false;",
          "Resources asked for in another case than the script's are missing: pictures and sounds are gone."),
    Fault("kernel-mutex-never-exists", "platform/kernel/mutex.cpp",
          "SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);",
          "SetLastError(ERROR_SUCCESS);",
          "Two copies of the game run at once and write the same pages."),

    # ---- platform/gdi ----
    Fault("gdi-4bit-nibbles-swapped", "platform/gdi/dib.cpp",
          "(c & 1) ? 0 : 4",
          "(c & 1) ? 4 : 0",
          "16-colour pictures are drawn with every pair of pixels swapped."),
    Fault("gdi-stretch-samples-edges", "platform/gdi/blit.cpp",
          "int((2 * int64_t(i) + 1) * srcLen / (2 * int64_t(dstLen)))",
          "int((2 * int64_t(i)) * srcLen / (2 * int64_t(dstLen)))",
          "Pictures scaled by a broken factor (a print at another printer's resolution) shift up and left "
          "and lose their last row and column."),
    Fault("gdi-overlapping-copy-smears", "platform/gdi/blit.cpp",
          "bool upward = sameSurface && sy < dest.top;",
          "bool upward = sameSurface && sy > dest.top;",
          "Moving a picture down within one surface smears it."),
    Fault("gdi-whiteness-grey", "platform/gdi/blit.cpp",
          "FillArea(dc, dest, rop == BLACKNESS ? 0u : 0xFFFFFFu);",
          "FillArea(dc, dest, rop == BLACKNESS ? 0u : 0xFEFEFEu);",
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
    Fault("mm-pitch-bend-bytes-swapped", "platform/mm/fluidsynth.cpp",
          "fluid.pitchBend(fs_, channel, data1 | (data2 << 7));",
          "fluid.pitchBend(fs_, channel, data2 | (data1 << 7));",
          "Bent notes of the tune sound far out of tune."),
    # (Passing a note-on of velocity 0 to the synthesizer as it is would be no
    # fault: FluidSynth ends the note then, as documented.)
    Fault("mm-note-off-hangs", "platform/mm/fluidsynth.cpp",
          "        case 0x80: fluid.noteoff(fs_, channel, data1); break;\n",
          "        case 0x80: break;\n",
          "Notes ended by a note-off go on sounding."),
    Fault("mm-effects-dropped-under-music", "platform/mm/mixer.cpp",
          "for (AudioSource mix : kSources) sounding = mix(out, frames, request) || sounding;",
          "for (AudioSource mix : kSources) sounding = sounding || mix(out, frames, request);",
          "While the tune plays, the fill and click sounds are not heard."),
    Fault("mm-reset-keeps-notes", "platform/mm/fluidsynth.cpp",
          "            fluid.allSoundsOff(fs_, channel);\n",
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
    # (The crash handler taking SIGTERM over the program's own handler would be
    # no fault: it gives the display back and hands the signal on to it.)
    Fault("ddraw-abort-keeps-mode", "platform/ddraw/ddraw.cpp",
          "{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM}",
          "{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM}",
          "After the game aborts, the display stays in the game's mode instead of the desktop's."),

    # ---- platform/comdlg ----
    Fault("comdlg-default-printer-not-chosen", "platform/comdlg/print_dialog.cpp",
          "        if (d.queues[i].isDefault) return static_cast<int>(i);\n",
          "        if (d.queues[i].isDefault) break;\n",
          "The print dialog offers \"Save as PDF\" first instead of the default printer."),
    Fault("comdlg-pdf-overwrites", "platform/comdlg/print_dialog.cpp",
          "    else if (Exists(d.pdfPath))\n        problem = \"A file of that name is already there. Please choose another name.\";\n",
          "",
          "A PDF name that is taken is not refused in the dialog: the print fails instead of asking for another."),
    Fault("comdlg-default-printer-dropped", "platform/comdlg/print_dialog.cpp",
          "            if (queues[i].isDefault) std::swap(queues[kMaxQueues - 1], queues[i]);\n",
          "",
          "With more than eight printers the default one may be missing from the print dialog."),
]


# ---- running ----

STATUS_WIDTH = 13
STATUSES = ("CAUGHT", "MISSED", "STALE", "BUILD-FAILED")


def git(repo, *args, check=True):
    result = subprocess.run(["git", "-C", repo, *args], capture_output=True, text=True)
    if check and result.returncode != 0:
        sys.exit(f"faults: git {' '.join(args)} failed in {repo}:\n{result.stderr}")
    return result.stdout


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


def matches(fault, pattern):
    return fnmatch.fnmatch(fault.name, pattern) or fnmatch.fnmatch(fault.folder, pattern)


def select_faults(patterns):
    if not patterns:
        return list(FAULTS)
    unmatched = [p for p in patterns if not any(matches(f, p) for f in FAULTS)]
    if unmatched:
        sys.exit(f"faults: no fault or folder matches: {', '.join(unmatched)} (--list shows them)")
    return [f for f in FAULTS if any(matches(f, p) for p in patterns)]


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
            raise RuntimeError("no X server answered within 30 s")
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


def failure_in(line):
    """(number, short name) of a test that did not pass (skipped ones pass), or None."""
    m = TEST_LINE.search(line)
    if not m or m.group(3).startswith("Passed") or "Skipped" in m.group(3) or "Disabled" in m.group(3):
        return None
    return m.group(1), m.group(2).split()[0]


def run_ctest(build, args, env, log, limit, stop_early):
    """Runs ctest; the tests that did not pass as {number: short name}, and
    whether the run had to be stopped at the limit. With stop_early the run
    ends at the first failure: the tests still running are of no interest."""
    log.flush()
    process = subprocess.Popen(["ctest", "--test-dir", build, "--output-on-failure", *args], stdout=log,
                               stderr=subprocess.STDOUT, env=env, start_new_session=True)
    failed, stopped, partial = {}, False, ""
    deadline = time.monotonic() + limit
    with open(log.name, errors="replace") as text:
        text.seek(log.tell())
        while True:
            done = process.poll() is not None
            partial += text.read()
            *lines, partial = partial.split("\n")
            failed.update(f for f in map(failure_in, lines) if f)
            if done or (failed and stop_early):
                break
            if time.monotonic() > deadline:
                stopped = True
                break
            time.sleep(0.5)
    # Whatever the tests left behind in their session goes with it.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()
    log.seek(0, os.SEEK_END)
    if done and process.returncode != 0 and not failed:
        failed["?"] = "(ctest itself failed: see the log)"
    return failed, stopped


def names(tests):
    return sorted(set(tests.values()))


def run_suite(build, jobs, log, limit, likely):
    """The plain suite, stopped at its first failure, and the failures run once
    more. The tests named in likely (those that caught the fault last time)
    run first. Returns the names of the tests that failed twice, of those that
    failed once only, and whether a run was stopped at the limit."""
    jobs_args = ["-j", str(jobs)]
    # (ctest's selection, whether it is the whole suite, whether to stop at the first failure);
    # the whole suite runs to its end only when its first failure did not come again.
    attempts = [([], True, True), ([], True, False)]
    if likely:
        attempts.insert(0, (["-R", "^(" + "|".join(re.escape(n) for n in likely) + r")( |$)"], False, True))
    once = set()
    with Display() as display:
        for selection, whole, stop_early in attempts:
            log.write(f"\n==== ctest {' '.join(selection) or 'of every test'}"
                      f"{', until the first failure' if stop_early else ''}\n")
            failed, stopped = run_ctest(build, jobs_args + selection, display.env, log, limit, stop_early)
            if stopped or "?" in failed:
                return names(failed), sorted(once), stopped
            if not failed:
                if whole:
                    return [], sorted(once), False
                continue
            log.write("\n==== the failed tests once more\n")
            again, _ = run_ctest(build, jobs_args + ["-I", "0,0,0," + ",".join(failed)], display.env, log,
                                 limit, False)
            twice = {n: t for n, t in failed.items() if n in again}
            once |= {t for n, t in failed.items() if n not in again}
            if twice:
                return names(twice), sorted(once - set(twice.values())), False
    return [], sorted(once), False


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


class Worker:
    """A clone of its own and its build, kept between runs so that each fault
    costs an incremental build."""

    def __init__(self, scratch, number, source, commit, jobs):
        self.tree = os.path.join(scratch, f"worker{number}", "tree")
        self.build = os.path.join(scratch, f"worker{number}", "build")
        self.source, self.commit, self.jobs = source, commit, jobs

    def prepare(self, log):
        """The clone at the commit, configured and built; None, or why not."""
        if not os.path.isdir(os.path.join(self.tree, ".git")):
            shutil.rmtree(self.tree, ignore_errors=True)
            os.makedirs(os.path.dirname(self.tree), exist_ok=True)
            git(os.path.dirname(self.tree), "clone", "-q", "--no-checkout", self.source, self.tree)
        git(self.tree, "fetch", "-q", self.source, self.commit)
        reset_tree(self.tree, self.commit)
        configure = subprocess.run(["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja",
                                    "-DQUILLON_WERROR=ON"], stdout=log, stderr=subprocess.STDOUT)
        if configure.returncode != 0:
            return f"the clean tree does not configure: see {log.name}"
        if not build_tree(self.build, self.jobs, log):
            return f"the clean tree does not build: see {log.name}"
        return None

    def try_fault(self, fault, stale, log, limit, likely):
        """(status, detail) of one fault."""
        log.write(f"{fault.name} in {fault.path}: {fault.harm}\n")
        reset_tree(self.tree, self.commit)
        if stale or not apply_fault(self.tree, fault):
            return "STALE", stale or "the snippet does not occur exactly once"
        log.write(git(self.tree, "diff") + "\n")
        if not build_tree(self.build, self.jobs, log):
            return "BUILD-FAILED", first_error(log.name)
        failed, flaky, stopped = run_suite(self.build, self.jobs, log, limit, likely)
        detail = ", ".join(failed[:3]) + (f" and {len(failed) - 3} more" if len(failed) > 3 else "")
        if stopped:
            detail += f" (the suite was stopped after {limit} s)"
        if flaky:
            detail += f"  [failed once only: {', '.join(flaky)}]"
        return ("CAUGHT" if failed else "MISSED"), detail.strip()


def load_catchers(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def main():
    cores = min(os.cpu_count() or 1, 8)  # the machine may be shared: at most 8 cores in all
    parser = argparse.ArgumentParser(
        description="Puts each listed fault alone into a clean copy of HEAD, builds it and runs the plain suite.",
        epilog="Patterns match a fault's name or its folder (fnmatch): app-*, platform/mm, 'page*'.")
    parser.add_argument("patterns", nargs="*", metavar="FAULT", help="faults to run (default: all)")
    parser.add_argument("-w", "--workers", type=int, default=max(1, cores // 4),
                        help="faults tried at a time, each in a clone of its own (default %(default)s)")
    parser.add_argument("-j", "--jobs", type=int, default=0,
                        help="compile jobs and tests at a time in each worker (default: %d cores shared out)" % cores)
    parser.add_argument("--scratch", default=os.path.join(tempfile.gettempdir(), f"quillon-faults-{os.getuid()}"),
                        help="where the clones, their builds and the logs are kept (default: %(default)s)")
    parser.add_argument("--limit", type=int, default=900,
                        help="seconds one suite run may take before it is stopped (default 900)")
    parser.add_argument("--list", action="store_true", help="list the faults and their harm, then stop")
    parser.add_argument("--check", action="store_true", help="only check that every snippet still matches once")
    parser.add_argument("--skip-baseline", action="store_true",
                        help="do not run the suite on the clean tree first (when it just passed)")
    args = parser.parse_args()
    workers = max(1, args.workers)
    jobs = args.jobs or max(1, cores // workers)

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
    logs = os.path.join(scratch, "logs")
    os.makedirs(logs, exist_ok=True)
    lock = open(os.path.join(scratch, "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        sys.exit(f"faults: another run uses {scratch}")
    if git(source, "status", "--porcelain", "--untracked-files=no").strip():
        print(f"faults: uncommitted changes are not tested: the run is of HEAD ({commit[:10]})", file=sys.stderr)
    if subprocess.run(["bash", os.path.join(source, "tools/deps.sh"), "--test"]).returncode != 0:
        sys.exit("faults: tools/deps.sh could not install what the tests need")

    started = time.monotonic()
    print(f"faults of {commit[:10]}, {len(faults)} selected, {workers} at a time with {jobs} jobs each; "
          f"logs in {logs}", flush=True)
    pool = [Worker(scratch, i, source, commit, jobs) for i in range(workers)]
    with ThreadPoolExecutor(workers) as executor:
        logs_of = [open(os.path.join(logs, f"prepare{i}.log"), "w") for i in range(workers)]
        problems = [p for p in executor.map(Worker.prepare, pool, logs_of) if p]
        for log in logs_of:
            log.close()
    if problems:
        sys.exit(f"faults: {problems[0]}")
    if not args.skip_baseline:
        t0 = time.monotonic()
        with open(os.path.join(logs, "baseline.log"), "w") as log:
            failed, flaky, stopped = run_suite(pool[0].build, cores, log, args.limit, [])
        if failed or stopped:
            sys.exit(f"faults: the suite fails on the clean tree ({', '.join(failed) or 'stopped'}): "
                     f"see {log.name}")
        note = f"; flaky: {', '.join(flaky)}" if flaky else ""
        print(f"baseline: the suite passes on the clean tree ({time.monotonic() - t0:.0f} s{note})", flush=True)

    # The tests that caught each fault last time run first: a fault still
    # caught costs its build and a few tests, not the whole suite.
    catchers_path = os.path.join(scratch, "catchers.json")
    catchers = load_catchers(catchers_path)
    results = {}
    guard = threading.Lock()
    idle = queue.Queue()
    for worker in pool:
        idle.put(worker)

    def attempt(fault):
        worker = idle.get()
        try:
            t0 = time.monotonic()
            with open(os.path.join(logs, fault.name + ".log"), "w") as log:
                status, detail = worker.try_fault(fault, stale.get(fault.name), log, args.limit,
                                                  catchers.get(fault.name, []))
            line = f"{status:{STATUS_WIDTH}} {fault.name:36} {fault.folder:22} {time.monotonic() - t0:4.0f} s  {detail}"
            with guard:
                results[fault.name] = (status, line)
                if status == "CAUGHT":
                    catchers[fault.name] = detail.split("  [")[0].split(" (")[0].split(" and ")[0].split(", ")
                with open(catchers_path, "w") as f:
                    json.dump(catchers, f, indent=1, sort_keys=True)
                print(f"[{len(results):2}/{len(faults)}] {line}", flush=True)
        finally:
            idle.put(worker)

    with ThreadPoolExecutor(workers) as executor:
        for done in [executor.submit(attempt, f) for f in faults]:
            done.result()
    for worker in pool:
        reset_tree(worker.tree, commit)

    minutes = (time.monotonic() - started) / 60
    counts = {s: sum(1 for status, _ in results.values() if status == s) for s in STATUSES}
    summary = ", ".join(f"{counts[s]} {s}" for s in STATUSES)
    results_path = os.path.join(scratch, "results.txt")
    with open(results_path, "w") as f:
        f.write(f"faults of {commit[:10]}\n")
        f.writelines(results[fault.name][1] + "\n" for fault in faults)
        f.write(f"summary: {summary} of {len(faults)} faults, in {minutes:.0f} min\n")
    print(f"summary: {summary} of {len(faults)} faults, in {minutes:.0f} min; the table in list order is "
          f"in {results_path}", flush=True)
    bad = counts["STALE"] + counts["BUILD-FAILED"]
    if bad:
        print(f"faults: {bad} entries of the list are out of date or do not build: fix them", file=sys.stderr)
    return 0 if counts["CAUGHT"] == len(faults) else 1


if __name__ == "__main__":
    sys.exit(main())
