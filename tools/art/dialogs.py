"""Pictures of the Info, About and Printing Options dialogs and of the
farewell screen."""

import math
import random

import cairo

from .buttons import (glossy_button, icon_check, icon_info, icon_and_word,
                      icon_printer, word)
from .common import (GRASS, GRASS_DEEP, INK, ORANGE, SKY, SKY_DEEP, SUN,
                     TOMATO, WHITE, centred_text, crop, font, heart_path,
                     paint_image, round_rect, star_path, surface, text_width,
                     to_rgb, END_QUIT_AT, INFO_BUTTONS_AT, PRINT_OPTIONS_AT,
                     TEXT_FRAME_AT)
from .intro import RAINBOW, zebra


def about_text_frame(wood):
    """AboutTextFrame: 324 x 265, a light rounded panel for the About lines."""
    w, h = 324, 265
    s, cr = surface(w, h)
    paint_image(cr, crop(wood, *TEXT_FRAME_AT, w, h))
    round_rect(cr, 3, 5, w - 4, h - 6, 20)
    cr.set_source_rgba(0.3, 0.15, 0.0, 0.35)
    cr.fill()
    round_rect(cr, 1.5, 1.5, w - 5, h - 5, 20)
    cr.set_source_rgb(*ORANGE)
    cr.fill()
    round_rect(cr, 6, 6, w - 14, h - 14, 16)
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, 1.0, 0.99, 0.93)
    g.add_color_stop_rgb(1, 1.0, 0.95, 0.82)
    cr.set_source(g)
    cr.fill()
    round_rect(cr, 1.5, 1.5, w - 5, h - 5, 20)
    cr.set_source_rgb(*INK)
    cr.set_line_width(2)
    cr.stroke()
    round_rect(cr, 12, 12, w - 26, h - 26, 11)
    cr.set_source_rgba(*ORANGE, 0.6)
    cr.set_line_width(1.5)
    cr.set_dash([5, 4])
    cr.stroke()
    cr.set_dash([])
    # A few small friendly things in the corners, away from the text lines.
    for (x, y), c in zip(((26, 26), (w - 29, 26), (26, h - 29), (w - 29, h - 29)),
                         (RAINBOW[0], RAINBOW[4], RAINBOW[3], RAINBOW[6])):
        star_path(cr, x, y, 9, 4)
        cr.set_source_rgb(*c)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(1.2)
        cr.stroke()
    return to_rgb(s)


RADIO_ROWS = [  # (label, radio rectangle in dialog coordinates)
    ("Default", (78, 106, 210, 24)),
    ("Alternate 1 (if Default fails)", (78, 140, 210, 24)),
    ("Alternate 2 (if all else fails)", (78, 174, 210, 24)),
]
RADIO_CIRCLE = 13  # the platform draws the radio button this wide, at the left


def print_options(text_frame):
    """PrintOptions: 248 x 133, a titled group frame with the three labels,
    each right of where its radio button is drawn."""
    w, h = 248, 133
    px, py = PRINT_OPTIONS_AT
    fx, fy = TEXT_FRAME_AT
    s, cr = surface(w, h)
    paint_image(cr, crop(text_frame, px - fx, py - fy, w, h))
    round_rect(cr, 3, 10, w - 6, h - 13, 10)
    cr.set_source_rgba(1, 1, 1, 0.55)
    cr.fill_preserve()
    cr.set_source_rgb(*SKY_DEEP)
    cr.set_line_width(2.5)
    cr.stroke()
    font(cr, 13)
    title = "Printing Options"
    tw = text_width(cr, title)
    round_rect(cr, 14, 2, tw + 40, 18, 9)
    cr.set_source_rgb(*SKY_DEEP)
    cr.fill()
    icon_printer_small(cr, 25, 11)
    cr.move_to(36, 15.5)
    cr.set_source_rgb(*WHITE)
    cr.show_text(title)
    font(cr, 12)
    for label, (rx, ry, rw, rh) in RADIO_ROWS:
        lx = rx - px + RADIO_CIRCLE + 6
        cy = ry - py + rh / 2
        cr.move_to(lx, cy + 4.5)
        cr.set_source_rgb(*INK)
        cr.show_text(label)
    return to_rgb(s)


def icon_printer_small(cr, cx, cy):
    cr.save()
    cr.translate(cx, cy)
    cr.scale(0.5, 0.5)
    icon_printer(cr, 0, 0)
    cr.restore()


def info_buttons(wood):
    """AboutUp/Down, PrintOptUp/Down, DoneBtnUp/Down: 208 x 46 each."""
    looks = {
        "About": ("AboutUp", "AboutDown", (0.10, 0.66, 0.86),
                  icon_and_word(icon_info, "About", 19, 24, 8)),
        "PrintOpt": ("PrintOptUp", "PrintOptDown", (0.98, 0.55, 0.12),
                     icon_and_word(icon_printer, "Printing Options", 18, 24, 7)),
        "Done": ("DoneBtnUp", "DoneBtnDown", (0.30, 0.72, 0.22),
                 icon_and_word(lambda cr, x, y: icon_check(cr, x, y), "Done",
                               19, 22, 8)),
    }
    out = {}
    for key, (up, dn, colour, face) in looks.items():
        back = crop(wood, *INFO_BUTTONS_AT[key], 208, 46)
        out[up] = glossy_button(back, colour, False, face, 14)
        out[dn] = glossy_button(back, colour, True, face, 14)
    return out


def ending_screen():
    """EndingScrn: 800 x 600, goodbye for now."""
    rnd = random.Random(99)
    s, cr = surface(800, 600)
    g = cairo.LinearGradient(0, 0, 0, 600)
    g.add_color_stop_rgb(0, *SKY_DEEP)
    g.add_color_stop_rgb(0.55, *SKY)
    g.add_color_stop_rgb(0.8, 1.0, 0.86, 0.62)
    cr.set_source(g)
    cr.paint()
    # sun with soft rays
    for i in range(16):
        a = i * math.pi / 8
        cr.move_to(400, 470)
        cr.arc(400, 470, 560, a, a + math.pi / 16)
        cr.close_path()
    cr.set_source_rgba(1, 0.97, 0.75, 0.18)
    cr.fill()
    cr.arc(400, 470, 90, 0, 2 * math.pi)
    cr.set_source_rgb(*SUN)
    cr.fill_preserve()
    cr.set_source_rgb(0.96, 0.62, 0.12)
    cr.set_line_width(4)
    cr.stroke()
    # rainbow
    for i, c in enumerate(RAINBOW[:6]):
        cr.arc(400, 560, 380 - i * 18, math.pi, 2 * math.pi)
        cr.set_source_rgba(*c, 0.9)
        cr.set_line_width(18)
        cr.stroke()
    # clouds
    for cx, cy, sc in ((110, 90, 1.2), (690, 120, 1.0), (260, 200, 0.7),
                       (600, 260, 0.6)):
        for dx, dy, r in ((-34, 6, 24), (-8, -10, 32), (26, -2, 28), (50, 10, 20)):
            cr.arc(cx + dx * sc, cy + dy * sc, r * sc, 0, 2 * math.pi)
        cr.set_source_rgb(1, 1, 1)
        cr.fill()
    # hills
    for y0, col, amp in ((470, (0.50, 0.82, 0.32), 30), (520, GRASS, 22)):
        cr.move_to(-10, y0)
        for x in range(0, 801, 50):
            cr.line_to(x, y0 - amp * math.sin(x / 130.0 + y0))
        cr.line_to(810, 610)
        cr.line_to(-10, 610)
        cr.close_path()
        cr.set_source_rgb(*col)
        cr.fill_preserve()
        cr.set_source_rgb(*GRASS_DEEP)
        cr.set_line_width(3)
        cr.stroke()
    # flowers in the grass
    for _ in range(26):
        x = rnd.uniform(20, 780)
        y = rnd.uniform(530, 582)   # petals and all above the bottom edge
        if 330 < x < 470:
            continue
        c = rnd.choice(RAINBOW)
        for k in range(5):
            a = k * 2 * math.pi / 5
            cr.arc(x + 6 * math.cos(a), y + 6 * math.sin(a), 5, 0, 2 * math.pi)
            cr.set_source_rgb(*c)
            cr.fill()
        cr.arc(x, y, 4, 0, 2 * math.pi)
        cr.set_source_rgb(1, 0.92, 0.3)
        cr.fill()
    # balloons floating away
    for x, y, r, c in ((90, 300, 34, RAINBOW[0]), (150, 250, 30, RAINBOW[2]),
                       (660, 280, 34, RAINBOW[4]), (720, 330, 28, RAINBOW[6]),
                       (610, 190, 24, RAINBOW[3])):
        cr.move_to(x, y + r * 1.2)
        cr.curve_to(x - 12, y + r * 2, x + 12, y + r * 2.6, x, y + r * 3.2)
        cr.set_source_rgb(*INK)
        cr.set_line_width(1.5)
        cr.stroke()
        cr.save()
        cr.translate(x, y)
        cr.scale(r, r * 1.15)
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.restore()
        cr.set_source_rgb(*c)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(2.5)
        cr.stroke()
        cr.arc(x - r * 0.35, y - r * 0.4, r * 0.18, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, 0.7)
        cr.fill()
    # the zebra says goodbye
    zebra(cr, 400, 370, 95)
    for x, y in ((520, 300), (555, 285), (250, 300)):
        for side in (-1, 1):
            cr.move_to(x, y)
            cr.curve_to(x + side * 4, y - 7, x + side * 10, y - 8, x + side * 14, y - 2)
        cr.set_source_rgb(*INK)
        cr.set_line_width(3)
        cr.stroke()
    # the words, with room between the tail of the "y" and the banner
    font(cr, 96)
    text = "Goodbye!"
    total = text_width(cr, text)
    x = (800 - total) / 2
    for i, ch in enumerate(text):
        cr.move_to(x, 116 + (4 if i % 2 else -4))
        cr.text_path(ch)
        x += text_width(cr, ch)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.set_source_rgb(*INK)
    cr.set_line_width(16)
    cr.stroke_preserve()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(9)
    cr.stroke()
    x = (800 - total) / 2
    for i, ch in enumerate(text):
        cr.move_to(x, 116 + (4 if i % 2 else -4))
        cr.text_path(ch)
        cr.set_source_rgb(*RAINBOW[i % len(RAINBOW)])
        cr.fill()
        x += text_width(cr, ch)
    round_rect(cr, 230, 166, 340, 52, 26)
    cr.set_source_rgb(*TOMATO)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(3)
    cr.stroke()
    centred_text(cr, "See you soon!", 400, 203, 34, WHITE, INK, 5)
    for cx, cy in ((205, 192), (595, 192)):
        heart_path(cr, cx, cy, 13)
        cr.set_source_rgb(0.95, 0.3, 0.5)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(2)
        cr.stroke()
    # a little wooden frame round the button, whole above the bottom edge
    qx, qy = END_QUIT_AT
    round_rect(cr, qx - 8, qy - 4, 112, 54, 12)
    cr.set_source_rgb(0.80, 0.55, 0.30)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(3)
    cr.stroke()
    return to_rgb(s)


def quit_end_buttons(ending):
    back = crop(ending, *END_QUIT_AT, 96, 46)
    face = word("QUIT", 20)
    return (glossy_button(back, (0.92, 0.27, 0.22), False, face),
            glossy_button(back, (0.92, 0.27, 0.22), True, face))
