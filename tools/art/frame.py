"""The frame around the page, the intro background tiles and the wooden
panel that the intro and the dialogs stand on."""

import math
import random

import cairo
from PIL import Image, ImageFilter

from .common import (CMD_BUTTONS, GROUP_RECTS, SWATCH_RECTS, TITLE_POS,
                     CREAM, INK, ORANGE, SUN, TOMATO, paint_image, round_rect,
                     star_path, surface, to_image, to_rgb, vgradient)


def frame_picture():
    """The whole 800 x 600 screen as the frame paints it (the page area is
    left blank). Buttons are cut from this picture too, so that they sit
    seamlessly on it."""
    s, cr = surface(800, 600)
    cr.set_source(vgradient(0, 600, [(0, (1.0, 0.86, 0.30)),
                                     (0.5, (1.0, 0.78, 0.22)),
                                     (1, (0.99, 0.70, 0.18))]))
    cr.paint()

    # Polka dots, offset every other row: cheerful but quiet behind buttons.
    for row in range(0, 34):
        for col in range(0, 46):
            x = col * 18 + (9 if row % 2 else 0) + 4
            y = row * 18 + 4
            cr.arc(x, y, 2.6, 0, 2 * math.pi)
            cr.set_source_rgba(1, 1, 1, 0.30)
            cr.fill()

    # A stitched seam around the outer edge, like a padded cushion.
    round_rect(cr, 4.5, 4.5, 791, 591, 12)
    cr.set_source_rgba(*ORANGE, 0.85)
    cr.set_line_width(2)
    cr.set_dash([6, 4])
    cr.stroke()
    cr.set_dash([])

    # Soft shadows where the buttons will stand.
    rects = (list(CMD_BUTTONS.values()) + GROUP_RECTS + SWATCH_RECTS)
    shadow = cairo.ImageSurface(cairo.FORMAT_ARGB32, 800, 600)
    sc = cairo.Context(shadow)
    for x, y, w, h in rects:
        round_rect(sc, x + 2, y + 4, w - 2, h - 2, 10)
        sc.set_source_rgba(0.45, 0.22, 0.0, 0.45)
        sc.fill()
    paint_image(cr, to_image(shadow).filter(ImageFilter.GaussianBlur(2.5)))

    # The mat around the page: an orange ribbon with a dark edge.
    round_rect(cr, 61, 61, 678, 478, 14)
    cr.set_source_rgb(*TOMATO)
    cr.fill()
    round_rect(cr, 61, 61, 678, 478, 14)
    cr.set_source_rgb(*INK)
    cr.set_line_width(2)
    cr.stroke()
    cr.rectangle(66, 66, 668, 468)
    cr.set_source_rgb(*SUN)
    cr.fill()
    cr.rectangle(68, 68, 664, 464)
    cr.set_source_rgb(*INK)
    cr.fill()
    # Little stars on the ribbon corners.
    for cx, cy in ((63.5, 63.5), (736.5, 63.5), (63.5, 536.5), (736.5, 536.5)):
        star_path(cr, cx, cy, 8, 3.6)
        cr.set_source_rgb(1, 1, 0.7)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(1.2)
        cr.stroke()

    # The plate that the page title is printed on.
    tx, ty = TITLE_POS
    round_rect(cr, tx - 7, ty - 8, 154, 26, 9)
    cr.set_source_rgb(*CREAM)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(2)
    cr.stroke()
    return to_rgb(s)


def frame_strips(frame):
    top_bottom = Image.new("RGB", (800, 140))
    top_bottom.paste(frame.crop((0, 0, 800, 70)), (0, 0))
    top_bottom.paste(frame.crop((0, 530, 800, 600)), (0, 70))
    left_right = Image.new("RGB", (140, 460))
    left_right.paste(frame.crop((0, 70, 70, 530)), (0, 0))
    left_right.paste(frame.crop((730, 70, 800, 530)), (70, 0))
    return top_bottom, left_right


DOT_BASE = (255, 196, 92)
DOT_GRID = (246, 168, 58)
DOT_SPOT = (255, 232, 160)


def dot_tiles():
    """The intro background tile (an orange grid cell with a light spot)
    and the same cell darker, for the panel's drop shadow."""
    tile = Image.new("RGB", (8, 8), DOT_BASE)
    for i in range(8):
        tile.putpixel((i, 7), DOT_GRID)
        tile.putpixel((7, i), DOT_GRID)
    for x, y in ((3, 3), (4, 3), (3, 4), (4, 4)):
        tile.putpixel((x, y), DOT_SPOT)
    dark = tile.point(lambda v: int(v * 0.62))
    return tile, dark


def wood_panel():
    """A 360 x 360 panel of honey-coloured planks with a bevelled rim."""
    rnd = random.Random(1234)
    size = 360
    plank_h = 60
    light = (236, 184, 112)
    dark = (203, 138, 74)
    img = Image.new("RGB", (size, size))
    px = img.load()
    planks = []
    for p in range(size // plank_h):
        planks.append((rnd.uniform(0, 6.28), rnd.uniform(0.08, 0.14),
                       rnd.uniform(20, 50), rnd.uniform(-12, 12),
                       rnd.uniform(0.9, 1.04), rnd.uniform(60, 300)))
    for y in range(size):
        p = y // plank_h
        ph, freq, wav, tilt, tone, knot_x = planks[p]
        ly = y - p * plank_h
        for x in range(size):
            warp = (3.5 * math.sin(x / (wav * 2.5) + ph) + 1.2 * math.sin(x / 13.0 + ph * 2)
                    + tilt * x / size)
            # A knot bends the grain around it.
            dx, dy = x - knot_x, ly - 30
            d2 = dx * dx + dy * dy * 4
            warp += 900.0 / (d2 + 60.0) * 6
            g = 0.5 + 0.5 * math.sin((ly + warp) * freq * 2.2)
            g = g ** 3
            fine = 0.5 + 0.5 * math.sin((ly + warp * 0.7) * 1.7 + x * 0.02)
            t = 0.55 * g + 0.15 * fine
            c = [int((light[i] * (1 - t) + dark[i] * t) * tone) for i in range(3)]
            if ly < 2:
                c = [int(v * 0.62) for v in c]
            elif ly < 4:
                c = [min(255, int(v * 1.08)) for v in c]
            px[x, y] = tuple(max(0, min(255, v)) for v in c)
    # Rim: a bevel, light at the top left, dark at the bottom right.
    for i in range(10):
        f_light = 1.22 - i * 0.02
        f_dark = 0.62 + i * 0.03
        for x in range(i, size - i):
            px[x, i] = _scale(px[x, i], f_light)
            px[x, size - 1 - i] = _scale(px[x, size - 1 - i], f_dark)
        for y in range(i + 1, size - i - 1):
            px[i, y] = _scale(px[i, y], f_light)
            px[size - 1 - i, y] = _scale(px[size - 1 - i, y], f_dark)
    for x in range(size):
        px[x, 0] = (120, 70, 30)
        px[x, size - 1] = (90, 50, 20)
    for y in range(size):
        px[0, y] = (120, 70, 30)
        px[size - 1, y] = (90, 50, 20)
    # Little brass nails at the corners.
    s, cr = surface(size, size)
    paint_image(cr, img)
    for cx, cy in ((18, 18), (342, 18), (18, 342), (342, 342)):
        g = cairo.RadialGradient(cx - 1.5, cy - 1.5, 0.5, cx, cy, 4.5)
        g.add_color_stop_rgb(0, 1, 0.95, 0.7)
        g.add_color_stop_rgb(1, 0.65, 0.45, 0.1)
        cr.arc(cx, cy, 4.5, 0, 2 * math.pi)
        cr.set_source(g)
        cr.fill()
    # A row of paint dabs, seen only between the Info dialog's buttons (the
    # intro's title picture covers this spot).
    dabs = [(0.93, 0.22, 0.20), (0.98, 0.55, 0.10), (1.0, 0.82, 0.10),
            (0.30, 0.72, 0.25), (0.20, 0.55, 0.92), (0.56, 0.32, 0.80),
            (0.93, 0.35, 0.62)]
    for i, c in enumerate(dabs):
        cx, cy = DABS[i]
        cr.save()
        cr.translate(cx, cy)
        cr.rotate(i * 0.7)
        cr.scale(1.0, 0.8)
        cr.arc(0, 0, 9, 0, 2 * math.pi)
        cr.restore()
        cr.set_source_rgb(*c)
        cr.fill_preserve()
        cr.set_source_rgba(0.3, 0.15, 0.0, 0.8)
        cr.set_line_width(1.5)
        cr.stroke()
        cr.arc(cx - 3, cy - 3, 2.2, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, 0.7)
        cr.fill()
    return to_rgb(s)


DABS = [(114 + i * 22, 208 + (4 if i % 2 else -4)) for i in range(7)]


def wood_keep_colours(wood):
    """The paint dabs' own colours, which must survive the 8-bit palette."""
    return [wood.getpixel((x + 3, y + 2)) for x, y in DABS]


def _scale(c, f):
    return tuple(max(0, min(255, int(v * f))) for v in c)
