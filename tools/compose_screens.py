#!/usr/bin/python3
"""Puts the generated resources together the way the program shows them and
saves the screens as PNGs in docs/, so the art can be judged as a whole:

    /usr/bin/python3 tools/compose_screens.py [--before RESOURCES]

It also saves all six pages on one sheet (docs/pages.png) and, in
docs/drawings/, every page at twice its size, and the six page titles on
their plate and the bottom of the farewell picture, both at twice their size.
With --before, only these are made, from the resources folder given (an older
checkout's resources/), named *_before.png, to set the drawings before a
change beside those after it.
"""

import os
import random
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cairo  # noqa: E402
from PIL import Image  # noqa: E402

from art.common import (CMD_BUTTONS, GROUP_RECTS, SWATCH_RECTS, TITLE_POS,  # noqa: E402
                        RIGHTS, WEB, paint_image, surface, to_rgb)
from art.pages import PAGES, paper_regions  # noqa: E402
from art.palette import COLOR_TABLE  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "resources")
DOCS = os.path.join(HERE, "..", "docs")


def resources():
    """Resource name -> file path, read from the resource script."""
    table = {}
    with open(os.path.join(RES, "quillon.rc")) as f:
        for line in f:
            m = re.match(r'\s*(\w+)\s+(BITMAP|WAVE|CURSOR|ICON)\s+"([^"]+)"', line)
            if m:
                table[(m.group(2), m.group(1).lower())] = os.path.join(RES, m.group(3))
    return table


RC = resources()


def use_resources(folder):
    """Compose from another resources folder from now on."""
    global RES, RC
    RES = folder
    RC = resources()


def bmp(name):
    return Image.open(RC[("BITMAP", str(name).lower())]).convert("RGB")


def load_page(fname):
    """A never-saved 1-bit page as the program shows it."""
    with open(os.path.join(RES, "pages", fname), "rb") as f:
        data = f.read()
    assert data[:2] == b"QP"
    off = struct.unpack_from("<I", data, 10)[0]
    w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 1
    row = (w + 31) // 32 * 4
    paper = COLOR_TABLE[225]
    img = Image.new("RGB", (w, h))
    px = img.load()
    for r in range(h):
        y = h - 1 - r
        line = data[off + r * row: off + (r + 1) * row]
        for x in range(w):
            bit = line[x >> 3] >> (7 - (x & 7)) & 1
            px[x, y] = paper if bit else (0, 0, 0)
    return img


def coloured(page_img, seed=5):
    """The page with every region painted, to judge how it looks in use."""
    rnd = random.Random(seed)
    line = page_img.convert("L").point(lambda v: 0 if v > 100 else 255)
    labels, sizes = paper_regions(line)
    colours = [COLOR_TABLE[rnd.randint(1, 224)] for _ in sizes]
    colours[max(range(len(sizes)), key=sizes.__getitem__)] = COLOR_TABLE[152]
    out = page_img.copy()
    px = out.load()
    w = page_img.size[0]
    for i, rid in enumerate(labels):
        if rid >= 0:
            px[i % w, i // w] = colours[rid]
    return out


def intro_screen():
    scr = Image.new("RGB", (800, 600))
    tile, shadow = bmp("DotPattern"), bmp("DotPatternShadow")
    for y in range(0, 600, 8):
        for x in range(0, 800, 8):
            scr.paste(tile, (x, y))
    for y in range(128, 488, 8):
        scr.paste(shadow, (576, y))
    for x in range(224, 576, 8):
        scr.paste(shadow, (x, 480))
    scr.paste(bmp("IntroBackGrd"), (216, 120))
    scr.paste(bmp("IntroScr"), (230, 134))
    scr.paste(bmp("CopyRight"), (235, 354))
    scr.paste(bmp("OKButtonUp"), (344, 420))
    return scr


def colouring_screen(page="page05.qpg", title_row=5, group=1, swatch=0,
                     paint=False):
    scr = Image.new("RGB", (800, 600))
    tb, lr = bmp("TopBottomBorder"), bmp("LeftRightBorder")
    scr.paste(tb.crop((0, 0, 800, 70)), (0, 0))
    scr.paste(tb.crop((0, 70, 800, 140)), (0, 530))
    scr.paste(lr.crop((0, 0, 70, 460)), (0, 70))
    scr.paste(lr.crop((70, 0, 140, 460)), (730, 70))
    page_img = load_page(page)
    scr.paste(coloured(page_img) if paint else page_img, (70, 70))
    titles = bmp("Titles")
    scr.paste(titles.crop((0, 10 * title_row, 140, 10 * title_row + 10)), TITLE_POS)
    names = {"Quit": "QuitBtn", "Print": "PrintBtn", "Clear": "ClearBtn",
             "Info": "InfoBtn", "Up": "UpBtn", "Down": "DownBtn"}
    for key, (x, y, w, h) in CMD_BUTTONS.items():
        scr.paste(bmp(names[key]).crop((0, 0, w, h)), (x, y))
    for g, (x, y, w, h) in enumerate(GROUP_RECTS):
        top = 45 if g == group else 0
        scr.paste(bmp(91 + g).crop((0, top, 45, top + 45)), (x, y))
    for s, (x, y, w, h) in enumerate(SWATCH_RECTS):
        top = 45 if s == swatch else 0
        scr.paste(bmp(100 + group * 28 + s + 1).crop((0, top, 45, top + 45)), (x, y))
    return scr


def dialog_base(extra=()):
    """A 360 x 360 dialog over the colouring screen, at its centred place."""
    scr = colouring_screen()
    dlg = bmp("IntroBackGrd").copy()
    for name, at in extra:
        dlg.paste(bmp(name), at)
    return scr, dlg


def info_dialog():
    scr, dlg = dialog_base()
    for name, at in (("AboutUp", (78, 70)), ("PrintOptUp", (78, 136)),
                     ("DoneBtnUp", (78, 248))):
        dlg.paste(bmp(name), at)
    scr.paste(dlg, (220, 120))
    return scr


ABOUT_LINES = [  # (text, y, size, bold) at their control rectangles
    ("Quillon", 96, 13, True),
    ("Version 1.02", 116, 11, False),
    (RIGHTS, 154, 11, False),
    ("Pictures by Mara Lindqvist", 174, 11, False),
    ("Additional artwork by Tobias Okafor", 186, 11, False),
    ("Music by Quentin Hale", 198, 11, False),
    ("Brightleaf Toy Studio, 12 Maple Lane, Springfield", 222, 11, False),
    (WEB, 250, 16, True),
]


def about_dialog():
    scr, dlg = dialog_base([("AboutTextFrame", (18, 20)), ("OKButtonUp", (128, 300))])
    s, cr = surface(360, 360)
    paint_image(cr, dlg)
    icon = Image.open(RC[("ICON", "zebicon")])
    icon.size = (32, 32)
    paint_image(cr, icon.convert("RGBA"), 164, 44)
    for text, y, size, bold in ABOUT_LINES:
        cr.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL,
                            cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
        cr.set_font_size(size)
        asc = cr.font_extents()[0]
        w = cr.text_extents(text).x_advance
        cr.move_to(round((360 - w) / 2), y + round(asc))
        cr.set_source_rgb(0, 0, 0)
        cr.show_text(text)
    scr.paste(to_rgb(s), (220, 120))
    return scr


def print_options_dialog():
    scr, dlg = dialog_base([("AboutTextFrame", (18, 20)), ("PrintOptions", (54, 82)),
                            ("OKButtonUp", (128, 300))])
    s, cr = surface(360, 360)
    paint_image(cr, dlg)
    for i, y in enumerate((106, 140, 174)):
        cy = y + 12
        cr.arc(78 + 6.5, cy, 6, 0, 6.2832)
        cr.set_source_rgb(1, 1, 1)
        cr.fill_preserve()
        cr.set_source_rgb(0.3, 0.3, 0.3)
        cr.set_line_width(1)
        cr.stroke()
        if i == 0:
            cr.arc(78 + 6.5, cy, 3, 0, 6.2832)
            cr.set_source_rgb(0, 0, 0)
            cr.fill()
    scr.paste(to_rgb(s), (220, 120))
    return scr


def farewell_screen():
    scr = bmp("EndingScrn").copy()
    scr.paste(bmp("QuitBtnUpEnd"), (354, 544))
    return scr


def twice(img):
    return img.resize((2 * img.size[0], 2 * img.size[1]), Image.NEAREST)


def title_plates():
    """The plate of the bottom frame with each page's title on it, one under
    another, at twice their size."""
    x0, y0, x1, y1 = 316, 548, 484, 584
    plates = Image.new("RGB", (2 * (x1 - x0), 6 * 2 * (y1 - y0) + 5 * 4), (90, 90, 90))
    for i, (fname, row, _, _) in enumerate(PAGES):
        scr = colouring_screen(fname, row)
        plates.paste(twice(scr.crop((x0, y0, x1, y1))), (0, i * (2 * (y1 - y0) + 4)))
    return plates


def drawings(suffix=""):
    # every page once, as a contact sheet
    sheet = Image.new("RGB", (1320, 1380), (90, 90, 90))
    for i, (fname, _, _, _) in enumerate(PAGES):
        sheet.paste(load_page(fname), ((i % 2) * 660, (i // 2) * 460))
    sheet.save(os.path.join(DOCS, "pages" + suffix + ".png"))
    folder = os.path.join(DOCS, "drawings")
    os.makedirs(folder, exist_ok=True)
    for fname, _, _, _ in PAGES:
        twice(load_page(fname)).save(os.path.join(folder, fname.split(".")[0] + suffix + ".png"))
    title_plates().save(os.path.join(folder, "titles" + suffix + ".png"))
    twice(farewell_screen().crop((250, 470, 550, 600))).save(
        os.path.join(folder, "farewell_quit" + suffix + ".png"))


def main():
    if sys.argv[1:2] == ["--before"] and len(sys.argv) == 3:
        use_resources(sys.argv[2])
        drawings("_before")
        return
    if len(sys.argv) > 1:
        raise SystemExit("usage: compose_screens.py [--before RESOURCES]")
    os.makedirs(DOCS, exist_ok=True)
    drawings()
    intro_screen().save(os.path.join(DOCS, "intro.png"))
    colouring_screen().save(os.path.join(DOCS, "colouring.png"))
    colouring_screen("page26.qpg", 26, 5, 9, paint=True).save(
        os.path.join(DOCS, "coloured.png"))
    info_dialog().save(os.path.join(DOCS, "info.png"))
    about_dialog().save(os.path.join(DOCS, "about.png"))
    print_options_dialog().save(os.path.join(DOCS, "printoptions.png"))
    farewell_screen().save(os.path.join(DOCS, "farewell.png"))


if __name__ == "__main__":
    main()
