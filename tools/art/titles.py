"""The title list: 51 strips of 140 x 10, one title each. The program shows
the strip of the current page on the cream plate of the bottom frame.

The ink of each title, descenders included, stays inside its strip's 10 rows
and 136 columns, so no stroke spills into the strip above or below. The six
page titles are drawn at one size, the largest at which all of them fit."""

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


def _fits(box):
    left, top, right, bottom = box
    return bottom - top <= STRIP_H and right - left <= MAX_INK_W


def _largest_size(texts, start=16.0):
    """The largest size, in quarter pixels from `start` down, at which the
    ink of every one of the texts fits a strip."""
    size = start
    while not all(_fits(_render(t, size)[1]) for t in texts):
        size -= 0.25
    return size


def _strip(text, size, rows=None):
    """The strip of one title at `size`, its ink centred across the strip
    and, down it, the band `rows` (top, bottom) of the surface centred (the
    title's own ink when no band is given)."""
    img, (left, top, right, bottom) = _render(text, size)
    if rows:
        top, bottom = rows
    x0 = left - (STRIP_W - (right - left)) // 2
    y0 = top - (STRIP_H - (bottom - top)) // 2
    return img.crop((x0, y0, x0 + STRIP_W, y0 + STRIP_H))


def page_title_size():
    """The one size of the six page titles: the largest at which the
    hardest of them to fit still fits."""
    return _largest_size([title for _, _, title, _ in PAGES])


def titles_bitmap():
    """RGB picture, 140 x 510, and the title of every strip. The page
    titles share one size and one baseline, so turning the page changes
    only the words; the other strips take that size too where they fit it,
    and the largest that fits where they do not."""
    rows = {}
    for _, row, title, _ in PAGES:
        rows[row] = title
    others = iter(OTHER_TITLES)
    for n in range(51):
        if n not in rows:
            rows[n] = next(others)
    size = page_title_size()
    boxes = [_render(title, size)[1] for _, _, title, _ in PAGES]
    band = (min(b[1] for b in boxes), max(b[3] for b in boxes))
    page_rows = {row for _, row, _, _ in PAGES}
    img = Image.new("RGB", (STRIP_W, STRIP_H * 51))
    for n in range(51):
        if n in page_rows:
            strip = _strip(rows[n], size, band)
        else:
            strip = _strip(rows[n], _largest_size([rows[n]], size))
        img.paste(strip, (0, STRIP_H * n))
    return img, rows
