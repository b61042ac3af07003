"""Writers for the file formats the program loads: BMP (8- and 24-bit),
1-bit pages with their own magic, cursors and icons.

Every writer produces the same bytes for the same picture, so running the
generator again leaves the committed files untouched."""

import struct

from PIL import Image, ImageChops

PELS_PER_METRE = 2835  # 72 dpi; nothing reads it, but zero upsets some viewers


def _file_header(magic, size, off_bits, reserved1=0):
    return struct.pack("<2sIHHI", magic, size, reserved1, 0, off_bits)


def _info_header(w, h, bits, image_size, clr_used):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, image_size,
                       PELS_PER_METRE, PELS_PER_METRE, clr_used, 0)


def _rows_bottom_up(raw, row_bytes, h):
    pad = (-row_bytes) % 4
    out = bytearray()
    for y in range(h - 1, -1, -1):
        out += raw[y * row_bytes:(y + 1) * row_bytes]
        out += b"\0" * pad
    return bytes(out)


def write_bmp24(img, path):
    img = img.convert("RGB")
    w, h = img.size
    pixels = _rows_bottom_up(img.tobytes("raw", "BGR"), 3 * w, h)
    off = 14 + 40
    with open(path, "wb") as f:
        f.write(_file_header(b"BM", off + len(pixels), off))
        f.write(_info_header(w, h, 24, len(pixels), 0))
        f.write(pixels)


def _exact_mask(img, rgb):
    """L mask, 255 where img has exactly the colour rgb."""
    diff = ImageChops.difference(img, Image.new("RGB", img.size, rgb))
    r, g, b = diff.split()
    worst = ImageChops.lighter(ImageChops.lighter(r, g), b)
    return worst.point(lambda v: 255 if v == 0 else 0)


def to_palette(img, keep=()):
    """Turn an RGB picture into (P image, palette of (r,g,b)).

    A picture with at most 256 colours keeps every colour exactly. Otherwise
    it is quantised, and the colours in `keep` (flat areas that must show
    their true RGB, like a swatch's paint colour) get entries of their own."""
    img = img.convert("RGB")
    colours = img.getcolors(256)
    if colours is not None:
        pal = sorted(c for _, c in colours)
        index = {c: i for i, c in enumerate(pal)}
        data = bytes(index[p] for p in img.getdata())
        pimg = Image.frombytes("P", img.size, data)
        return pimg, pal
    keep = list(dict.fromkeys(keep))
    q = img.quantize(colors=256 - len(keep), method=Image.Quantize.MEDIANCUT,
                     dither=Image.Dither.NONE)
    used = max(q.getdata()) + 1
    flat = q.getpalette()[:3 * used]
    pal = [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    for rgb in keep:
        mask = _exact_mask(img, rgb)
        if mask.getbbox() is None:
            continue
        q.paste(len(pal), (0, 0) + img.size, mask)
        pal.append(rgb)
    return q, pal


def write_bmp8(img, path, keep=()):
    pimg, pal = to_palette(img, keep)
    w, h = pimg.size
    pal = pal + [(0, 0, 0)] * (256 - len(pal))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in pal)
    pixels = _rows_bottom_up(pimg.tobytes(), w, h)
    off = 14 + 40 + len(table)
    with open(path, "wb") as f:
        f.write(_file_header(b"BM", off + len(pixels), off))
        f.write(_info_header(w, h, 8, len(pixels), 256))
        f.write(table)
        f.write(pixels)


def write_page(paper, path):
    """A page that was never saved: 1 bit per pixel, set bits are paper.

    `paper` is an L image, 255 on paper and 0 on line art."""
    w, h = paper.size
    mono = paper.point(lambda v: 255 if v >= 128 else 0).convert("1")
    row = (w + 31) // 32 * 4
    raw = mono.tobytes()  # rows padded to whole bytes, MSB leftmost
    src_row = (w + 7) // 8
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        pixels += raw[y * src_row:(y + 1) * src_row]
        pixels += b"\0" * (row - src_row)
    table = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    off = 14 + 40 + len(table)
    with open(path, "wb") as f:
        f.write(_file_header(b"QP", off + len(pixels), off, reserved1=0))
        f.write(_info_header(w, h, 1, len(pixels), 2))
        f.write(table)
        f.write(pixels)


def _icon_image(img):
    """BITMAPINFOHEADER + BGRA rows + AND mask for one cursor/icon image."""
    img = img.convert("RGBA")
    w, h = img.size
    xor = _rows_bottom_up(img.tobytes("raw", "BGRA"), 4 * w, h)
    alpha = img.getchannel("A")
    mask_img = alpha.point(lambda a: 0 if a > 0 else 255).convert("1")
    src_row = (w + 7) // 8
    mask_row = (w + 31) // 32 * 4
    raw = mask_img.tobytes()
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        mask += raw[y * src_row:(y + 1) * src_row]
        mask += b"\0" * (mask_row - src_row)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + bytes(mask)


def _write_icon_dir(path, kind, entries):
    """entries: list of (image, field1, field2); for icons the fields are
    planes and bit count, for cursors the hotspot."""
    blobs = [_icon_image(img) for img, _, _ in entries]
    offset = 6 + 16 * len(entries)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, kind, len(entries)))
        for (img, a, b), blob in zip(entries, blobs):
            w, h = img.size
            f.write(struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, a, b,
                                len(blob), offset))
            offset += len(blob)
        for blob in blobs:
            f.write(blob)


def write_cur(img, hotspot, path):
    _write_icon_dir(path, 2, [(img, hotspot[0], hotspot[1])])


def write_ico(images, path):
    _write_icon_dir(path, 1, [(img, 1, 32) for img in images])
