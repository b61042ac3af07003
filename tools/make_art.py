#!/usr/bin/python3
"""Writes every picture, sound, page and the song into resources/, and the
resource script that names them. Run from anywhere:

    /usr/bin/python3 tools/make_art.py [FOLDER]

FOLDER is resources/ unless given (tests/art writes into a temporary one and
compares). The output is the same byte for byte on every run (fixed seeds,
no dates), so the committed files only change when the drawings do."""

import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import ImageChops  # noqa: E402

from art import bmpio, buttons, dialogs, frame, intro, music, pages, sounds, titles  # noqa: E402
from art.palette import COLOR_TABLE  # noqa: E402

ROOT = (sys.argv[1] if len(sys.argv) > 1 else
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources"))

STRINGS = [
    (1, "Start Up"),
    (2, "Could not start timer."),
    (5, "Quillon"),
    (7, "This is not a Quillon page."),
    (8, "The file %s is missing."),
    (9, "All of the Quillon pages are missing or damaged. The program is unusable."),
    # Written as the resource script takes them: \n a new line, "" a quote.
    (10, 'The page was not printed. %s\\n\\nCheck the printer and print again, '
         'or choose ""Save as PDF"" in the print window.'),
    (11, "The file %s cannot be read."),
    (20, "Quillon cannot save the coloured pages: %s. Until that is put right, new colours are lost when the "
         "page is turned and when Quillon ends; each page keeps the colours it was last saved with."),
    (21, "the folder of the pages is read-only"),
    (22, "the disk is full"),
    (23, "the page files cannot be written"),
    (24, "a limit on the size of files is smaller than a page"),
]


def out(*parts):
    path = os.path.join(ROOT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


class Script:
    """Collects the lines of the resource script as files are written."""

    def __init__(self):
        self.lines = []

    def comment(self, text):
        self.lines.append("")
        self.lines.append("// " + text)

    def add(self, name, kind, rel):
        self.lines.append(f'{str(name):<16} {kind:<6} "{rel}"')

    def write(self):
        with open(out("quillon.rc"), "w", newline="\n") as f:
            f.write("// Pictures, sounds, cursor, icon and strings of the colouring book.\n")
            f.write("// Written by tools/make_art.py; edit the generator, not this file.\n")
            f.write("\n".join(self.lines).lstrip("\n") + "\n\n")
            f.write("STRINGTABLE\nBEGIN\n")
            for sid, text in STRINGS:
                f.write(f'    {sid}, "{text}"\n')
            f.write("END\n")


def bitmap8(rc, name, img, keep=()):
    rel = f"bitmaps/{name}.bmp"
    bmpio.write_bmp8(img, out(rel), keep)
    rc.add(name, "BITMAP", rel)


def bitmap24(rc, name, img):
    rel = f"bitmaps/{name}.bmp"
    bmpio.write_bmp24(img, out(rel))
    rc.add(name, "BITMAP", rel)


def main():
    rc = Script()

    rc.comment("Frame around the page and the intro screen")
    frame_pic = frame.frame_picture()
    top_bottom, left_right = frame.frame_strips(frame_pic)
    bitmap24(rc, "TopBottomBorder", top_bottom)
    bitmap24(rc, "LeftRightBorder", left_right)
    tile, dark_tile = frame.dot_tiles()
    bitmap8(rc, "DotPattern", tile)
    bitmap24(rc, "DotPatternShadow", dark_tile)
    wood = frame.wood_panel()
    bitmap8(rc, "IntroBackGrd", wood, keep=frame.wood_keep_colours(wood))
    bitmap24(rc, "IntroScr", intro.intro_title(wood))
    bitmap8(rc, "CopyRight", intro.copyright_plate(wood))
    ok_up, ok_down = intro.ok_buttons(wood)
    bitmap8(rc, "OKButtonUp", ok_up)
    bitmap8(rc, "OKButtonDown", ok_down)

    rc.comment("Command buttons")
    cmd = buttons.command_buttons(frame_pic)
    for name in ("QuitBtn", "QuitBtnDn", "PrintBtn", "PrintBtnDn", "ClearBtn",
                 "ClearBtnDn", "InfoBtn", "InfoBtnDn", "UpBtn", "UpBtnDn",
                 "DownBtn", "DownBtnDn"):
        bitmap8(rc, name, cmd[name])

    rc.comment("Colour groups 0..7, normal look on top, selected look below")
    for g, img in enumerate(buttons.group_buttons(frame_pic)):
        rel = f"bitmaps/group{g}.bmp"
        bmpio.write_bmp8(img, out(rel))
        rc.add(91 + g, "BITMAP", rel)

    rc.comment("Swatches: bitmap 100 + c shows paint colour c")
    for c, img in buttons.swatch_buttons(frame_pic).items():
        rel = f"bitmaps/swatch{c:03d}.bmp"
        bmpio.write_bmp8(img, out(rel), keep=[COLOR_TABLE[c]])
        rc.add(100 + c, "BITMAP", rel)

    rc.comment("Page titles: strip n at y = 10 n")
    title_img, _ = titles.titles_bitmap()
    bitmap8(rc, "Titles", title_img)
    print(f"titles: the page titles at {titles.page_title_size()} px")

    rc.comment("Info, About and Printing Options dialogs")
    text_frame = dialogs.about_text_frame(wood)
    bitmap8(rc, "AboutTextFrame", text_frame)
    bitmap8(rc, "PrintOptions", dialogs.print_options(text_frame))
    info = dialogs.info_buttons(wood)
    for name in ("AboutUp", "AboutDown", "PrintOptUp", "PrintOptDown",
                 "DoneBtnUp", "DoneBtnDown"):
        bitmap8(rc, name, info[name])

    rc.comment("Farewell screen")
    ending = dialogs.ending_screen()
    bitmap24(rc, "EndingScrn", ending)
    q_up, q_down = dialogs.quit_end_buttons(ending)
    bitmap8(rc, "QuitBtnUpEnd", q_up)
    bitmap8(rc, "QuitBtnDnEnd", q_down)

    rc.comment("Cursor and icon")
    cur, hotspot = intro.cursor_image()
    bmpio.write_cur(cur, hotspot, out("cursors", "EditCursor.cur"))
    rc.add("EditCursor", "CURSOR", "cursors/EditCursor.cur")
    bmpio.write_ico(intro.icon_images(), out("icons", "ZebIcon.ico"))
    rc.add("ZebIcon", "ICON", "icons/ZebIcon.ico")
    # The same drawing for the desktop menu, laid out as the icon theme is.
    for size in (16, 32, 48, 64, 128, 256):
        intro.desktop_icon_png(size).save(
            out("icons", "hicolor", f"{size}x{size}", "apps", "quillon.png"))
    intro.write_desktop_icon_svg(
        out("icons", "hicolor", "scalable", "apps", "quillon.svg"))

    rc.comment("Sounds: 1..34 start a fill, 35 and 36 loop during fill and "
               "clear, 37 wipes, 38 clicks")
    levels = []
    for sid, fname, samples in sounds.all_sounds():
        rel = f"sounds/{fname}"
        levels.append(sounds.check_sound(fname, samples))
        sounds.write_wave(samples, out(rel))
        rc.add(sid, "WAVE", rel)
    print(f"sounds: RMS {min(lv for lv, _ in levels):.2f} to {max(lv for lv, _ in levels):.2f} dBFS, "
          f"peaks {min(pk for _, pk in levels):.1f} to {max(pk for _, pk in levels):.1f} dBFS")

    rc.write()

    # Pages and the song are files beside the program, not resources.
    for fname, _, title, draw in pages.PAGES:
        paper = pages.build_page(draw)
        count, smallest, narrowest = pages.check_page(fname, ImageChops.invert(paper))
        bmpio.write_page(paper, out("pages", fname))
        print(f"{fname}: {title!r}, {count} regions, smallest {smallest} px, "
              f"narrowest {narrowest} px across")
    song = music.build_song()
    buf = io.BytesIO()
    song.save(file=buf)
    data = buf.getvalue()
    seconds = music.check_song(data)
    if not 120 <= seconds <= 180:
        raise SystemExit(f"song lasts {seconds:.1f} s")
    with open(out("music", "quillon.mid"), "wb") as f:
        f.write(data)
    print(f"quillon.mid: {seconds:.1f} s")


if __name__ == "__main__":
    main()
