"""The intro screen's pictures, the zebra mascot that several pictures
share, the cursor and the icon."""

import math
import re

import cairo

from .buttons import glossy_button, icon_check, word
from .common import (CREAM, GRASS, GRASS_DEEP, INK, RIGHTS, SKY, SKY_DEEP, SUN,
                     TOMATO, WEB, WHITE, centred_text, crop, font, paint_image,
                     round_rect, star_path, surface, text_width, to_image,
                     to_rgb, COPYRIGHT_AT, INTRO_SCR_AT, OK_AT)

RAINBOW = [(0.93, 0.22, 0.20), (0.98, 0.55, 0.10), (1.0, 0.82, 0.10),
           (0.30, 0.72, 0.25), (0.20, 0.55, 0.92), (0.56, 0.32, 0.80),
           (0.93, 0.35, 0.62)]


def zebra(cr, cx, cy, s, simple=False):
    """A friendly zebra head, about 2 s tall, centred on (cx, cy)."""
    cr.save()
    cr.translate(cx, cy)
    cr.scale(s, s)
    lw = 0.07 if not simple else 0.11

    def outline(fill):
        cr.set_source_rgb(*fill)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(lw)
        cr.stroke()

    def ell(x, y, rx, ry, rot=0.0):
        cr.save()
        cr.translate(x, y)
        cr.rotate(rot)
        cr.scale(rx, ry)
        cr.new_sub_path()
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.restore()

    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    # mane
    cr.move_to(-0.30, -0.55)
    pts = [(-0.32, -1.02), (-0.16, -0.86), (-0.08, -1.10), (0.05, -0.88),
           (0.16, -1.06), (0.24, -0.84), (0.34, -0.98), (0.32, -0.55)]
    for p in pts:
        cr.line_to(*p)
    cr.close_path()
    outline((0.12, 0.10, 0.12))
    # ears
    for side in (-1, 1):
        ell(side * 0.46, -0.80, 0.17, 0.32, side * 0.55)
        outline(WHITE)
        if not simple:
            ell(side * 0.46, -0.78, 0.08, 0.19, side * 0.55)
            cr.set_source_rgb(1.0, 0.70, 0.76)
            cr.fill()
    # head
    ell(0, -0.18, 0.56, 0.70)
    outline(WHITE)
    cr.save()
    ell(0, -0.18, 0.53, 0.67)
    cr.clip()
    cr.set_source_rgb(0.12, 0.10, 0.12)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    # stripes stay clear of the eyes, so the zebra never seems to frown
    bands = ((-0.78, 0.22), (-0.56, 0.26), (-0.34, 0.20), (0.02, 0.14)) \
        if not simple else ((-0.62, 0.24), (-0.25, 0.2))
    for y, reach in bands:
        for side in (-1, 1):
            cr.move_to(side * 0.70, y - 0.06)
            cr.curve_to(side * 0.5, y - 0.1, side * (0.56 - reach), y,
                        side * (0.52 - reach), y + 0.10)
            cr.set_line_width(0.11 if not simple else 0.16)
            cr.stroke()
    if not simple:
        cr.move_to(-0.12, -0.78)
        cr.line_to(0, -0.62)
        cr.line_to(0.12, -0.78)
        cr.set_line_width(0.09)
        cr.stroke()
    cr.restore()
    ell(0, -0.18, 0.56, 0.70)
    cr.set_source_rgb(*INK)
    cr.set_line_width(lw)
    cr.stroke()
    # cheeks
    if not simple:
        for side in (-1, 1):
            ell(side * 0.38, 0.12, 0.10, 0.07)
            cr.set_source_rgba(1, 0.45, 0.55, 0.55)
            cr.fill()
    # muzzle
    ell(0, 0.38, 0.44, 0.32)
    outline((0.86, 0.80, 0.84))
    for side in (-1, 1):
        ell(side * 0.16, 0.30, 0.06, 0.08, side * 0.3)
        cr.set_source_rgb(0.25, 0.18, 0.20)
        cr.fill()
    if not simple:
        cr.new_sub_path()
        cr.arc(0, 0.42, 0.18, 0.5, math.pi - 0.5)
        cr.set_source_rgb(*INK)
        cr.set_line_width(0.06)
        cr.stroke()
    # eyes
    for side in (-1, 1):
        x = side * 0.24
        if simple:
            ell(x, -0.14, 0.09, 0.11)
            cr.set_source_rgb(0.1, 0.08, 0.1)
            cr.fill()
            continue
        ell(x, -0.13, 0.13, 0.15)
        outline(WHITE)
        ell(x + side * 0.02, -0.11, 0.085, 0.10)
        cr.set_source_rgb(0.1, 0.08, 0.1)
        cr.fill()
        ell(x - 0.02, -0.16, 0.035, 0.035)
        cr.set_source_rgb(1, 1, 1)
        cr.fill()
    cr.restore()


def _sky_scene(cr, w, h):
    """Sky, sun, rainbow and hills: the backdrop of the title picture."""
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *SKY_DEEP)
    g.add_color_stop_rgb(0.7, *SKY)
    g.add_color_stop_rgb(1, 0.75, 0.9, 1.0)
    cr.set_source(g)
    cr.paint()


def intro_title(wood):
    """IntroScr: 332 x 212, the title picture, on its spot of the panel."""
    w, h = 332, 212
    s, cr = surface(w, h)
    paint_image(cr, crop(wood, *INTRO_SCR_AT, w, h))
    round_rect(cr, 2, 2, w - 4, h - 4, 18)
    cr.set_source_rgb(*INK)
    cr.fill()
    round_rect(cr, 4, 4, w - 8, h - 8, 16)
    cr.set_source_rgb(*CREAM)
    cr.fill()
    cr.save()
    round_rect(cr, 9, 9, w - 18, h - 18, 12)
    cr.clip()
    _sky_scene(cr, w, h)
    # sun
    for i in range(12):
        a = i * math.pi / 6
        cr.move_to(40 + 30 * math.cos(a - 0.12), 40 + 30 * math.sin(a - 0.12))
        cr.line_to(40 + 46 * math.cos(a), 40 + 46 * math.sin(a))
        cr.line_to(40 + 30 * math.cos(a + 0.12), 40 + 30 * math.sin(a + 0.12))
        cr.close_path()
    cr.set_source_rgb(1, 0.9, 0.35)
    cr.fill()
    cr.arc(40, 40, 26, 0, 2 * math.pi)
    cr.set_source_rgb(*SUN)
    cr.fill_preserve()
    cr.set_source_rgb(0.95, 0.6, 0.1)
    cr.set_line_width(2)
    cr.stroke()
    # rainbow
    for i, c in enumerate(RAINBOW[:6]):
        cr.arc(166, 210, 150 - i * 9, math.pi, 2 * math.pi)
        cr.set_source_rgba(*c, 0.85)
        cr.set_line_width(9)
        cr.stroke()
    # clouds
    for cx, cy, r in ((265, 40, 14), (285, 34, 18), (305, 42, 13),
                      (80, 95, 10), (96, 90, 13), (112, 97, 9)):
        cr.arc(cx, cy, r, 0, 2 * math.pi)
        cr.set_source_rgb(1, 1, 1)
        cr.fill()
    # hills
    cr.move_to(0, 170)
    cr.curve_to(80, 140, 160, 150, 220, 172)
    cr.curve_to(260, 160, 300, 150, 340, 160)
    cr.line_to(340, 220)
    cr.line_to(0, 220)
    cr.close_path()
    cr.set_source_rgb(*GRASS)
    cr.fill_preserve()
    cr.set_source_rgb(*GRASS_DEEP)
    cr.set_line_width(2)
    cr.stroke()
    # flowers on the hill
    for x, y, c in ((40, 182, RAINBOW[0]), (70, 192, RAINBOW[2]),
                    (112, 186, RAINBOW[6]), (150, 196, RAINBOW[4])):
        for k in range(5):
            a = k * 2 * math.pi / 5
            cr.arc(x + 4 * math.cos(a), y + 4 * math.sin(a), 3.2, 0, 2 * math.pi)
            cr.set_source_rgb(*c)
            cr.fill()
        cr.arc(x, y, 2.5, 0, 2 * math.pi)
        cr.set_source_rgb(1, 0.9, 0.2)
        cr.fill()
    zebra(cr, 288, 172, 42)
    # crayons
    for i, (x, c) in enumerate(((176, RAINBOW[0]), (196, RAINBOW[4]),
                                (216, RAINBOW[3]))):
        _crayon(cr, x, 204, -0.25 + i * 0.25, c, 0.9)
    cr.restore()
    # title letters, each its own colour
    font(cr, 68)
    text = "Quillon"
    total = text_width(cr, text)
    x = (w - total) / 2 - 22
    base = 108
    for i, ch in enumerate(text):
        cr.move_to(x, base + (3 if i % 2 else -3))
        cr.text_path(ch)
        x += text_width(cr, ch)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.set_source_rgb(*INK)
    cr.set_line_width(11)
    cr.stroke_preserve()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(6)
    cr.stroke()
    x = (w - total) / 2 - 22
    for i, ch in enumerate(text):
        cr.move_to(x, base + (3 if i % 2 else -3))
        cr.text_path(ch)
        cr.set_source_rgb(*RAINBOW[i % len(RAINBOW)])
        cr.fill()
        x += text_width(cr, ch)
    # ribbon with the subtitle
    _ribbon(cr, 138, 140, 200, 28, "My Colouring Book")
    return to_rgb(s)


def _ribbon(cr, cx, cy, w, h, text):
    x0, x1 = cx - w / 2, cx + w / 2
    for side in (-1, 1):
        ex = x0 if side < 0 else x1
        cr.move_to(ex - side * 4, cy - h / 2 + 6)
        cr.line_to(ex + side * 22, cy - h / 2 + 6)
        cr.line_to(ex + side * 14, cy + 6)
        cr.line_to(ex + side * 22, cy + h / 2 + 6)
        cr.line_to(ex - side * 4, cy + h / 2 + 6)
        cr.close_path()
        cr.set_source_rgb(0.72, 0.16, 0.14)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(2)
        cr.stroke()
    round_rect(cr, x0, cy - h / 2, w, h, 5)
    cr.set_source_rgb(*TOMATO)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(2)
    cr.stroke()
    centred_text(cr, text, cx, cy + 6, 17, WHITE, INK, 3)


def _crayon(cr, x, y, rot, colour, s):
    cr.save()
    cr.translate(x, y)
    cr.rotate(rot)
    cr.scale(s, s)
    cr.move_to(-7, 0)
    cr.line_to(-7, -38)
    cr.line_to(-3, -50)
    cr.line_to(3, -50)
    cr.line_to(7, -38)
    cr.line_to(7, 0)
    cr.close_path()
    cr.set_source_rgb(*colour)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(1.6)
    cr.stroke()
    cr.rectangle(-7, -30, 14, 18)
    cr.set_source_rgba(1, 1, 1, 0.55)
    cr.fill()
    cr.restore()


def copyright_plate(wood):
    """CopyRight: 320 x 55, the rights line and the web address."""
    w, h = 320, 55
    s, cr = surface(w, h)
    paint_image(cr, crop(wood, *COPYRIGHT_AT, w, h))
    round_rect(cr, 2, 3, w - 4, h - 6, 12)
    cr.set_source_rgba(0.3, 0.15, 0.0, 0.35)
    cr.fill()
    round_rect(cr, 1.5, 1.5, w - 4, h - 6, 12)
    cr.set_source_rgb(*CREAM)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(2)
    cr.stroke()
    centred_text(cr, RIGHTS, w / 2, 22, 13, INK, bold=False)
    centred_text(cr, WEB, w / 2, 42, 15, SKY_DEEP)
    for x in (22, w - 24):
        star_path(cr, x, 26, 8, 3.5)
        cr.set_source_rgb(*SUN)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(1.2)
        cr.stroke()
    return to_rgb(s)


def ok_buttons(wood):
    """OKButtonUp and OKButtonDown, drawn on the spot of the panel where both
    the intro and the dialogs place them."""
    back = crop(wood, *OK_AT, 96, 46)

    def face(cr, cx, cy):
        icon_check(cr, cx - 22, cy + 1, 0.9)
        word("OK", 20, dx=10)(cr, cx, cy)
    return (glossy_button(back, (0.30, 0.72, 0.22), False, face),
            glossy_button(back, (0.30, 0.72, 0.22), True, face))


def cursor_image():
    """EditCursor: a crayon whose tip is the hotspot, at the bottom left."""
    s, cr = surface(32, 32)
    cr.translate(3, 29)
    cr.rotate(math.radians(45))
    # the crayon points along -y before rotating; tip at the origin
    cr.move_to(0, 0)
    cr.line_to(-4, -9)
    cr.line_to(-5.5, -11)
    cr.line_to(-5.5, -34)
    cr.line_to(5.5, -34)
    cr.line_to(5.5, -11)
    cr.line_to(4, -9)
    cr.close_path()
    cr.set_source_rgb(0.93, 0.22, 0.20)
    cr.fill_preserve()
    cr.set_source_rgb(0.15, 0.05, 0.02)
    cr.set_line_width(1.4)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.stroke()
    cr.rectangle(-5.5, -27, 11, 10)  # paper wrapper
    cr.set_source_rgb(1, 0.85, 0.2)
    cr.fill_preserve()
    cr.set_source_rgb(0.15, 0.05, 0.02)
    cr.set_line_width(1.1)
    cr.stroke()
    cr.move_to(-1.5, -4)
    cr.line_to(-3, -9)
    cr.set_source_rgba(1, 1, 1, 0.8)
    cr.set_line_width(1.2)
    cr.stroke()
    return to_image(s), (3, 29)


def draw_icon(cr, size):
    """ZebIcon's drawing on a size x size canvas: the zebra on a sun disc.
    Up to 48 pixels each size has its own line weights; larger sizes are
    the 48-pixel drawing scaled up."""
    if size > 48:
        cr.scale(size / 48, size / 48)
        size = 48
    simple = size == 16
    r = size / 2 - 0.5
    cr.arc(size / 2, size / 2, r, 0, 2 * math.pi)
    g = cairo.LinearGradient(0, 0, 0, size)
    g.add_color_stop_rgb(0, 1.0, 0.86, 0.3)
    g.add_color_stop_rgb(1, 0.98, 0.6, 0.12)
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(1 if size < 32 else 1.5)
    cr.stroke()
    zebra(cr, size / 2, size * 0.56, size * (0.40 if simple else 0.38),
          simple)


def icon_images():
    """ZebIcon at 16, 32 and 48 pixels."""
    out = []
    for size in (16, 32, 48):
        s, cr = surface(size, size)
        draw_icon(cr, size)
        out.append(to_image(s))
    return out


def desktop_icon_png(size):
    """The icon for the desktop's icon theme, size x size pixels."""
    s, cr = surface(size, size)
    draw_icon(cr, size)
    return to_image(s)


def write_desktop_icon_svg(path):
    """The icon as a scalable drawing, on a 48 x 48 pixel canvas. Cairo
    names the drawing's group after how many surfaces the process has made
    so far; it is given one fixed name, so that the file changes only when
    the icon does."""
    s = cairo.SVGSurface(path, 48, 48)
    s.set_document_unit(cairo.SVGUnit.PX)
    draw_icon(cairo.Context(s), 48)
    s.finish()
    with open(path) as f:
        text = f.read()
    with open(path, "w", newline="\n") as f:
        f.write(re.sub(r'<g id="surface\d+">', '<g id="icon">', text, count=1))
