"""The title list: 51 strips of 140 x 10, one title each. The program shows
the strip of the current page on the cream plate of the bottom frame."""

import cairo

from .common import CREAM, INK, SANS, surface, to_rgb
from .pages import PAGES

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


def titles_bitmap():
    """RGB picture, 140 x 510."""
    rows = {}
    for _, row, title, _ in PAGES:
        rows[row] = title
    others = iter(OTHER_TITLES)
    for n in range(51):
        if n not in rows:
            rows[n] = next(others)
    s, cr = surface(140, 510)
    cr.set_source_rgb(*CREAM)
    cr.paint()
    opts = cairo.FontOptions()
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    opts.set_hint_style(cairo.HINT_STYLE_FULL)
    opts.set_hint_metrics(cairo.HINT_METRICS_ON)
    cr.set_font_options(opts)
    cr.select_font_face(SANS, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_source_rgb(*INK)
    for n in range(51):
        text = rows[n]
        size = 10.0
        cr.set_font_size(size)
        while cr.text_extents(text).x_advance > 136:
            size -= 0.5
            cr.set_font_size(size)
        x = round((140 - cr.text_extents(text).x_advance) / 2)
        cr.move_to(x, 10 * n + 8)
        cr.show_text(text)
    return to_rgb(s), rows
