"""Picture buttons: the command buttons, the colour groups and swatches,
and the generic glossy button used by the intro and the dialogs."""

import colorsys
import math

import cairo
from PIL import Image

from .common import (CMD_BUTTONS, GROUP_RECTS, INK, SWATCH_RECTS, WHITE,
                     centred_text, crop, font, paint_image, rgb255, round_rect,
                     shade, star_path, surface, text_width, to_rgb)
from .palette import group_colours, COLOR_TABLE


def glossy_button(backdrop, colour, pressed, draw_face, radius=11):
    """A rounded, glossy button drawn over `backdrop` (the picture that the
    button covers, so the corners blend in). draw_face(cr, cx, cy) draws the
    label centred on (cx, cy). Pressed: sunk by two pixels, darker, with an
    inner shadow, and without the drop shadow."""
    w, h = backdrop.size
    s, cr = surface(w, h)
    paint_image(cr, backdrop)
    dy = 2 if pressed else 0
    x0, y0, bw, bh = 1.5, 1.5 + dy, w - 3, h - 5
    if not pressed:
        round_rect(cr, x0 + 0.5, y0 + 2.5, bw, bh, radius)
        cr.set_source_rgba(0.25, 0.12, 0.0, 0.45)
        cr.fill()
    base = shade(colour, 0.82) if pressed else colour
    round_rect(cr, x0, y0, bw, bh, radius)
    g = cairo.LinearGradient(0, y0, 0, y0 + bh)
    g.add_color_stop_rgb(0, *shade(base, 1.35))
    g.add_color_stop_rgb(0.55, *base)
    g.add_color_stop_rgb(1, *shade(base, 0.80))
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(2)
    cr.stroke()
    if pressed:
        # Inner shadow along the top edge: the button is pushed in.
        cr.save()
        round_rect(cr, x0 + 1, y0 + 1, bw - 2, bh - 2, radius - 1)
        cr.clip()
        g = cairo.LinearGradient(0, y0, 0, y0 + 8)
        g.add_color_stop_rgba(0, 0, 0, 0, 0.45)
        g.add_color_stop_rgba(1, 0, 0, 0, 0)
        cr.set_source(g)
        cr.paint()
        cr.restore()
    else:
        # Gloss on the upper half.
        cr.save()
        round_rect(cr, x0 + 4, y0 + 2.5, bw - 8, bh * 0.42, radius - 4)
        g = cairo.LinearGradient(0, y0 + 2, 0, y0 + 2 + bh * 0.42)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.55)
        g.add_color_stop_rgba(1, 1, 1, 1, 0.08)
        cr.set_source(g)
        cr.fill()
        cr.restore()
    draw_face(cr, w / 2, y0 + bh / 2)
    return to_rgb(s)


def word(text, size=15, fill=WHITE, outline=INK, dx=0.0, dy=0.0):
    """A face that is one bold, outlined word."""
    def face(cr, cx, cy):
        centred_text(cr, text, cx + dx, cy + size * 0.36 + dy, size, fill,
                     outline, 3.2, shadow=None)
    return face


def icon_and_word(icon, text, size=15, icon_w=22, gap=3):
    """A face with a small pictogram left of a word."""
    def face(cr, cx, cy):
        font(cr, size)
        tw = text_width(cr, text)
        total = icon_w + gap + tw
        left = cx - total / 2
        icon(cr, left + icon_w / 2, cy)
        centred_text(cr, text, left + icon_w + gap + tw / 2, cy + size * 0.36,
                     size, WHITE, INK, 3.2)
    return face


def _outlined(cr, fill, width=1.8):
    cr.set_source_rgb(*fill)
    cr.fill_preserve()
    cr.set_source_rgb(*INK)
    cr.set_line_width(width)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.stroke()


def icon_door(cr, cx, cy):
    """An open door with the way out: Quit."""
    round_rect(cr, cx - 9, cy - 12, 14, 24, 2)
    _outlined(cr, (0.62, 0.36, 0.16))
    cr.move_to(cx - 9, cy - 12)
    cr.line_to(cx - 1, cy - 9)
    cr.line_to(cx - 1, cy + 14)
    cr.line_to(cx - 9, cy + 12)
    cr.close_path()
    _outlined(cr, (0.86, 0.56, 0.28))
    cr.arc(cx - 3.5, cy + 1, 1.4, 0, 2 * math.pi)
    cr.set_source_rgb(*INK)
    cr.fill()
    # arrow pointing out of the door
    cr.move_to(cx + 1, cy - 2.5)
    cr.line_to(cx + 6, cy - 2.5)
    cr.line_to(cx + 6, cy - 7)
    cr.line_to(cx + 12, cy)
    cr.line_to(cx + 6, cy + 7)
    cr.line_to(cx + 6, cy + 2.5)
    cr.line_to(cx + 1, cy + 2.5)
    cr.close_path()
    _outlined(cr, (1, 0.95, 0.4), 1.5)


def icon_printer(cr, cx, cy):
    round_rect(cr, cx - 6, cy - 13, 12, 10, 1)  # paper going in
    _outlined(cr, WHITE, 1.5)
    round_rect(cr, cx - 11, cy - 5, 22, 11, 3)
    _outlined(cr, (0.82, 0.84, 0.90))
    cr.rectangle(cx - 7, cy + 2, 14, 11)  # picture coming out
    _outlined(cr, WHITE, 1.5)
    for i, c in enumerate(((0.95, 0.3, 0.25), (1, 0.8, 0.1), (0.3, 0.7, 0.3))):
        cr.rectangle(cx - 5 + i * 3.6, cy + 5, 3, 6)
        cr.set_source_rgb(*c)
        cr.fill()
    cr.arc(cx + 8, cy - 1.5, 1.3, 0, 2 * math.pi)
    cr.set_source_rgb(0.2, 0.8, 0.2)
    cr.fill()


def icon_eraser(cr, cx, cy):
    """A sponge wiping, with sparkles: Clear."""
    cr.save()
    cr.translate(cx - 2, cy + 1)
    cr.rotate(-0.45)
    round_rect(cr, -9, -6, 18, 12, 3)
    _outlined(cr, (1.0, 0.62, 0.72))
    cr.rectangle(3, -6, 6, 12)
    cr.set_source_rgba(1, 1, 1, 0.7)
    cr.fill()
    round_rect(cr, -9, -6, 18, 12, 3)
    cr.set_source_rgb(*INK)
    cr.set_line_width(1.8)
    cr.stroke()
    cr.restore()
    for sx, sy, r in ((cx + 8, cy - 9, 4.5), (cx + 10, cy + 5, 3.2),
                      (cx - 9, cy - 9, 3)):
        star_path(cr, sx, sy, r, r * 0.38, 4, 0)
        _outlined(cr, (1, 1, 0.6), 1.0)


def icon_info(cr, cx, cy):
    cr.arc(cx, cy, 10.5, 0, 2 * math.pi)
    _outlined(cr, WHITE, 2)
    cr.arc(cx, cy - 5, 2, 0, 2 * math.pi)
    cr.set_source_rgb(0.10, 0.40, 0.80)
    cr.fill()
    round_rect(cr, cx - 2, cy - 1.5, 4, 9, 1.2)
    cr.fill()


def arrow_face(direction):
    """A fat arrow with a little page behind it: turn back or on."""
    def face(cr, cx, cy):
        # the page
        cr.save()
        cr.translate(cx, cy)
        if direction < 0:
            cr.scale(-1, 1)
        cr.move_to(-4, -14)
        cr.line_to(10, -14)
        cr.line_to(14, -10)
        cr.line_to(14, 14)
        cr.line_to(-4, 14)
        cr.close_path()
        _outlined(cr, WHITE, 1.5)
        for i in range(4):
            cr.move_to(0, -7 + i * 5)
            cr.line_to(10, -7 + i * 5)
        cr.set_source_rgba(0.5, 0.5, 0.6, 0.7)
        cr.set_line_width(1.2)
        cr.stroke()
        # the arrow
        cr.move_to(-16, -4)
        cr.line_to(-2, -4)
        cr.line_to(-2, -11)
        cr.line_to(10, 0)
        cr.line_to(-2, 11)
        cr.line_to(-2, 4)
        cr.line_to(-16, 4)
        cr.close_path()
        _outlined(cr, (1, 0.85, 0.15), 2)
        cr.restore()
    return face


def icon_check(cr, cx, cy, s=1.0):
    cr.move_to(cx - 9 * s, cy)
    cr.line_to(cx - 3 * s, cy + 6 * s)
    cr.line_to(cx + 9 * s, cy - 7 * s)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.set_source_rgb(*INK)
    cr.set_line_width(6.5 * s)
    cr.stroke_preserve()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(3.2 * s)
    cr.stroke()


COMMANDS = {
    # name: (released bitmap, pressed bitmap, colour, face)
    "Quit": ("QuitBtn", "QuitBtnDn", (0.92, 0.27, 0.22),
             icon_and_word(icon_door, "Quit", 16, 24)),
    "Print": ("PrintBtn", "PrintBtnDn", (0.20, 0.56, 0.92),
              icon_and_word(icon_printer, "Print", 14, 22, 2)),
    "Clear": ("ClearBtn", "ClearBtnDn", (0.68, 0.34, 0.82),
              icon_and_word(icon_eraser, "Clear", 14, 22, 2)),
    "Info": ("InfoBtn", "InfoBtnDn", (0.10, 0.72, 0.68),
             icon_and_word(icon_info, "Info", 16, 22, 4)),
    "Up": ("UpBtn", "UpBtnDn", (0.98, 0.52, 0.14), arrow_face(-1)),
    "Down": ("DownBtn", "DownBtnDn", (0.98, 0.52, 0.14), arrow_face(1)),
}


def command_buttons(frame):
    """{bitmap name: picture} for the six command buttons."""
    out = {}
    for name, (up, dn, colour, face) in COMMANDS.items():
        back = crop(frame, *CMD_BUTTONS[name])
        out[up] = glossy_button(back, colour, False, face)
        out[dn] = glossy_button(back, colour, True, face)
    return out


# --- colour groups and swatches -------------------------------------------

SELECT = (1.0, 0.16, 0.52)  # the ring of the chosen group and swatch


def _tile_half(backdrop, selected, draw_inside):
    """One 46 x 45 half of a group or swatch bitmap. The selected look gets a
    thick bright pink ring inside a dark rim, a white inner ring, a glow
    and a golden star, so a child can
    always see which one is chosen, whatever the colour."""
    w, h = backdrop.size
    s, cr = surface(w, h)
    paint_image(cr, backdrop)
    if selected:
        g = cairo.RadialGradient(22.5, 22.5, 12, 22.5, 22.5, 32)
        g.add_color_stop_rgba(0, 1, 1, 0.8, 1)
        g.add_color_stop_rgba(1, 1, 0.95, 0.5, 0.0)
        cr.rectangle(0, 0, 45, 45)
        cr.set_source(g)
        cr.fill()
        round_rect(cr, 0.5, 0.5, 44, 44, 12)
        cr.set_source_rgb(*INK)
        cr.fill()
        round_rect(cr, 2.5, 2.5, 40, 40, 10)
        cr.set_source_rgb(*SELECT)
        cr.fill()
        round_rect(cr, 6, 6, 33, 33, 7)
        cr.set_source_rgb(*WHITE)
        cr.fill()
        inner = (8, 8, 29, 29, 6)
    else:
        inner = (5, 5, 35, 35, 8)
    x, y, iw, ih, r = inner
    draw_inside(cr, x, y, iw, ih, r)
    if selected:
        star_path(cr, 37, 8, 8, 3.6)
        cr.set_source_rgb(1, 0.84, 0.1)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(1.4)
        cr.stroke()
    return to_rgb(s)


def _swatch_inside(colour):
    def draw(cr, x, y, w, h, r):
        round_rect(cr, x, y, w, h, r)
        cr.set_source_rgb(*rgb255(colour))
        cr.fill()
        round_rect(cr, x, y, w, h, r)
        cr.set_source_rgb(*INK)
        cr.set_line_width(2)
        cr.stroke()
        # a small shine in one corner; the rest stays the exact colour
        cr.arc(x + 7, y + 7, 2.2, 0, 2 * math.pi)
        cr.set_source_rgba(1, 1, 1, 0.75)
        cr.fill()
    return draw


def _group_inside(colours):
    """A little fan of colour cards showing what the group's colours have in
    common (dark, bright, pastel, earthy, reds, blues, greens, sunny)."""
    picks = [colours[i] for i in (0, 4, 8, 12, 16, 20, 24)]
    picks.sort(key=_hue)

    def draw(cr, x, y, w, h, r):
        round_rect(cr, x, y, w, h, r)
        cr.set_source_rgb(1, 0.98, 0.92)
        cr.fill()
        cx, cy = x + w / 2, y + h - 6
        cr.save()
        round_rect(cr, x + 1, y + 1, w - 2, h - 2, r)
        cr.clip()
        n = len(picks)
        for i, c in enumerate(picks):
            a = -math.pi * 0.80 + math.pi * 0.60 * i / (n - 1)
            cr.save()
            cr.translate(cx, cy)
            cr.rotate(a + math.pi / 2)
            round_rect(cr, -4.4, -23, 8.8, 24, 3.5)
            cr.set_source_rgb(*rgb255(c))
            cr.fill_preserve()
            cr.set_source_rgb(*INK)
            cr.set_line_width(1.1)
            cr.stroke()
            cr.restore()
        cr.restore()
        cr.arc(cx, cy, 2.6, 0, 2 * math.pi)
        cr.set_source_rgb(1, 0.85, 0.2)
        cr.fill_preserve()
        cr.set_source_rgb(*INK)
        cr.set_line_width(1)
        cr.stroke()
        round_rect(cr, x, y, w, h, r)
        cr.set_source_rgb(*INK)
        cr.set_line_width(2)
        cr.stroke()
    return draw


def _hue(c):
    h, l, s = colorsys.rgb_to_hls(*rgb255(c))
    return (h + 0.05) % 1.0 if s > 0.12 else -1 + l


def _two_halves(frame, rect, draw_inside):
    x, y, _, _ = rect
    back = frame.crop((x, y, x + 46, y + 45))
    img = Image.new("RGB", (46, 90))
    img.paste(_tile_half(back, False, draw_inside), (0, 0))
    img.paste(_tile_half(back, True, draw_inside), (0, 45))
    return img


def group_buttons(frame):
    """[picture] for groups 0..7 (bitmaps 91..98)."""
    return [_two_halves(frame, GROUP_RECTS[g], _group_inside(group_colours(g)))
            for g in range(8)]


def swatch_buttons(frame):
    """{colour c: picture} for bitmaps 100 + c, c = 1..224. Each is drawn on
    the frame behind the swatch position where colour c appears."""
    out = {}
    for c in range(1, 225):
        s = (c - 1) % 28
        out[c] = _two_halves(frame, SWATCH_RECTS[s],
                             _swatch_inside(COLOR_TABLE[c]))
    return out
