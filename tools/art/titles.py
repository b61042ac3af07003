"""The title list: 51 strips of 140 x 10, one title each. The program shows
the strip of the current page on the cream plate of the bottom frame.

Each title is drawn on its own strip, as large as its letters fit: the ink,
descenders included, stays inside the strip's 10 rows and 136 columns, so no
stroke spills into the strip above or below."""

import cairo
from PIL import Image, ImageChops

from .common import CREAM, INK, SANS, surface, to_rgb
from .pages import PAGES

STRIP_W, STRIP_H = 140, 10
MAX_INK_W = 136

OTHER_TITLES = [
    "Teddy's Picnic", "Rainbow Day", "The Big Circus", "Rocket to the Stars",
    "Happy Birthday!", "Pirate Island", "At the Zoo", "Snowman Fun",
    "The Castle", "Busy Builders", "Fire Engine", "Jungle Friends",
    "The Seaside", "Bath Time", "Farmyard Band", "Owl in the Night",
    "Fairy Garden", "Race Cars", "Penguin Parade", "Bugs and Beetles",
    "Kite Flying", "Little Lighthouse", "Ice Cream Treat", "The Tractor",
    "Busy Bees", "Tea Party", "Sleepy Kittens", "Puppy Play",
    "Hot Air Balloon", "Monkey Business", "Autumn Leaves", "Spring Flowers",
    "Treehouse", "Magic Dragon", "Robot Friends", "Baby Animals",
    "The Big Parade", "Camping Out", "Playground", "Duck Pond",
    "Aeroplane", "Music Time", "Dress Up", "Goodnight Moon and Stars",
    "Bakery",
]


def _render(text, size):
    """The text on cream at `size`, on a surface roomy enough for any ink;
    returns the picture and the box its ink covers."""
    s, cr = surface(3 * STRIP_W, 4 * STRIP_H)
    cr.set_source_rgb(*CREAM)
    cr.paint()
    opts = cairo.FontOptions()
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    opts.set_hint_style(cairo.HINT_STYLE_FULL)
    opts.set_hint_metrics(cairo.HINT_METRICS_ON)
    cr.set_font_options(opts)
    cr.select_font_face(SANS, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(size)
    cr.set_source_rgb(*INK)
    cr.move_to(STRIP_W, 2 * STRIP_H)
    cr.show_text(text)
    img = to_rgb(s)
    paper = Image.new("RGB", img.size, tuple(round(255 * c) for c in CREAM))
    ink = ImageChops.difference(img, paper).convert("L").point(lambda v: 255 if v > 6 else 0)
    return img, ink.getbbox()


def _strip(text):
    """The strip of one title at the largest size whose ink fits."""
    size = 16.0
    while True:
        img, (left, top, right, bottom) = _render(text, size)
        if bottom - top <= STRIP_H and right - left <= MAX_INK_W:
            break
        size -= 0.25
    x0 = left - (STRIP_W - (right - left)) // 2
    y0 = top - (STRIP_H - (bottom - top)) // 2
    return img.crop((x0, y0, x0 + STRIP_W, y0 + STRIP_H)), size


def titles_bitmap():
    """RGB picture, 140 x 510, and the title of every strip."""
    rows = {}
    for _, row, title, _ in PAGES:
        rows[row] = title
    others = iter(OTHER_TITLES)
    for n in range(51):
        if n not in rows:
            rows[n] = next(others)
    img = None
    for n in range(51):
        strip, _ = _strip(rows[n])
        if img is None:
            img = strip.resize((STRIP_W, STRIP_H * 51))
        img.paste(strip, (0, STRIP_H * n))
    return img, rows
