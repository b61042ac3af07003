#!/usr/bin/python3
"""Looks at screenshots of the game for the display tests.

  check_shot.py scaled SHOT.png GAME.png   the whole screen is the game scaled to fit, aspect kept, with
                                           bars that continue its edge (GAME: the 800 x 600 screen)
  check_shot.py pixel SHOT.png X Y         prints the colour at (X, Y) as RRGGBB
  check_shot.py same A.png B.png           the two are the same picture
"""
import sys

from PIL import Image, ImageChops, ImageStat


def fit(width, height):
    scale = min(width / 800, height / 600)
    w, h = round(800 * scale), round(600 * scale)
    return (width - w) // 2, (height - h) // 2, w, h


def scaled(shot_path, game_path):
    shot = Image.open(shot_path).convert("RGB")
    game = Image.open(game_path).convert("RGB")
    x, y, w, h = fit(*shot.size)
    inside = shot.crop((x, y, x + w, y + h)).resize((800, 600), Image.LANCZOS)
    difference = ImageStat.Stat(ImageChops.difference(inside, game)).mean
    print("mean difference from the game per channel:", [round(d, 2) for d in difference])
    if max(difference) > 10:
        sys.exit("FAIL: the scaled picture is not the game's screen")
    # Each line of a bar goes on in the colour the game's edge has there: a
    # colour of the edge pixels at that height (or a mix of neighbours).
    scale = w / 800
    sides = []
    if x > 0:
        sides = [(range(0, x), 0), (range(x + w, shot.size[0]), 799)]
    for xs, edge in sides:
        for row in range(shot.size[1]):
            v = int((row - y + 0.5) / scale)
            near = [game.getpixel((edge, min(max(r, 0), 599))) for r in (v - 1, v, v + 1)]
            low = [min(c[i] for c in near) - 2 for i in range(3)]
            high = [max(c[i] for c in near) + 2 for i in range(3)]
            for col in xs:
                colour = shot.getpixel((col, row))
                if not all(low[i] <= colour[i] <= high[i] for i in range(3)):
                    sys.exit(f"FAIL: the bar at ({col}, {row}) is {colour}, not the game's edge there: {near}")
    if y > 0:
        sys.exit("FAIL: bars above and below: this check knows only bars beside the game")
    print(f"game at ({x}, {y}) {w} x {h}, bars continuing its edge")


def main():
    what = sys.argv[1]
    if what == "scaled":
        scaled(sys.argv[2], sys.argv[3])
    elif what == "pixel":
        r, g, b = Image.open(sys.argv[2]).convert("RGB").getpixel((int(sys.argv[3]), int(sys.argv[4])))
        print(f"{r:02x}{g:02x}{b:02x}")
    elif what == "same":
        a = Image.open(sys.argv[2]).convert("RGB")
        b = Image.open(sys.argv[3]).convert("RGB")
        if a.size != b.size or ImageChops.difference(a, b).getbbox():
            sys.exit("FAIL: the pictures differ")


main()
