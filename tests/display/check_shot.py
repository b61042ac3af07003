#!/usr/bin/python3
"""Looks at screenshots of the game for the display tests.

  check_shot.py scaled SHOT.png GAME.png   the whole screen is the game scaled to fit, aspect kept, with
                                           bars in the colour of its corner (GAME: the 800 x 600 screen)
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
    corner = game.getpixel((0, 0))
    bars = []
    if x > 0:
        bars += [(0, 0, x, shot.size[1]), (x + w, 0, shot.size[0], shot.size[1])]
    if y > 0:
        bars += [(0, 0, shot.size[0], y), (0, y + h, shot.size[0], shot.size[1])]
    for box in bars:
        colours = shot.crop(box).getcolors(1 << 20)
        if len(colours) != 1 or colours[0][1] != corner:
            sys.exit(f"FAIL: the bar {box} is not all {corner}: {sorted(colours, reverse=True)[:3]}")
    print(f"game at ({x}, {y}) {w} x {h}, bars in {corner}")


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
