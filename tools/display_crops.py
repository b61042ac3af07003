#!/usr/bin/python3
"""Side-by-side crops of the farm page as full-screen displays show it, before
and after a change of the scaling, and the bars beside the picture.

  display_crops.py BEFORE AFTER OUT

BEFORE and AFTER hold the screenshots tools/display_shots.sh makes; OUT gets
farm-WxH.png for each size (the same part of the page, shown 1:1 as the
display has it, before on the left, after on the right) and bars-*.png (the
screens at 1920 x 1080, halved).
"""
import sys

from PIL import Image, ImageDraw

SIZES = ["1366x768", "1920x1080", "2560x1600", "3840x2160"]
# The part of the 800 x 600 screen shown: the barn's roof, its window and the silo.
AREA = (150, 160, 330, 280)


def crop(path):
    shot = Image.open(path).convert("RGB")
    width, height = shot.size
    scale = min(width / 800, height / 600)
    left = (width - round(800 * scale)) // 2
    top = (height - round(600 * scale)) // 2
    x0, y0, x1, y1 = AREA
    return shot.crop((left + round(x0 * scale), top + round(y0 * scale), left + round(x1 * scale),
                      top + round(y1 * scale)))


def side_by_side(a, b, labels):
    gap, band = 12, 22
    out = Image.new("RGB", (a.width + b.width + gap, max(a.height, b.height) + band), "white")
    out.paste(a, (0, band))
    out.paste(b, (a.width + gap, band))
    draw = ImageDraw.Draw(out)
    draw.text((4, 5), labels[0], fill="black")
    draw.text((a.width + gap + 4, 5), labels[1], fill="black")
    return out


def main():
    before, after, out = sys.argv[1:4]
    for size in SIZES:
        side_by_side(crop(f"{before}/colouring-{size}.png"), crop(f"{after}/colouring-{size}.png"),
                     (f"before, {size}", f"after, {size}")).save(f"{out}/farm-{size}.png")
    for screen in ("colouring", "farewell"):
        for which, folder in (("before", before), ("after", after)):
            shot = Image.open(f"{folder}/{screen}-1920x1080.png").convert("RGB")
            shot.resize((960, 540), Image.LANCZOS).save(f"{out}/bars-{screen}-{which}.png")


main()
