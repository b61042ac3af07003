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
SMALLEST_REGION = 40  # paper pockets smaller than this become line art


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

    def text(self, txt, cx, baseline, size, w=STROKE):
        cr = self.cr
        cr.select_font_face(SANS, cairo.FONT_SLANT_NORMAL,
                            cairo.FONT_WEIGHT_BOLD)
        cr.set_font_size(size)
        ext = cr.text_extents(txt)
        cr.move_to(cx - ext.x_advance / 2, baseline)
        cr.text_path(txt)
        self.done(w)

    # --- things that appear on several pages -----------------------------

    def sun(self, cx, cy, r, rays=10, face=True):
        for i in range(rays):
            a = 2 * math.pi * i / rays + 0.2
            a0, a1 = a - 0.22, a + 0.22
            self.poly([(cx + (r + 4) * math.cos(a0), cy + (r + 4) * math.sin(a0)),
                       (cx + (r + 30) * math.cos(a), cy + (r + 30) * math.sin(a)),
                       (cx + (r + 4) * math.cos(a1), cy + (r + 4) * math.sin(a1))])
        self.circle(cx, cy, r)
        if face:
            self.dot(cx - r * 0.33, cy - r * 0.15, r * 0.09)
            self.dot(cx + r * 0.33, cy - r * 0.15, r * 0.09)
            self.cr.new_sub_path()
            self.cr.arc(cx, cy + r * 0.05, r * 0.42, 0.35, math.pi - 0.35)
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

    def flower(self, cx, cy, r, petals=6, stem=0):
        if stem:
            self.line([(cx, cy + r), (cx, cy + r + stem)], STROKE)
            self.ellipse(cx + r * 0.75, cy + r + stem * 0.6, r * 0.7, r * 0.32, -0.5)
        for i in range(petals):
            a = 2 * math.pi * i / petals - math.pi / 2
            self.circle(cx + r * 0.82 * math.cos(a), cy + r * 0.82 * math.sin(a),
                        r * 0.5)
        self.circle(cx, cy, r * 0.5)

    def tuft(self, x, y, s=1.6):
        self.line([(x - 8 * s, y), (x - 4 * s, y - 12 * s), (x, y),
                   (x + 4 * s, y - 14 * s), (x + 8 * s, y)])

    def bird(self, x, y, s=1.0):
        self.curve((x - 12 * s, y), (x - 8 * s, y - 8 * s), (x - 3 * s, y - 7 * s),
                   (x, y))
        self.curve((x, y), (x + 3 * s, y - 7 * s), (x + 8 * s, y - 8 * s),
                   (x + 12 * s, y))

    def star(self, cx, cy, r, rot=-math.pi / 2, points=5):
        pts = []
        for i in range(2 * points):
            rr = r if i % 2 == 0 else r * 0.45
            a = rot + i * math.pi / points
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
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

    def fish(self, cx, cy, s, flip=False, stripes=2):
        d = -1 if flip else 1
        # tail
        self.poly([(cx - d * 0.8 * s, cy), (cx - d * 1.35 * s, cy - 0.5 * s),
                   (cx - d * 1.25 * s, cy), (cx - d * 1.35 * s, cy + 0.5 * s)])
        # fins
        self.ellipse(cx - d * 0.05 * s, cy - 0.5 * s, 0.35 * s, 0.18 * s, d * 0.4)
        self.ellipse(cx, cy, 0.95 * s, 0.55 * s)
        for i in range(stripes):
            x = cx - d * (0.15 + 0.3 * i) * s
            h = 0.5 * s * math.sqrt(max(0.0, 1 - ((x - cx) / (0.95 * s)) ** 2))
            self.curve((x, cy - h), (x + d * 0.12 * s, cy - h * 0.3),
                       (x + d * 0.12 * s, cy + h * 0.3), (x, cy + h))
        self.circle(cx + d * 0.5 * s, cy - 0.12 * s, 0.14 * s)
        self.dot(cx + d * 0.53 * s, cy - 0.12 * s, 0.06 * s)
        self.cr.new_sub_path()
        self.cr.arc(cx + d * 0.62 * s, cy + 0.14 * s, 0.13 * s,
                    0.2 if not flip else math.pi - 1.4,
                    1.4 if not flip else math.pi - 0.2)
        self.cr.set_line_width(STROKE)
        self.cr.stroke()

    def leaf(self, x, y, ang, length):
        """A palm leaf that droops from (x, y) towards angle ang."""
        tx = x + length * math.cos(ang)
        ty = y + length * math.sin(ang) + 10 + 50 * abs(math.cos(ang))
        mx, my = (x + tx) / 2, (y + ty) / 2 - 20
        nx, ny = -(ty - y), tx - x
        norm = math.hypot(nx, ny) or 1
        nx, ny = nx / norm, ny / norm
        self.blob([(x, y), (mx + nx * 13, my + ny * 13), (tx, ty),
                   (mx - nx * 13, my - ny * 13)])

    def tentacle(self, x0, y0, spread, length):
        """A fat, wavy arm that curls outwards at its end."""
        centre = []
        for k in range(7):
            u = k / 6
            centre.append((x0 + spread * u * u + 7 * math.sin(u * 5),
                           y0 + length * u))
        left, right = [], []
        for k, (x, y) in enumerate(centre):
            half = 11 - 5 * k / 6
            left.append((x - half, y))
            right.append((x + half, y))
        tip = centre[-1]
        self.blob(left + [(tip[0] + (spread > 0) * 8 - 4, tip[1] + 8)]
                  + right[::-1])

    def balloon(self, cx, cy, r, string_to):
        self.curve((cx, cy + r * 1.25), (cx - 15, cy + r * 1.25 + 40),
                   (string_to[0] + 15, string_to[1] - 50), string_to)
        self.poly([(cx, cy + r * 1.12), (cx - 7, cy + r * 1.3),
                   (cx + 7, cy + r * 1.3)])
        self.ellipse(cx, cy, r, r * 1.15)
        self.ellipse(cx - r * 0.4, cy - r * 0.45, r * 0.16, r * 0.26, 0.5)

    def image(self):
        self.s.flush()
        img = Image.frombuffer("RGBA", (W, H), bytes(self.s.get_data()), "raw",
                               "BGRA", self.s.get_stride(), 1)
        return img.convert("L")


# --- the pages -----------------------------------------------------------

def farm():
    a = Art()
    a.sun(585, 70, 34)
    a.cloud(330, 70, 46)
    a.cloud(150, 55, 34)
    a.bird(440, 110)
    a.bird(475, 95, 0.8)
    # hills and field
    a.blob([(-40, 250), (120, 190), (300, 225), (470, 185), (700, 230),
            (700, 480), (-40, 480)])
    a.line([(-10, 300), (200, 285), (420, 300), (670, 282)])
    # barn
    a.poly([(40, 330), (40, 200), (115, 140), (190, 200), (190, 330)])
    a.poly([(28, 205), (115, 128), (202, 205), (190, 210), (115, 146), (40, 210)])
    a.rect(92, 170, 46, 34, 4)
    a.line([(115, 170), (115, 204)])
    a.rect(72, 250, 86, 80)
    a.line([(72, 250), (158, 330)])
    a.line([(158, 250), (72, 330)])
    # silo
    a.rect(200, 175, 48, 155)
    a.cr.new_sub_path()
    a.cr.arc(224, 175, 24, math.pi, 2 * math.pi)
    a.cr.close_path()
    a.done()
    a.line([(200, 215), (248, 215)])
    a.line([(200, 255), (248, 255)])
    # fence
    a.rect(250, 290, 420, 17)  # rails behind the pickets
    a.rect(250, 320, 420, 17)
    for x in range(258, 660, 46):
        a.poly([(x, 348), (x, 282), (x + 10, 270), (x + 20, 282), (x + 20, 348)])
    # cow
    a.ellipse(440, 375, 95, 55)
    for x, y, rx, ry in ((405, 355, 26, 18), (470, 390, 22, 16),
                         (505, 350, 14, 12)):
        a.ellipse(x, y, rx, ry, 0.3)
    for x in (375, 405, 470, 500):
        a.rect(x - 11, 410, 22, 42, 6)
    a.ellipse(440, 428, 20, 12)
    a.curve((345, 360), (325, 370), (325, 395), (330, 410))
    a.ellipse(330, 414, 7, 9)
    # head
    a.ellipse(538, 318, 18, 9, -0.4)   # ear
    a.ellipse(600, 300, 8, 16, 0.5)    # horn
    a.ellipse(568, 300, 8, 16, -0.5)
    a.ellipse(584, 335, 38, 36)
    a.ellipse(590, 362, 30, 19)
    a.dot(580, 362, 4)
    a.dot(601, 362, 4)
    a.dot(572, 326, 5)
    a.dot(598, 326, 5)
    a.ellipse(630, 318, 18, 9, 0.4)
    # chicken
    a.ellipse(150, 410, 34, 26)
    a.circle(178, 380, 16)
    a.poly([(193, 378), (207, 383), (193, 388)])
    a.blob([(170, 366), (175, 356), (182, 362), (188, 355), (190, 368)])
    a.dot(182, 377, 2.8)
    a.ellipse(140, 405, 16, 10, -0.3)
    a.line([(145, 436), (142, 452)])
    a.line([(158, 436), (161, 452)])
    # flowers in the grass
    a.flower(42, 392, 22, 5, 24)
    a.flower(262, 412, 20, 6, 12)
    a.tuft(80, 450)
    a.tuft(215, 455)
    a.tuft(640, 450)
    return a


def house():
    a = Art()
    a.sun(80, 70, 36)
    a.cloud(230, 48, 32)
    a.cloud(575, 58, 32)
    # hill and path
    a.blob([(-40, 300), (200, 270), (450, 285), (700, 265), (700, 480), (-40, 480)])
    # tree
    a.rect(520, 250, 40, 130, 6)
    a.blob([(470, 200), (490, 140), (545, 110), (605, 135), (625, 195),
            (600, 250), (540, 262), (482, 248)])
    for x, y in ((510, 170), (560, 150), (590, 205), (530, 220)):
        a.circle(x, y, 11)
    # house body, roof, chimney with smoke
    a.rect(340, 82, 34, 80)
    a.rect(334, 72, 46, 14, 3)
    a.circle(382, 56, 10)
    a.circle(404, 38, 13)
    a.circle(434, 22, 16)
    a.rect(150, 200, 280, 180)
    a.poly([(128, 205), (290, 100), (452, 205)])
    a.circle(290, 160, 22)
    a.line([(290, 138), (290, 182)])
    a.line([(268, 160), (312, 160)])
    # door
    a.cr.move_to(255, 380)
    a.cr.line_to(255, 290)
    a.cr.arc(290, 290, 35, math.pi, 2 * math.pi)
    a.cr.line_to(325, 380)
    a.cr.close_path()
    a.done()
    a.dot(314, 338, 5)
    # windows
    for x in (172, 350):
        a.rect(x, 232, 62, 56, 4)
        a.line([(x + 31, 232), (x + 31, 288)])
        a.line([(x, 260), (x + 62, 260)])
        a.rect(x - 6, 288, 74, 14, 3)
    # path
    a.poly([(255, 380), (325, 380), (350, 460), (230, 460)])
    # picket fence left and right of the path
    for x in range(0, 230, 32):
        a.poly([(x, 450), (x, 405), (x + 11, 392), (x + 22, 405), (x + 22, 450)])
    a.rect(-5, 415, 230, 9)
    for x in range(362, 470, 32):
        a.poly([(x, 450), (x, 405), (x + 11, 392), (x + 22, 405), (x + 22, 450)])
    a.rect(352, 415, 120, 9)
    # flowers and a butterfly
    a.flower(515, 405, 22, 6, 16)
    a.flower(580, 385, 20, 5, 36)
    a.flower(635, 410, 18, 6, 20)
    bx, by = 150, 150  # a butterfly in the sky
    a.ellipse(bx - 16, by - 10, 18, 13, -0.5)
    a.ellipse(bx + 16, by - 10, 18, 13, 0.5)
    a.ellipse(bx - 13, by + 12, 12, 9, 0.4)
    a.ellipse(bx + 13, by + 12, 12, 9, -0.4)
    a.ellipse(bx, by, 4, 16)
    a.curve((bx - 2, by - 15), (bx - 5, by - 24), (bx - 9, by - 27), (bx - 12, by - 27), 3.0)
    a.curve((bx + 2, by - 15), (bx + 5, by - 24), (bx + 9, by - 27), (bx + 12, by - 27), 3.0)
    a.tuft(495, 450)
    return a


def train():
    a = Art()
    a.sun(590, 65, 32)
    a.cloud(290, 50, 36)
    a.bird(400, 80)
    a.bird(435, 100, 0.8)
    a.blob([(-40, 260), (140, 180), (320, 240), (520, 170), (700, 230),
            (700, 480), (-40, 480)])
    a.poly([(420, 250), (500, 150), (580, 250)])
    a.line([(461, 200), (478, 214), (494, 198), (510, 214), (526, 196), (540, 200)])
    # smoke puffs
    a.circle(118, 158, 16)
    a.circle(146, 126, 22)
    a.circle(188, 98, 28)
    # rails and sleepers
    for x in range(-10, 670, 40):
        a.rect(x, 405, 26, 30, 3)
    a.rect(-10, 400, 680, 10)
    # engine
    a.rect(90, 190, 48, 60)                # chimney
    a.rect(80, 180, 68, 16, 4)
    a.rect(60, 250, 180, 100, 14)          # boiler
    a.rect(230, 190, 120, 160, 8)          # cab
    a.rect(218, 175, 144, 22, 6)           # cab roof
    a.rect(255, 215, 70, 58, 6)            # window
    a.line([(290, 215), (290, 273)])
    a.rect(40, 330, 30, 22, 4)             # buffer
    a.poly([(30, 390), (60, 350), (90, 390)])  # cow catcher
    a.rect(150, 225, 34, 25, 8)            # dome
    a.circle(85, 300, 16)                  # lamp
    for x in (120, 200):
        a.circle(x, 372, 30)
        a.circle(x, 372, 9)
    a.circle(300, 362, 40)
    a.circle(300, 362, 12)
    for i in range(6):
        an = i * math.pi / 3
        a.line([(300 + 12 * math.cos(an), 362 + 12 * math.sin(an)),
                (300 + 40 * math.cos(an), 362 + 40 * math.sin(an))])
    a.rect(110, 360, 200, 10, 5)           # coupling rod
    # wagons
    a.rect(350, 330, 24, 10)
    a.rect(510, 330, 24, 10)
    a.rect(370, 250, 150, 110, 8)
    a.circle(405, 280, 18)
    a.star(455, 280, 22)
    a.rect(478, 262, 30, 34, 4)
    a.circle(400, 372, 26)
    a.circle(490, 372, 26)
    a.circle(400, 372, 8)
    a.circle(490, 372, 8)
    for bx in (560, 610):  # beach balls as cargo
        a.circle(bx, 250, 26)
        a.curve((bx - 26, 244), (bx - 10, 230), (bx + 10, 230), (bx + 26, 244))
    a.rect(530, 270, 140, 90, 8)
    a.circle(565, 372, 26)
    a.circle(565, 372, 8)
    a.circle(645, 372, 26)
    a.circle(645, 372, 8)
    a.tuft(40, 452)
    a.tuft(620, 452)
    return a


def sea():
    a = Art()
    # water surface waves
    a.cr.move_to(-10, 30)
    for i in range(12):
        x = -10 + i * 60
        a.cr.curve_to(x + 15, 15, x + 45, 15, x + 60, 30)
    a.cr.set_source_rgb(0, 0, 0)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    # sand
    a.blob([(-40, 400), (120, 380), (300, 395), (480, 372), (700, 390),
            (700, 480), (-40, 480)])
    # seaweed
    for bx, hgt in ((40, 220), (95, 160), (628, 200)):
        pts = []
        for i in range(7):
            y = 400 - hgt * i / 6
            pts.append((bx + 16 * math.sin(i * 1.3) + 10, y))
        for i in range(6, -1, -1):
            y = 400 - hgt * i / 6
            pts.append((bx + 16 * math.sin(i * 1.3) - 10 + (4 if i == 6 else 0), y - 6))
        a.blob(pts)
    # rocks, shell and starfish
    a.blob([(440, 400), (455, 360), (500, 345), (545, 365), (555, 402)])
    a.star(210, 420, 28, -math.pi / 2)
    a.circle(210, 420, 7)
    a.cr.move_to(330, 440)
    a.cr.curve_to(300, 440, 300, 395, 340, 392)
    a.cr.curve_to(380, 395, 380, 440, 350, 440)
    a.cr.close_path()
    a.done()
    for dx in (-12, 0, 12):
        a.line([(340, 436), (340 + dx * 1.6, 400)])
    # crab
    cx, cy = 585, 428
    for side in (-1, 1):
        a.line([(cx + side * 22, cy - 8), (cx + side * 38, cy - 24)])
        a.circle(cx + side * 40, cy - 32, 12)
        a.poly([(cx + side * 44, cy - 40), (cx + side * 56, cy - 50),
                (cx + side * 52, cy - 34)])
        for k in range(3):
            a.line([(cx + side * 24, cy + 2 + k * 7), (cx + side * 44, cy + 8 + k * 9)])
        a.line([(cx + side * 9, cy - 14), (cx + side * 11, cy - 28)])
        a.circle(cx + side * 11, cy - 32, 7)
        a.dot(cx + side * 11, cy - 32, 2.5)
    a.ellipse(cx, cy, 32, 20)
    a.cr.new_sub_path()
    a.cr.arc(cx, cy, 10, 0.4, math.pi - 0.4)
    a.cr.set_source_rgb(0, 0, 0)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    # octopus
    for i in range(5):
        a.tentacle(425 + i * 30, 235, (i - 2) * 18, 105)
    a.ellipse(485, 200, 80, 70)
    a.circle(455, 195, 16)
    a.circle(515, 195, 16)
    a.dot(458, 198, 6)
    a.dot(518, 198, 6)
    a.cr.new_sub_path()
    a.cr.arc(485, 222, 20, 0.3, math.pi - 0.3)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    for x, y in ((450, 160), (490, 145), (525, 165)):
        a.circle(x, y, 7)
    # fish
    a.fish(150, 120, 60, stripes=2)
    a.fish(250, 260, 50, flip=True, stripes=3)
    a.fish(600, 100, 36, flip=True, stripes=1)
    a.fish(140, 330, 34, stripes=1)
    # bubbles
    for x, y, r in ((230, 90, 10), (245, 60, 7), (380, 150, 14), (395, 110, 9),
                    (610, 290, 12), (630, 255, 8), (330, 310, 9)):
        a.circle(x, y, r)
    return a


def dinosaur():
    a = Art()
    a.sun(80, 60, 30)
    a.cloud(250, 55, 36)
    # volcano with smoke
    a.poly([(420, 270), (490, 120), (540, 120), (620, 270)])
    a.blob([(490, 122), (500, 140), (515, 128), (528, 145), (540, 122)])
    a.circle(515, 95, 18)
    a.circle(545, 65, 22)
    a.circle(590, 45, 26)
    # ground
    a.blob([(-40, 280), (160, 255), (380, 275), (700, 250), (700, 480), (-40, 480)])
    # palm tree
    a.poly([(560, 420), (570, 240), (586, 240), (584, 420)])
    for ang in (-2.9, -2.35, -1.75, -1.25, -0.7, -0.15):
        a.leaf(578, 242, ang, 66)
    a.circle(568, 248, 9)
    a.circle(588, 250, 9)
    # dinosaur: tail, body, legs, neck, head
    a.blob([(130, 345), (70, 368), (12, 384), (18, 366), (70, 332), (120, 298)])
    a.ellipse(210, 320, 105, 70)
    for x in (140, 280):
        a.rect(x - 20, 360, 44, 80, 14)
    for x in (170, 250):
        a.rect(x - 18, 365, 40, 80, 14)
    a.blob([(262, 285), (282, 215), (310, 150), (340, 112), (372, 126),
            (350, 165), (328, 235), (314, 300)])
    a.ellipse(370, 112, 48, 30, 0.15)
    a.dot(376, 100, 6)
    a.cr.new_sub_path()
    a.cr.arc(386, 110, 17, 0.35, 1.45)
    a.cr.set_source_rgb(0, 0, 0)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    a.dot(410, 106, 3)
    # back plates
    for i, (x, y) in enumerate(((120, 285), (155, 258), (195, 250), (235, 255),
                                (272, 270))):
        a.poly([(x - 16, y + 12), (x, y - 18), (x + 16, y + 12)])
    # spots
    for x, y, r in ((180, 300, 16), (230, 330, 13), (150, 335, 10), (260, 300, 10)):
        a.circle(x, y, r)
    # egg and small plants
    a.ellipse(470, 400, 32, 42)
    a.line([(440, 395), (455, 385), (467, 398), (480, 384), (498, 398)])
    a.flower(395, 405, 22, 5, 20)
    a.tuft(530, 450)
    a.tuft(70, 450)
    return a


def thank_you():
    a = Art()
    rnd = random.Random(7)
    # bunting along the top
    a.curve((-5, 8), (200, 40), (460, 40), (665, 8))
    for i in range(9):
        u = (i + 0.5) / 9
        x = -5 + 670 * u
        y = 8 + 32 * 4 * u * (1 - u) * 0.75
        a.poly([(x - 22, y - 3), (x + 22, y - 3), (x, y + 30)])
    a.text("Thank you!", 330, 165, 112)
    # balloons tied to a present
    knot = (330, 372)
    for cx, cy, r in ((120, 250, 44), (215, 225, 40), (445, 225, 40),
                      (540, 250, 44), (330, 240, 36)):
        a.balloon(cx, cy, r, knot)
    a.rect(275, 385, 110, 70, 4)
    a.rect(265, 368, 130, 24, 4)
    a.rect(318, 368, 24, 87)
    a.ellipse(312, 360, 20, 11, 0.5)
    a.ellipse(348, 360, 20, 11, -0.5)
    a.circle(330, 364, 8)
    for cx, cy, r in ((40, 420, 22), (620, 418, 22), (200, 420, 14),
                      (470, 425, 15), (25, 210, 16), (636, 212, 16)):
        a.star(cx, cy, r, rnd.uniform(-0.4, 0.4) - math.pi / 2)
    a.heart(110, 420, 22)
    a.heart(550, 425, 20)
    for x, y in ((160, 445), (505, 448), (620, 330), (40, 330)):
        a.circle(x, y, 9)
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


def check_page(name, line):
    """Refuse a page that a child could not colour well."""
    thin = thin_line_pixels(line)
    if thin:
        raise SystemExit(f"{name}: {thin} line pixels are thinner than 3 px")
    _, sizes = paper_regions(line)
    big = sum(1 for s in sizes if s >= 20000)
    medium = sum(1 for s in sizes if 400 <= s < 20000)
    if len(sizes) < 15 or big < 1 or medium < 10:
        raise SystemExit(f"{name}: region structure looks wrong "
                         f"({len(sizes)} regions, {big} large, {medium} medium)")
    if min(sizes) < SMALLEST_REGION:
        raise SystemExit(f"{name}: a region of {min(sizes)} px is too small")
    return sizes


def build_page(draw):
    """The page as an L image: 255 paper, 0 line art."""
    line = _fill_crumbs(_line_mask(draw().image()))
    return ImageChops.invert(line)
