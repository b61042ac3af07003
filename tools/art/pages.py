"""The six colouring pages: bold line art, drawn back to front (each shape
is filled with paper before its outline is drawn, so nearer things hide
farther ones), thresholded to two colours and thickened so that every line
is at least three pixels wide and no region leaks into its neighbour."""

import math
import random

import cairo
from PIL import Image, ImageChops, ImageFilter

from .common import SANS, round_rect

W, H = 660, 460
STROKE = 3.6          # before thickening; the final lines are about 6 px
SMALLEST_REGION = 100  # paper pockets smaller than this become line art
MIN_REGION = 400      # every region left to colour has at least this many px
MIN_ACROSS = 12       # and somewhere a square this wide fits inside it


class Art:
    """A canvas with the few drawing moves the pages need."""

    def __init__(self):
        self.s = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
        self.cr = cairo.Context(self.s)
        self.cr.set_source_rgb(1, 1, 1)
        self.cr.paint()
        self.cr.set_line_join(cairo.LINE_JOIN_ROUND)
        self.cr.set_line_cap(cairo.LINE_CAP_ROUND)

    def done(self, w=STROKE):
        """Fill the current path with paper, then outline it."""
        cr = self.cr
        cr.set_source_rgb(1, 1, 1)
        cr.fill_preserve()
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(w)
        cr.stroke()

    def line(self, pts, w=STROKE, close=False):
        cr = self.cr
        cr.move_to(*pts[0])
        for p in pts[1:]:
            cr.line_to(*p)
        if close:
            cr.close_path()
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(w)
        cr.stroke()

    def curve(self, p0, c1, c2, p1, w=STROKE):
        cr = self.cr
        cr.move_to(*p0)
        cr.curve_to(*c1, *c2, *p1)
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(w)
        cr.stroke()

    def ellipse(self, cx, cy, rx, ry, rot=0.0, w=STROKE):
        cr = self.cr
        cr.save()
        cr.translate(cx, cy)
        cr.rotate(rot)
        cr.scale(rx, ry)
        cr.new_sub_path()
        cr.arc(0, 0, 1, 0, 2 * math.pi)
        cr.restore()
        self.done(w)

    def circle(self, cx, cy, r, w=STROKE):
        self.cr.new_sub_path()
        self.cr.arc(cx, cy, r, 0, 2 * math.pi)
        self.done(w)

    def dot(self, cx, cy, r):
        self.cr.new_sub_path()
        self.cr.arc(cx, cy, r, 0, 2 * math.pi)
        self.cr.set_source_rgb(0, 0, 0)
        self.cr.fill()

    def poly(self, pts, w=STROKE):
        cr = self.cr
        cr.move_to(*pts[0])
        for p in pts[1:]:
            cr.line_to(*p)
        cr.close_path()
        self.done(w)

    def rect(self, x, y, w, h, r=0.0, lw=STROKE):
        cr = self.cr
        if r:
            round_rect(cr, x, y, w, h, r)
        else:
            cr.rectangle(x, y, w, h)
        self.done(lw)

    def blob(self, pts, w=STROKE):
        """A smooth closed shape through the points (Catmull-Rom)."""
        cr = self.cr
        n = len(pts)
        cr.move_to(*pts[0])
        for i in range(n):
            p0, p1, p2, p3 = (pts[(i - 1) % n], pts[i], pts[(i + 1) % n],
                              pts[(i + 2) % n])
            c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
            c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
            cr.curve_to(*c1, *c2, *p2)
        cr.close_path()
        self.done(w)

    def text(self, txt, cx, baseline, size, grow=0.0, w=STROKE):
        """Outlined letters; `grow` moves the outline that far out from the
        letter shapes, so that thin strokes become wide enough to colour."""
        cr = self.cr
        cr.select_font_face(SANS, cairo.FONT_SLANT_NORMAL,
                            cairo.FONT_WEIGHT_BOLD)
        cr.set_font_size(size)
        ext = cr.text_extents(txt)
        cr.move_to(cx - ext.x_advance / 2, baseline)
        cr.text_path(txt)
        if not grow:
            self.done(w)
            return
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(2 * grow + w)
        cr.stroke_preserve()
        cr.set_source_rgb(1, 1, 1)
        cr.fill_preserve()
        cr.set_line_width(2 * grow - w)
        cr.stroke()

    # --- things that appear on several pages -----------------------------

    # --- things that appear on several pages -----------------------------
    # Every closed shape is big enough to hit: about 16 px across inside its
    # lines at the least. Small details (eyes, hubs, beaks) are solid ink.

    def sun(self, cx, cy, r, rays=9, face=True):
        """A disc in a crown of rays; the rays are one region around it."""
        pts = []
        for i in range(2 * rays):
            rr = r + 34 if i % 2 == 0 else r + 10
            an = math.pi * i / rays - math.pi / 2
            pts.append((cx + rr * math.cos(an), cy + rr * math.sin(an)))
        self.poly(pts)
        self.circle(cx, cy, r)
        if face:
            self.dot(cx - r * 0.33, cy - r * 0.18, r * 0.1)
            self.dot(cx + r * 0.33, cy - r * 0.18, r * 0.1)
            self.cr.new_sub_path()
            self.cr.arc(cx, cy + r * 0.02, r * 0.45, 0.45, math.pi - 0.45)
            self.cr.set_line_width(STROKE)
            self.cr.stroke()

    def cloud(self, cx, cy, s):
        cr = self.cr
        # outline made of arcs
        cr.new_path()
        cr.arc(cx - 0.95 * s, cy + 0.1 * s, 0.38 * s, math.pi * 0.5, math.pi * 1.55)
        cr.arc(cx - 0.45 * s, cy - 0.25 * s, 0.45 * s, math.pi * 1.05, math.pi * 1.8)
        cr.arc(cx + 0.15 * s, cy - 0.35 * s, 0.5 * s, math.pi * 1.15, math.pi * 1.95)
        cr.arc(cx + 0.85 * s, cy + 0.05 * s, 0.42 * s, math.pi * 1.3, math.pi * 0.5)
        cr.close_path()
        self.done()

    def flower(self, cx, cy, r=40, petals=5, stem=0, leaf_side=1):
        """A scalloped ring of petals round a round middle, on a stem with
        one leaf. The petals are one region, the middle another."""
        if stem:
            self.line([(cx, cy + r - 4), (cx, cy + r + stem)], 6)
            self.ellipse(cx + leaf_side * 25, cy + r + stem * 0.72, 26, 14,
                         leaf_side * -0.4)
        pts = []
        n = 12 * petals
        for i in range(n):
            an = 2 * math.pi * i / n - math.pi / 2
            rr = r * (0.74 + 0.26 * abs(math.cos(petals * an / 2)))
            pts.append((cx + rr * math.cos(an), cy + rr * math.sin(an)))
        self.poly(pts)
        self.circle(cx, cy, 16)

    def tuft(self, x, y, s=1.6):
        self.line([(x - 8 * s, y), (x - 4 * s, y - 12 * s), (x, y),
                   (x + 4 * s, y - 14 * s), (x + 8 * s, y)])

    def bird(self, x, y, s=1.0):
        self.curve((x - 12 * s, y), (x - 8 * s, y - 8 * s), (x - 3 * s, y - 7 * s),
                   (x, y))
        self.curve((x, y), (x + 3 * s, y - 7 * s), (x + 8 * s, y - 8 * s),
                   (x + 12 * s, y))

    def star(self, cx, cy, r, rot=-math.pi / 2, points=5):
        """A plump star: its points are short, so its middle stays wide."""
        pts = []
        for i in range(2 * points):
            rr = r if i % 2 == 0 else r * 0.58
            an = rot + i * math.pi / points
            pts.append((cx + rr * math.cos(an), cy + rr * math.sin(an)))
        self.poly(pts)

    def heart(self, cx, cy, s):
        cr = self.cr
        cr.move_to(cx, cy + s * 0.9)
        cr.curve_to(cx - s * 1.4, cy - s * 0.1, cx - s * 0.7, cy - s * 1.1,
                    cx, cy - s * 0.35)
        cr.curve_to(cx + s * 0.7, cy - s * 1.1, cx + s * 1.4, cy - s * 0.1,
                    cx, cy + s * 0.9)
        cr.close_path()
        self.done()

    def fish(self, cx, cy, s, flip=False, stripe=True):
        """A round fish: tail, a fin on its back (big fish only), a body with
        one broad stripe, a solid eye and a smile."""
        d = -1 if flip else 1
        self.poly([(cx - d * 0.7 * s, cy), (cx - d * 1.45 * s, cy - 0.62 * s),
                   (cx - d * 1.45 * s, cy + 0.62 * s)])
        if s >= 54:
            self.ellipse(cx - d * 0.1 * s, cy - 0.72 * s, 0.42 * s, 0.3 * s, d * 0.3)
        self.ellipse(cx, cy, 0.95 * s, 0.6 * s)
        if stripe:
            for x in (cx - d * 0.05 * s, cx - d * 0.45 * s):
                h = 0.6 * s * math.sqrt(max(0.0, 1 - ((x - cx) / (0.95 * s)) ** 2))
                self.curve((x, cy - h), (x + d * 0.12 * s, cy - h * 0.3),
                           (x + d * 0.12 * s, cy + h * 0.3), (x, cy + h))
        self.dot(cx + d * 0.52 * s, cy - 0.14 * s, 0.1 * s)
        self.cr.new_sub_path()
        self.cr.arc(cx + d * 0.58 * s, cy + 0.1 * s, 0.16 * s,
                    0.3 if not flip else math.pi - 1.3,
                    1.3 if not flip else math.pi - 0.3)
        self.cr.set_line_width(STROKE)
        self.cr.stroke()

    def leaf(self, x, y, tx, ty):
        """A palm leaf that arches from (x, y) up and over to its tip."""
        mx = (x + tx) / 2
        my = (y + ty) / 2 - 0.35 * abs(tx - x) - 10
        nx, ny = -(ty - y), tx - x
        norm = math.hypot(nx, ny) or 1
        nx, ny = nx / norm, ny / norm
        self.blob([(x, y), (mx + nx * 17, my + ny * 17), (tx, ty),
                   (mx - nx * 17, my - ny * 17)])

    def tentacle(self, x0, y0, spread, length):
        """A fat, wavy arm that curls outwards at its end."""
        centre = []
        for k in range(7):
            u = k / 6
            centre.append((x0 + spread * u * u + 6 * math.sin(u * 5),
                           y0 + length * u))
        left, right = [], []
        for k, (x, y) in enumerate(centre):
            half = 13 - 3 * k / 6
            left.append((x - half, y))
            right.append((x + half, y))
        tip = centre[-1]
        self.blob(left + [(tip[0], tip[1] + 10)] + right[::-1])

    def balloon(self, cx, cy, r, string_to):
        self.curve((cx, cy + r * 1.25), (cx - 15, cy + r * 1.25 + 40),
                   (string_to[0] + 15, string_to[1] - 50), string_to)
        self.poly([(cx, cy + r * 1.1), (cx - 9, cy + r * 1.32),
                   (cx + 9, cy + r * 1.32)])
        self.ellipse(cx, cy, r, r * 1.15)

    def picket_fence(self, x0, x1, top, bottom, gap=34):
        """A rail with pickets in front: the sky and the grass show through
        the gaps, so the only small parts are the pickets themselves."""
        xs = list(range(x0, x1 - 25, 26 + gap))
        self.rect(xs[0] + 4, top + 20, xs[-1] - xs[0] + 18, 24)
        for x in xs:
            self.poly([(x, bottom), (x, top + 12), (x + 13, top), (x + 26, top + 12),
                       (x + 26, bottom)])

    def image(self):
        self.s.flush()
        img = Image.frombuffer("RGBA", (W, H), bytes(self.s.get_data()), "raw",
                               "BGRA", self.s.get_stride(), 1)
        return img.convert("L")


# --- the pages -----------------------------------------------------------

def farm():
    a = Art()
    a.sun(580, 78, 34)
    a.cloud(330, 70, 46)
    a.cloud(150, 60, 36)
    a.bird(430, 110)
    a.bird(468, 92, 0.8)
    # hills and field
    a.blob([(-40, 250), (120, 195), (300, 228), (470, 188), (700, 232),
            (700, 480), (-40, 480)])
    # barn: walls, roof, hay door, big door
    a.poly([(40, 330), (40, 205), (115, 150), (190, 205), (190, 330)])
    a.poly([(24, 212), (115, 126), (206, 212), (186, 224), (115, 160), (44, 224)])
    a.rect(90, 200, 50, 40, 4)
    a.line([(115, 200), (115, 240)])
    a.rect(68, 248, 94, 82)
    a.line([(68, 248), (162, 330)])
    a.line([(162, 248), (68, 330)])
    # silo, standing clear of the barn
    a.rect(214, 180, 54, 150)
    a.cr.new_sub_path()
    a.cr.arc(241, 180, 27, math.pi, 2 * math.pi)
    a.cr.close_path()
    a.done()
    a.line([(214, 232), (268, 232)])
    a.line([(214, 282), (268, 282)])
    # fence behind the cow
    a.picket_fence(290, 500, 246, 318)
    # cow: tail, legs and udder behind the body, spots inside it, and the
    # head over the front of the body so that it is one animal
    a.curve((352, 378), (330, 390), (326, 410), (332, 426), 5)
    a.dot(333, 430, 9)
    for x in (372, 414, 466, 508):
        a.rect(x - 15, 410, 30, 45, 6)
    a.ellipse(440, 384, 95, 46)
    a.blob([(380, 366), (402, 352), (428, 362), (420, 388), (392, 392)])
    a.blob([(455, 392), (480, 376), (502, 390), (490, 412), (462, 412)])
    a.ellipse(495, 354, 20, 14, 0.3)
    # head, overlapping the front of the body
    a.ellipse(510, 304, 30, 15, -0.25)   # ears
    a.ellipse(626, 304, 30, 15, 0.25)
    a.line([(550, 304), (538, 270)], 12)    # solid horns
    a.line([(586, 304), (598, 270)], 12)
    a.ellipse(568, 336, 44, 40)
    a.ellipse(568, 366, 36, 22)
    a.dot(556, 366, 5)
    a.dot(580, 366, 5)
    a.dot(553, 326, 6)
    a.dot(583, 326, 6)
    # chicken
    a.line([(145, 428), (142, 452)], 5)
    a.line([(162, 428), (165, 452)], 5)
    a.ellipse(152, 405, 38, 28)
    a.blob([(168, 364), (174, 348), (184, 358), (192, 346), (198, 364)])
    a.circle(184, 378, 20)
    a.poly([(200, 372), (218, 380), (200, 388)])
    a.dot(187, 373, 3.5)
    a.ellipse(140, 402, 22, 14, -0.3)
    # flowers in the grass
    a.flower(52, 366, 40, 5, 36)
    a.flower(266, 376, 38, 6, 34, -1)
    a.tuft(100, 452)
    a.tuft(222, 455)
    a.tuft(630, 450)
    return a


def house():
    a = Art()
    a.sun(78, 78, 34)
    a.cloud(235, 52, 34)
    a.cloud(585, 58, 32)
    # hill
    a.blob([(-40, 300), (200, 272), (450, 286), (700, 266), (700, 480), (-40, 480)])
    # tree: trunk, crown and apples
    a.rect(520, 250, 40, 140, 6)
    a.blob([(470, 200), (490, 140), (545, 110), (605, 135), (625, 195),
            (600, 250), (540, 262), (482, 248)])
    for x, y in ((515, 168), (568, 150), (592, 208), (532, 222)):
        a.circle(x, y, 16)
    # chimney with smoke, roof, round window
    a.rect(340, 86, 36, 80)
    a.rect(332, 72, 52, 20, 4)
    a.circle(394, 50, 16)
    a.circle(426, 30, 20)
    a.rect(150, 200, 280, 180)
    a.poly([(128, 205), (290, 100), (452, 205)])
    a.circle(290, 160, 30)
    # door
    a.cr.move_to(255, 380)
    a.cr.line_to(255, 290)
    a.cr.arc(290, 290, 35, math.pi, 2 * math.pi)
    a.cr.line_to(325, 380)
    a.cr.close_path()
    a.done()
    a.dot(312, 338, 5)
    # windows with a sill
    for x in (166, 344):
        a.rect(x, 224, 70, 64, 4)
        a.line([(x + 35, 224), (x + 35, 288)])
        a.line([(x, 256), (x + 70, 256)])
        a.rect(x - 8, 288, 86, 22, 4)
    # path
    a.poly([(255, 380), (325, 380), (352, 460), (228, 460)])
    # fences left and right of the path
    a.picket_fence(14, 226, 386, 470, 30)
    a.picket_fence(366, 470, 386, 470, 30)
    # flowers and a butterfly
    a.flower(530, 380, 38, 6, 34, 1)
    a.flower(616, 364, 36, 5, 50, -1)
    bx, by = 64, 226  # a butterfly over the grass
    a.ellipse(bx - 26, by - 12, 28, 20, -0.5)
    a.ellipse(bx + 26, by - 12, 28, 20, 0.5)
    a.ellipse(bx - 20, by + 18, 20, 15, 0.4)
    a.ellipse(bx + 20, by + 18, 20, 15, -0.4)
    a.ellipse(bx, by, 9, 26)
    a.curve((bx - 2, by - 22), (bx - 5, by - 32), (bx - 9, by - 35), (bx - 13, by - 35), 3.0)
    a.curve((bx + 2, by - 22), (bx + 5, by - 32), (bx + 9, by - 35), (bx + 13, by - 35), 3.0)
    a.tuft(490, 452)
    return a


def train():
    a = Art()
    a.sun(590, 72, 32)
    a.cloud(300, 56, 38)
    a.bird(410, 84)
    a.bird(445, 104, 0.8)
    a.blob([(-40, 262), (140, 182), (320, 242), (520, 172), (700, 232),
            (700, 480), (-40, 480)])
    # a snowy mountain
    a.poly([(410, 255), (500, 140), (590, 255)])
    a.line([(455, 198), (472, 216), (490, 196), (508, 216), (526, 194), (545, 198)])
    # smoke puffs
    a.circle(118, 152, 18)
    a.circle(150, 120, 24)
    a.circle(194, 92, 30)
    # sleepers under the rail, which runs on past both edges
    for x in range(8, 640, 44):
        a.rect(x, 410, 30, 34, 3)
    a.rect(-10, 396, 680, 22)
    # engine: chimney, boiler, cab, dome, lamp, buffer and cow catcher
    a.rect(90, 186, 48, 66)
    a.rect(78, 176, 72, 18, 4)
    a.rect(60, 250, 176, 102, 14)
    a.rect(228, 188, 118, 164, 8)
    a.rect(216, 172, 142, 24, 6)
    a.rect(252, 214, 72, 60, 6)
    a.line([(288, 214), (288, 274)])
    a.rect(150, 222, 40, 30, 10)
    a.circle(86, 296, 18)
    a.rect(28, 318, 36, 32, 4)
    # wheels with solid hubs, the big one with spokes
    for x in (122, 200):
        a.circle(x, 366, 30)
        a.dot(x, 366, 8)
    a.circle(296, 356, 40)
    for i in range(4):
        an = i * math.pi / 2 + math.pi / 4
        a.line([(296, 356), (296 + 40 * math.cos(an), 356 + 40 * math.sin(an))])
    a.dot(296, 356, 10)
    a.poly([(14, 396), (54, 352), (98, 352), (124, 396)])
    # two wagons, the last ending well inside the page
    a.line([(340, 318), (372, 318)], 10)
    a.rect(366, 250, 140, 110, 8)
    a.circle(400, 288, 22)
    a.star(456, 290, 30)
    a.line([(500, 318), (530, 318)], 10)
    for bx in (552, 604):  # beach balls as cargo
        a.circle(bx, 250, 26)
        a.curve((bx - 26, 240), (bx - 10, 254), (bx + 10, 254), (bx + 26, 240))
    a.rect(522, 270, 124, 90, 8)
    for x in (398, 474, 550, 618):
        a.circle(x, 370, 26)
        a.dot(x, 370, 7)
    return a


def sea():
    a = Art()
    # water surface waves
    a.cr.move_to(-10, 32)
    for i in range(12):
        x = -10 + i * 60
        a.cr.curve_to(x + 15, 16, x + 45, 16, x + 60, 32)
    a.cr.set_source_rgb(0, 0, 0)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    # sand
    a.blob([(-40, 400), (120, 380), (300, 395), (480, 372), (700, 390),
            (700, 480), (-40, 480)])
    # seaweed
    for bx, hgt in ((40, 230), (100, 170), (628, 210)):
        pts = []
        for i in range(7):
            y = 404 - hgt * i / 6
            pts.append((bx + 14 * math.sin(i * 1.3) + 13, y))
        for i in range(6, -1, -1):
            y = 404 - hgt * i / 6
            pts.append((bx + 14 * math.sin(i * 1.3) - 13, y - 8))
        a.blob(pts)
    # rock, shell and starfish on the sand
    a.blob([(430, 404), (448, 358), (500, 340), (550, 362), (562, 404)])
    a.star(215, 422, 34, -math.pi / 2)
    a.cr.move_to(320, 446)
    a.cr.curve_to(284, 446, 286, 392, 336, 388)
    a.cr.curve_to(386, 392, 388, 446, 352, 446)
    a.cr.close_path()
    a.done()
    for dx in (-16, 16):
        a.line([(336, 442), (336 + dx * 1.4, 398)])
    # crab
    cx, cy = 590, 426
    for side in (-1, 1):
        a.line([(cx + side * 24, cy - 8), (cx + side * 38, cy - 22)], 5)
        a.circle(cx + side * 42, cy - 34, 17)
        for k in range(3):
            a.line([(cx + side * 26, cy + 2 + k * 7), (cx + side * 46, cy + 8 + k * 9)])
        a.line([(cx + side * 10, cy - 16), (cx + side * 12, cy - 30)])
        a.dot(cx + side * 12, cy - 32, 5)
    a.ellipse(cx, cy, 36, 22)
    a.cr.new_sub_path()
    a.cr.arc(cx, cy, 11, 0.4, math.pi - 0.4)
    a.cr.set_source_rgb(0, 0, 0)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    # octopus
    for i in range(5):
        a.tentacle(425 + i * 30, 232, (i - 2) * 22, 108)
    a.ellipse(485, 196, 82, 72)
    for x in (455, 515):
        a.dot(x, 192, 12)
    a.cr.new_sub_path()
    a.cr.arc(485, 220, 20, 0.3, math.pi - 0.3)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    for x, y in ((446, 150), (490, 140), (534, 152)):
        a.circle(x, y, 16)
    # fish
    a.fish(150, 122, 62)
    a.fish(262, 262, 54, flip=True)
    a.fish(590, 96, 44, flip=True, stripe=False)
    a.fish(196, 334, 42, stripe=False)
    # bubbles
    for x, y, r in ((240, 92, 17), (262, 52, 16), (378, 150, 18), (392, 106, 16),
                    (586, 300, 17), (606, 258, 17), (352, 330, 17)):
        a.circle(x, y, r)
    return a


def dinosaur():
    a = Art()
    a.sun(80, 70, 30)
    a.cloud(250, 58, 38)
    # volcano with smoke
    a.poly([(420, 272), (490, 122), (540, 122), (620, 272)])
    a.blob([(490, 124), (498, 150), (515, 134), (530, 154), (540, 124)])
    a.circle(515, 96, 20)
    a.circle(548, 66, 24)
    a.circle(594, 44, 28)
    # ground
    a.blob([(-40, 282), (160, 257), (380, 277), (700, 252), (700, 480), (-40, 480)])
    # palm tree
    a.poly([(556, 424), (568, 242), (588, 242), (586, 424)])
    for tip in ((490, 300), (512, 226), (578, 176), (644, 226), (654, 300)):
        a.leaf(578, 246, *tip)
    a.circle(562, 258, 17)
    a.circle(596, 258, 17)
    # dinosaur: back plates and tail behind, then body, legs, neck, head
    for x in (122, 166, 210, 254):
        edge = 320 - 70 * math.sqrt(1 - ((x - 210) / 105) ** 2)
        a.poly([(x - 27, edge + 12), (x, edge - 42), (x + 27, edge + 12)])
    a.blob([(130, 345), (70, 368), (12, 390), (18, 364), (70, 330), (120, 296)])
    for x in (170, 250):
        a.rect(x - 20, 360, 42, 84, 14)
    a.ellipse(210, 320, 105, 70)
    for x in (140, 282):
        a.rect(x - 22, 358, 46, 86, 14)
    a.blob([(262, 285), (282, 215), (310, 150), (340, 112), (372, 126),
            (350, 165), (328, 235), (314, 300)])
    a.ellipse(372, 112, 50, 32, 0.15)
    a.dot(378, 100, 6)
    a.cr.new_sub_path()
    a.cr.arc(388, 110, 18, 0.35, 1.45)
    a.cr.set_source_rgb(0, 0, 0)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    a.dot(412, 106, 3)
    # spots
    for x, y, r in ((175, 300, 19), (232, 330, 17), (145, 336, 15), (262, 298, 15)):
        a.circle(x, y, r)
    # egg and a flower
    a.ellipse(470, 402, 34, 44)
    a.line([(438, 398), (454, 386), (468, 400), (482, 386), (502, 400)])
    a.flower(380, 372, 40, 5, 34, -1)
    a.tuft(530, 452)
    a.tuft(80, 455)
    return a


def thank_you():
    a = Art()
    rnd = random.Random(7)
    # bunting along the top
    a.curve((-5, 8), (200, 44), (460, 44), (665, 8))
    for i in range(7):
        u = (i + 0.5) / 7
        x = -5 + 670 * u
        y = 8 + 36 * 4 * u * (1 - u) * 0.75
        a.poly([(x - 28, y - 3), (x + 28, y - 3), (x, y + 40)])
    a.text("Thank you", 330, 176, 116, 3)
    # balloons tied to a present
    knot = (330, 372)
    for cx, cy, r in ((120, 252, 44), (215, 228, 40), (445, 228, 40),
                      (540, 252, 44), (330, 244, 36)):
        a.balloon(cx, cy, r, knot)
    a.rect(272, 388, 116, 68, 4)
    a.rect(262, 366, 136, 28, 4)
    a.rect(316, 366, 28, 90)
    a.ellipse(306, 356, 24, 14, 0.5)
    a.ellipse(354, 356, 24, 14, -0.5)
    a.dot(330, 362, 9)
    for cx, cy, r in ((48, 416, 32), (612, 414, 32), (30, 214, 30), (632, 216, 30)):
        a.star(cx, cy, r, rnd.uniform(-0.4, 0.4) - math.pi / 2)
    a.heart(150, 424, 26)
    a.heart(500, 426, 26)
    return a


PAGES = [
    # (file, title row, title, drawing)
    ("page05.qpg", 5, "The Happy Farm", farm),
    ("page13.qpg", 13, "My House and Garden", house),
    ("page22.qpg", 22, "The Choo-Choo Train", train),
    ("page26.qpg", 26, "Under the Sea", sea),
    ("page44.qpg", 44, "Dinosaur Valley", dinosaur),
    ("buy_me.qpg", 0, "Thank You!", thank_you),
]


# --- from drawing to a page that fills safely ----------------------------

def _line_mask(gray):
    """255 where there is line art, after thresholding and thickening by a
    3 x 3 square (which makes every line at least three pixels wide and
    closes any diagonal pinhole that a 4-connected fill could slip through)."""
    line = gray.point(lambda v: 255 if v < 128 else 0)
    return line.filter(ImageFilter.MaxFilter(3))


def paper_regions(line):
    """Label the 4-connected paper regions. Returns (labels, sizes) with
    labels a list of region numbers per pixel (-1 on line art)."""
    data = line.tobytes()
    n = W * H
    labels = [-1] * n
    sizes = []
    for start in range(n):
        if data[start] or labels[start] != -1:
            continue
        rid = len(sizes)
        labels[start] = rid
        stack = [start]
        count = 0
        while stack:
            p = stack.pop()
            count += 1
            x = p % W
            for q in (p - 1 if x > 0 else -1, p + 1 if x < W - 1 else -1,
                      p - W, p + W):
                if 0 <= q < n and not data[q] and labels[q] == -1:
                    labels[q] = rid
                    stack.append(q)
        sizes.append(count)
    return labels, sizes


def _fill_crumbs(line):
    """Paper pockets too small to colour become line art."""
    labels, sizes = paper_regions(line)
    data = bytearray(line.tobytes())
    for p, rid in enumerate(labels):
        if rid >= 0 and sizes[rid] < SMALLEST_REGION:
            data[p] = 255
    return Image.frombytes("L", (W, H), bytes(data))


def thin_line_pixels(line):
    """Line pixels that no 3 x 3 square of line art covers (the page edge
    counts as line). Zero means every line is at least three pixels wide."""
    padded = Image.new("L", (W + 4, H + 4), 255)
    padded.paste(line, (2, 2))
    opened = padded.filter(ImageFilter.MinFilter(3)).filter(ImageFilter.MaxFilter(3))
    opened = opened.crop((2, 2, W + 2, H + 2))
    thin = ImageChops.subtract(line, opened)
    return sum(1 for v in thin.getdata() if v)


def widest_squares(labels, count):
    """For each region, the side of the largest square of its own pixels:
    how wide the region is where a small hand can best hit it."""
    best = [0] * count
    run = [0] * (W * H)
    for p, rid in enumerate(labels):
        if rid < 0:
            continue
        x = p % W
        side = 1
        if x > 0 and p >= W:
            side = 1 + min(run[p - 1] if labels[p - 1] == rid else 0,
                           run[p - W] if labels[p - W] == rid else 0,
                           run[p - W - 1] if labels[p - W - 1] == rid else 0)
        run[p] = side
        if side > best[rid]:
            best[rid] = side
    return best


def small_regions(line):
    """[(size, widest square, bounding box)] of the regions under the limits."""
    labels, sizes = paper_regions(line)
    across = widest_squares(labels, len(sizes))
    boxes = [[W, H, -1, -1] for _ in sizes]
    for p, rid in enumerate(labels):
        if rid >= 0:
            b = boxes[rid]
            x, y = p % W, p // W
            b[0], b[1], b[2], b[3] = min(b[0], x), min(b[1], y), max(b[2], x), max(b[3], y)
    return [(sizes[r], across[r], tuple(boxes[r])) for r in range(len(sizes))
            if sizes[r] < MIN_REGION or across[r] < MIN_ACROSS]


def check_page(name, line):
    """Refuse a page that a child could not colour well: lines thinner than
    3 px, a region too small or too narrow to hit. Returns (number of
    regions, smallest region in px, narrowest region across in px)."""
    thin = thin_line_pixels(line)
    if thin:
        raise SystemExit(f"{name}: {thin} line pixels are thinner than 3 px")
    labels, sizes = paper_regions(line)
    across = widest_squares(labels, len(sizes))
    big = sum(1 for s in sizes if s >= 20000)
    medium = sum(1 for s in sizes if MIN_REGION <= s < 20000)
    if len(sizes) < 15 or big < 1 or medium < 10:
        raise SystemExit(f"{name}: region structure looks wrong "
                         f"({len(sizes)} regions, {big} large, {medium} medium)")
    if min(sizes) < MIN_REGION or min(across) < MIN_ACROSS:
        raise SystemExit(f"{name}: regions too small or narrow to hit: "
                         f"{small_regions(line)}")
    return len(sizes), min(sizes), min(across)


def build_page(draw):
    """The page as an L image: 255 paper, 0 line art."""
    line = _fill_crumbs(_line_mask(draw().image()))
    return ImageChops.invert(line)
