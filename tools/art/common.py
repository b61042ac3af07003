"""Drawing helpers shared by every picture: cairo surfaces, shapes, text,
the house colours and where things stand on the screen."""

import math

import cairo
from PIL import Image

SANS = "Liberation Sans"

# House colours: warm, sunny, friendly.
SUN = (1.00, 0.80, 0.16)
SUN_DEEP = (0.98, 0.62, 0.10)
ORANGE = (0.96, 0.46, 0.12)
TOMATO = (0.90, 0.26, 0.20)
SKY = (0.40, 0.74, 0.96)
SKY_DEEP = (0.16, 0.50, 0.86)
GRASS = (0.36, 0.74, 0.26)
GRASS_DEEP = (0.18, 0.52, 0.16)
BERRY = (0.72, 0.28, 0.70)
CREAM = (1.00, 0.97, 0.86)
INK = (0.22, 0.13, 0.08)       # warm dark brown for outlines
WHITE = (1.0, 1.0, 1.0)

# Where the buttons sit on the colouring screen (x, y, w, h).
CMD_BUTTONS = {
    "Quit": (12, 12, 96, 45),
    "Print": (318, 12, 79, 45),
    "Clear": (403, 12, 79, 45),
    "Info": (692, 12, 96, 45),
    "Up": (267, 543, 53, 45),
    "Down": (480, 543, 53, 45),
}
GROUP_X = [114, 165, 216, 267, 488, 539, 590, 641]
GROUP_RECTS = [(x, 12, 45, 45) for x in GROUP_X]
SWATCH_POS = ([(12, 84 + 51 * i) for i in range(10)]
              + [(62, 543), (114, 543), (165, 543), (216, 543)]
              + [(539, 543), (590, 543), (641, 543), (692, 543), (743, 543)]
              + [(743, 492 - 51 * i) for i in range(9)])
SWATCH_RECTS = [(x, y, 45, 45) for x, y in SWATCH_POS]
TITLE_POS = (330, 561)

# The intro panel, and where the pictures on it land (panel coordinates).
PANEL_SIZE = 360
PANEL_AT = (216, 120)
INTRO_SCR_AT = (14, 14)
COPYRIGHT_AT = (19, 234)
OK_AT = (128, 300)
INFO_BUTTONS_AT = {"About": (78, 70), "PrintOpt": (78, 136), "Done": (78, 248)}
TEXT_FRAME_AT = (18, 20)
PRINT_OPTIONS_AT = (54, 82)
END_QUIT_AT = (354, 544)

RIGHTS = "\u00a9 2019-2026 Brightleaf Toy Studio"
WEB = "www.quillon.example"


def surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    return s, cairo.Context(s)


def to_image(s):
    """Cairo surface to a PIL RGBA image (un-premultiplied)."""
    s.flush()
    w, h = s.get_width(), s.get_height()
    return Image.frombuffer("RGBA", (w, h), bytes(s.get_data()), "raw",
                            "BGRa", s.get_stride(), 1).copy()


def to_rgb(s):
    return to_image(s).convert("RGB")


def paint_image(cr, img, x=0, y=0):
    """Draw a PIL image onto a cairo context at (x, y)."""
    img = img.convert("RGBA")
    w, h = img.size
    data = bytearray(img.tobytes("raw", "BGRa"))
    src = cairo.ImageSurface.create_for_data(data, cairo.FORMAT_ARGB32, w, h,
                                             4 * w)
    cr.save()
    cr.set_source_surface(src, x, y)
    cr.paint()
    cr.restore()


def rgb255(c):
    return tuple(v / 255.0 for v in c)


def shade(c, f):
    """Darken (f < 1) or lighten towards white (f > 1) a colour."""
    if f <= 1:
        return tuple(v * f for v in c)
    t = f - 1
    return tuple(v + (1 - v) * t for v in c)


def round_rect(cr, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def star_path(cr, cx, cy, r_out, r_in, points=5, rot=-math.pi / 2):
    cr.new_sub_path()
    for i in range(2 * points):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / points
        if i == 0:
            cr.move_to(cx + r * math.cos(a), cy + r * math.sin(a))
        else:
            cr.line_to(cx + r * math.cos(a), cy + r * math.sin(a))
    cr.close_path()


def heart_path(cr, cx, cy, s):
    cr.new_sub_path()
    cr.move_to(cx, cy + s * 0.9)
    cr.curve_to(cx - s * 1.4, cy - s * 0.1, cx - s * 0.7, cy - s * 1.1,
                cx, cy - s * 0.35)
    cr.curve_to(cx + s * 0.7, cy - s * 1.1, cx + s * 1.4, cy - s * 0.1,
                cx, cy + s * 0.9)
    cr.close_path()


def vgradient(y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for off, c in stops:
        g.add_color_stop_rgb(off, *c)
    return g


def font(cr, size, bold=True):
    cr.select_font_face(SANS, cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else
                        cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)


def text_width(cr, text):
    return cr.text_extents(text).x_advance


def centred_text(cr, text, cx, baseline, size, fill, outline=None,
                 outline_w=0.0, bold=True, shadow=None):
    """Text centred on cx; optional outline (drawn under the fill) and a
    soft drop shadow, which is what keeps white words readable on bright
    buttons."""
    font(cr, size, bold)
    ext = cr.text_extents(text)
    x = cx - ext.x_advance / 2
    if shadow:
        cr.move_to(x + 1, baseline + 1.5)
        cr.text_path(text)
        cr.set_source_rgba(*shadow)
        cr.set_line_width(outline_w)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.stroke_preserve()
        cr.fill()
    if outline:
        cr.move_to(x, baseline)
        cr.text_path(text)
        cr.set_source_rgb(*outline)
        cr.set_line_width(outline_w)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.stroke()
    cr.move_to(x, baseline)
    cr.text_path(text)
    cr.set_source_rgb(*fill)
    cr.fill()
    return ext


def crop(img, x, y, w, h):
    return img.crop((x, y, x + w, y + h))
