"""The six colouring pages: bold line art, drawn back to front (each shape
is filled with paper before its outline is drawn, so nearer things hide
farther ones), thresholded to two colours and thickened so that every line
is at least three pixels wide and no region leaks into its neighbour."""

import contextlib
import math
import random
import re
from pathlib import Path

import cairo
from PIL import Image, ImageChops, ImageFilter

from .common import SANS, round_rect

W, H = 660, 460
STROKE = 3.6          # before thickening; the final lines are about 6 px
SMALLEST_REGION = 100  # paper pockets smaller than this become line art
MIN_REGION = 400      # every region left to colour has at least this many px
MIN_ACROSS = 12       # and somewhere a square this wide fits inside it


def _upper_crossing(a, b):
    """The upper of the two points where circles a and b, each (x, y, r),
    cross."""
    (x1, y1, r1), (x2, y2, r2) = a, b
    d = math.hypot(x2 - x1, y2 - y1)
    if not abs(r1 - r2) < d < r1 + r2:
        raise ValueError(f"circles {a} and {b} do not cross")
    along = (d * d + r1 * r1 - r2 * r2) / (2 * d)
    off = math.sqrt(r1 * r1 - along * along)
    mx, my = x1 + along * (x2 - x1) / d, y1 + along * (y2 - y1) / d
    ux, uy = -(y2 - y1) / d, (x2 - x1) / d
    p, q = (mx + off * ux, my + off * uy), (mx - off * ux, my - off * uy)
    return p if p[1] < q[1] else q


class Art:
    """A canvas with the few drawing moves the pages need."""

    def __init__(self):
        self.s = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
        self.cr = cairo.Context(self.s)
        self.cr.set_source_rgb(1, 1, 1)
        self.cr.paint()
        self.cr.set_line_join(cairo.LINE_JOIN_ROUND)
        self.cr.set_line_cap(cairo.LINE_CAP_ROUND)
        self.joining = None

    def done(self, w=STROKE):
        """Fill the current path with paper, then outline it (or, inside
        `joined`, keep it for the joined outline)."""
        cr = self.cr
        if self.joining is not None:
            self.joining.append(cr.copy_path())
            cr.new_path()
            return
        cr.set_source_rgb(1, 1, 1)
        cr.fill_preserve()
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(w)
        cr.stroke()

    @contextlib.contextmanager
    def joined(self, w=STROKE):
        """The shapes drawn inside become one figure: one outline round all
        of them together, none where they overlap. (Each is outlined twice
        as thick, then all are filled with paper, which leaves the outer
        half of the outline round the whole.)"""
        self.joining = []
        yield
        shapes, self.joining = self.joining, None
        cr = self.cr
        cr.set_source_rgb(0, 0, 0)
        cr.set_line_width(2 * w)
        for path in shapes:
            cr.append_path(path)
            cr.stroke()
        cr.set_source_rgb(1, 1, 1)
        for path in shapes:
            cr.append_path(path)
            cr.fill()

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

    def puffs(self, puffs):
        """Round puffs in a row, each (x, y, r), over a straight bottom that
        joins the lowest points of the first and the last. Each puff's arc
        runs from where it meets the puff before it to where it meets the
        next, so the outline dips between puffs and never turns back on
        itself."""
        joints = [_upper_crossing(a, b) for a, b in zip(puffs, puffs[1:])]
        cr = self.cr
        cr.new_path()
        for i, (x, y, r) in enumerate(puffs):
            start = (math.atan2(joints[i - 1][1] - y, joints[i - 1][0] - x)
                     if i else math.pi / 2)
            end = (math.atan2(joints[i][1] - y, joints[i][0] - x)
                   if i < len(joints) else math.pi / 2)
            cr.arc(x, y, r, start % (2 * math.pi), end % (2 * math.pi))
        cr.close_path()
        self.done()

    def cloud(self, cx, cy, s):
        self.puffs([(cx + dx * s, cy + dy * s, r * s) for dx, dy, r in
                    ((-0.95, 0.1, 0.38), (-0.45, -0.25, 0.45), (0.15, -0.35, 0.5),
                     (0.85, 0.05, 0.42))])

    def flower(self, cx, cy, r=40, petals=5, stem=0, leaf_side=1):
        """A scalloped ring of petals round a round middle, on a stem with
        one leaf on the `leaf_side` (-1 left, 1 right, 0 none). The petals
        are one region, the middle another."""
        if stem:
            self.line([(cx, cy + r - 4), (cx, cy + r + stem)], 6)
        if stem and leaf_side:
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
        """A tuft of grass: three blades that lean out from one root."""
        for root, bend, tip in ((-3, (-4, -8), (-11, -13)), (0, (0, -9), (1, -18)),
                                (3, (5, -8), (12, -12))):
            self.curve((x + root * s, y), (x + bend[0] * s, y + bend[1] * s),
                       (x + bend[0] * s, y + bend[1] * s),
                       (x + tip[0] * s, y + tip[1] * s))

    def bird(self, x, y, s=1.0):
        self.curve((x - 12 * s, y), (x - 8 * s, y - 8 * s), (x - 3 * s, y - 7 * s),
                   (x, y))
        self.curve((x, y), (x + 3 * s, y - 7 * s), (x + 8 * s, y - 8 * s),
                   (x + 12 * s, y))

    def butterfly(self, cx, cy, s=1.0):
        """Two wings a side behind a long body, a round head and two
        feelers with knobs."""
        for side in (-1, 1):
            self.ellipse(cx + side * 22 * s, cy + 24 * s, 21 * s, 17 * s, side * -0.6)
        for side in (-1, 1):
            self.ellipse(cx + side * 27 * s, cy - 10 * s, 28 * s, 22 * s, side * 0.45)
        for side in (-1, 1):
            self.curve((cx + side * 3 * s, cy - 34 * s), (cx + side * 5 * s, cy - 46 * s),
                       (cx + side * 12 * s, cy - 52 * s), (cx + side * 19 * s, cy - 52 * s))
            self.dot(cx + side * 20 * s, cy - 52 * s, 4.5 * s)
        self.ellipse(cx, cy + 6 * s, 11 * s, 30 * s)
        self.dot(cx, cy - 30 * s, 10 * s)

    def shell(self, hx, hy, r, ribs=4):
        """A scallop shell: a fan over its hinge at (hx, hy), its edge a row
        of bumps, a rib running from the hinge to each dip between them."""
        angles = [math.pi + 0.35 + (math.pi - 0.7) * i / ribs for i in range(ribs + 1)]
        rim = [(hx + r * math.cos(an), hy + r * math.sin(an)) for an in angles]
        cr = self.cr
        cr.move_to(hx, hy)
        cr.line_to(*rim[0])
        bulge = 1.12
        for a0, a1, p1 in zip(angles, angles[1:], rim[1:]):
            c0 = (hx + bulge * r * math.cos(a0 + 0.15), hy + bulge * r * math.sin(a0 + 0.15))
            c1 = (hx + bulge * r * math.cos(a1 - 0.15), hy + bulge * r * math.sin(a1 - 0.15))
            cr.curve_to(*c0, *c1, *p1)
        cr.close_path()
        self.done()
        for p in rim[1:-1]:
            self.line([(hx, hy - 4), p])

    def claw(self, cx, cy, r, opening):
        """A crab's pincer: a round claw with a notch cut in towards its
        middle, the notch facing `opening` (radians)."""
        cr = self.cr
        cr.new_sub_path()
        cr.arc(cx, cy, r, opening + 0.45, opening - 0.45 + 2 * math.pi)
        cr.line_to(cx + 0.15 * r * math.cos(opening), cy + 0.15 * r * math.sin(opening))
        cr.close_path()
        self.done()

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

    def tentacle(self, x0, y0, heading, length, curl):
        """A fat arm that hangs from (x0, y0), leaning `heading` radians
        from straight down (positive leans right), narrowing towards its
        end and rolling up there by `curl` radians (positive rolls to the
        right and up). It bows first the way it rolls, then back."""
        steps = 40
        ds = length / steps
        x, y = x0, y0
        centre = [(x, y)]
        for k in range(steps):
            u = (k + 0.5) / steps
            roll = min(1.0, max(0.0, (u - 0.5) / 0.5))
            h = heading + math.copysign(0.25, curl) * math.sin(2 * math.pi * u) + curl * roll * roll
            x, y = x + ds * math.sin(h), y + ds * math.cos(h)
            centre.append((x, y))
        left, right = [], []
        for k, (x, y) in enumerate(centre):
            ax, ay = centre[max(k - 1, 0)]
            bx, by = centre[min(k + 1, steps)]
            n = math.hypot(bx - ax, by - ay)
            nx, ny = -(by - ay) / n, (bx - ax) / n
            half = 18 - 8 * k / steps
            left.append((x + nx * half, y + ny * half))
            right.append((x - nx * half, y - ny * half))
        cr = self.cr
        cr.move_to(*left[0])
        for p in left[1:]:
            cr.line_to(*p)
        ex, ey = centre[-1]
        end = math.atan2(left[-1][1] - ey, left[-1][0] - ex)
        cr.arc_negative(ex, ey, half, end, end - math.pi)
        for p in right[::-1]:
            cr.line_to(*p)
        cr.close_path()
        self.done()

    def balloon(self, cx, cy, r, string_to):
        """A balloon whose string hangs down from it and then bends over to
        `string_to`."""
        bottom = cy + r * 1.25
        self.curve((cx, bottom), (cx, bottom + 25),
                   (string_to[0] + 0.3 * (cx - string_to[0]), string_to[1] - 12), string_to)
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
    a.puffs([(171, 356, 10), (184, 348, 11), (198, 356, 10)])   # comb
    a.circle(184, 378, 20)
    a.poly([(200, 372), (218, 380), (200, 388)])
    a.dot(187, 373, 3.5)
    a.ellipse(140, 402, 22, 14, -0.3)
    # flowers in the grass
    a.flower(52, 378, 38, 5, 26)
    a.flower(262, 378, 38, 6, 26)
    a.tuft(26, 452)
    a.tuft(234, 454)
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
    a.rect(520, 250, 40, 120, 6)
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
    # fences left and right of the path, a flower growing behind the left one
    a.flower(55, 340, 36, 6, 50, 0)
    a.picket_fence(14, 226, 386, 470, 30)
    a.picket_fence(366, 470, 386, 470, 30)
    # a flower beside the tree, and a butterfly
    a.flower(612, 368, 36, 5, 40, -1)
    a.butterfly(62, 218, 0.95)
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
    a.poly([(14, 396), (54, 352), (98, 352), (124, 396)])
    # wheels with solid hubs in front of the cow catcher, the big one with spokes
    for x in (122, 200):
        a.circle(x, 366, 30)
        a.dot(x, 366, 8)
    a.circle(296, 356, 40)
    for i in range(4):
        an = i * math.pi / 2 + math.pi / 4
        a.line([(296, 356), (296 + 40 * math.cos(an), 356 + 40 * math.sin(an))])
    a.dot(296, 356, 10)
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
    for bx, hgt in ((40, 222), (100, 170)):
        pts = []
        for i in range(7):
            y = 404 - hgt * i / 6
            pts.append((bx + 14 * math.sin(i * 1.3) + 13, y))
        for i in range(6, -1, -1):
            y = 404 - hgt * i / 6
            pts.append((bx + 14 * math.sin(i * 1.3) - 13, y - 8))
        a.blob(pts)
    # rock, shell and starfish on the sand
    a.blob([(430, 404), (448, 364), (500, 348), (548, 366), (558, 404)])
    a.star(215, 422, 34, -math.pi / 2)
    a.shell(336, 446, 56)
    # crab: pincers up on short arms, eyes on stalks, three legs a side
    cx, cy = 594, 420
    for side in (-1, 1):
        a.line([(cx + side * 26, cy - 8), (cx + side * 38, cy - 24)], 6)
        a.claw(cx + side * 42, cy - 40, 18, -math.pi / 2 + side * 0.5)
        for k in range(3):
            a.curve((cx + side * 30, cy - 2 + k * 8), (cx + side * 42, cy - 4 + k * 10),
                    (cx + side * 48, cy - 2 + k * 12), (cx + side * 52, cy + 3 + k * 13), 5)
        a.line([(cx + side * 11, cy - 16), (cx + side * 13, cy - 32)], 5)
        a.dot(cx + side * 13, cy - 33, 6)
    a.ellipse(cx, cy, 36, 22)
    a.cr.new_sub_path()
    a.cr.arc(cx, cy - 2, 11, 0.4, math.pi - 0.4)
    a.cr.set_source_rgb(0, 0, 0)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    # octopus: arms hanging under its round head, their ends rolled up
    for x, heading, length, curl in ((428, -0.6, 100, -2.8), (548, 0.75, 104, 2.4),
                                     (458, -0.12, 110, -2.3), (518, 0.38, 118, 2.3),
                                     (485, 0.0, 102, 2.2)):
        a.tentacle(x, 236, heading, length, curl)
    a.ellipse(485, 196, 82, 72)
    for x in (455, 515):
        a.dot(x, 192, 12)
    a.cr.new_sub_path()
    a.cr.arc(485, 220, 20, 0.3, math.pi - 0.3)
    a.cr.set_line_width(STROKE)
    a.cr.stroke()
    # fish
    a.fish(150, 122, 62)
    a.fish(262, 262, 54, flip=True)
    a.fish(590, 96, 44, flip=True, stripe=False)
    a.fish(196, 334, 42, stripe=False)
    # bubbles
    for x, y, r in ((240, 92, 17), (262, 52, 16), (378, 150, 18), (392, 106, 16),
                    (616, 196, 17), (630, 152, 15)):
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
    for tip in ((494, 300), (514, 226), (578, 176), (642, 226), (644, 298)):
        a.leaf(578, 246, *tip)
    a.circle(562, 258, 17)
    a.circle(596, 258, 17)
    # dinosaur: back plates, tail and the far legs behind; body, near legs
    # and neck are one figure with one outline; the head in front
    for x in (122, 166, 210, 254):
        edge = 320 - 70 * math.sqrt(1 - ((x - 210) / 105) ** 2)
        a.poly([(x - 27, edge + 12), (x, edge - 42), (x + 27, edge + 12)])
    a.blob([(130, 345), (70, 368), (12, 390), (18, 364), (70, 330), (120, 296)])
    for x in (170, 250):
        a.rect(x - 20, 360, 42, 84, 14)
    with a.joined():
        a.ellipse(210, 320, 105, 70)
        for x in (140, 282):   # their tops well inside the body
            a.rect(x - 22, 320, 46, 124, 14)
        a.blob([(262, 285), (282, 215), (310, 150), (340, 112), (372, 126),
                (350, 165), (326, 232), (304, 284), (290, 310)])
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
    # balloons clear of the letters, their strings tied together above the
    # present and one string down to its bow
    gather = (330, 326)
    for cx, cy, r in ((118, 252, 40), (215, 244, 36), (452, 260, 34),
                      (548, 256, 40), (330, 248, 34)):
        a.balloon(cx, cy, r, gather)
    a.line([gather, (330, 354)])
    a.rect(272, 388, 116, 68, 4)
    a.rect(262, 366, 136, 28, 4)
    a.rect(316, 366, 28, 90)
    a.ellipse(306, 356, 24, 13, 0.4)
    a.ellipse(354, 356, 24, 13, -0.4)
    a.dot(330, 362, 9)
    for cx, cy, r in ((48, 416, 32), (612, 414, 32), (34, 224, 27), (626, 226, 27)):
        a.star(cx, cy, r, rnd.uniform(-0.4, 0.4) - math.pi / 2)
    a.heart(150, 424, 26)
    a.heart(500, 426, 26)
    return a


DRAWINGS = {
    # file: (title, drawing)
    "page05.qpg": ("The Happy Farm", farm),
    "page13.qpg": ("My House and Garden", house),
    "page22.qpg": ("The Choo-Choo Train", train),
    "page26.qpg": ("Under the Sea", sea),
    "page44.qpg": ("Dinosaur Valley", dinosaur),
    "buy_me.qpg": ("Thank You!", thank_you),
}


def _game_table(text, name):
    """The items of the game's array `name` in the C++ source `text`."""
    body = re.search(name + r"\[PAGE_COUNT\] = \{(.*?)\};", text, re.S).group(1)
    return [item.strip().strip('"') for item in body.split(",")]


def _page_list():
    """The game's page list (page/pagelist.h), in the order the pages turn:
    (file, title row, title, drawing) for each."""
    text = (Path(__file__).resolve().parents[2] / "page" / "pagelist.h").read_text()
    rows = [int(row) for row in _game_table(text, "TitleRows")]
    return [(name, row, *DRAWINGS[name]) for name, row in zip(_game_table(text, "PageNames"), rows)]


PAGES = _page_list()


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
