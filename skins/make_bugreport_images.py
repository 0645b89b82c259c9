#!/usr/bin/env python3
"""Draws the error reporter's pictures (skins/qvbugreport/images) and its window icon.

make_bugreport_images.py   writes qvbugreport/images/*.png beside this script and
                           ../bugreport/resources/qvbugreport.ico
Plain anti-aliased shapes with the shared skin's helpers (make_common_images.py). Run it again
after changing a shape and commit what it writes.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_images import Pixels, disc, fill_round_rect, line, arc, WHITE  # noqa: E402

GREEN = 0xFF23A455
GREEN_DARK = 0xFF1B8744
ORANGE = 0xFFF29B26


def triangle_cover(x, y, pts):
    """Signed distance to a convex polygon (negative inside)."""
    best = -1e9
    n = len(pts)
    for i in range(n):
        (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
        ex, ey = x1 - x0, y1 - y0
        length = math.hypot(ex, ey)
        # outward normal of a clockwise-listed polygon in screen coordinates
        nx, ny = ey / length, -ex / length
        best = max(best, (x - x0) * nx + (y - y0) * ny)
    return best


def fill_polygon(p, pts, color):
    xs = [q[0] for q in pts]
    ys = [q[1] for q in pts]
    for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
        for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
            d = triangle_cover(x + 0.5, y + 0.5, pts)
            p.blend(x, y, color, max(0.0, min(1.0, 0.5 - d)))


def rounded_triangle(p, cx, top, size, color):
    """A warning sign: a triangle with softened corners."""
    h = size * math.sqrt(3) / 2
    pts = [(cx, top), (cx + size / 2, top + h), (cx - size / 2, top + h)]
    # Inset the polygon and grow it back with round corners.
    r = size * 0.08
    inner = []
    gx = sum(q[0] for q in pts) / 3
    gy = sum(q[1] for q in pts) / 3
    for (x, y) in pts:
        dx, dy = gx - x, gy - y
        k = (2 * r) / math.hypot(dx, dy)
        inner.append((x + dx * k, y + dy * k))
    xs = [q[0] for q in pts]
    ys = [q[1] for q in pts]
    for y in range(int(min(ys)) - 2, int(max(ys)) + 3):
        for x in range(int(min(xs)) - 2, int(max(xs)) + 3):
            d = triangle_cover(x + 0.5, y + 0.5, inner) - r
            p.blend(x, y, color, max(0.0, min(1.0, 0.5 - d)))


def warning_sign(size=60):
    p = Pixels(size, size)
    # a soft round backdrop
    disc(p, size / 2, size / 2, size / 2 - 0.5, 0x22F29B26)
    rounded_triangle(p, size / 2, size * 0.17, size * 0.70, ORANGE)
    line(p, size / 2, size * 0.40, size / 2, size * 0.60, size * 0.075, WHITE)
    disc(p, size / 2, size * 0.70, size * 0.045, WHITE)
    return p


def logo(size=18):
    """The reporter's mark in the title row: a white disc with a green exclamation mark."""
    p = Pixels(size, size)
    disc(p, size / 2, size / 2, size / 2 - 0.5, WHITE)
    c = size / 2
    line(p, c, size * 0.24, c, size * 0.58, size * 0.15, GREEN)
    disc(p, c, size * 0.75, size * 0.09, GREEN)
    return p


def app_icon(size):
    """Window icon: a green rounded square with a white warning mark."""
    p = Pixels(size, size)
    fill_round_rect(p, 0, 0, size, size, max(2, size // 6), GREEN, GREEN_DARK)
    c = size / 2
    line(p, c, size * 0.22, c, size * 0.60, size * 0.14, WHITE)
    disc(p, c, size * 0.77, size * 0.085, WHITE)
    return p


def send_button(w=20, h=20):
    """Normal, hot, pushed and disabled cells, sliced with corner 4."""
    p = Pixels(w * 4, h)
    fills = [GREEN, 0xFF2DBA63, GREEN_DARK, 0xFFA7D9B9]
    borders = [GREEN_DARK, 0xFF23A455, 0xFF166E37, 0xFF98CFAC]
    for i in range(4):
        fill_round_rect(p, i * w, 0, w, h, 3, fills[i], borders[i])
    return p


def input_frame(w=20, h=20):
    """Border of the input boxes: normal, hot, focused, disabled cells (corner 3)."""
    p = Pixels(w * 4, h)
    borders = [0xFFCCD3CE, 0xFF7CC79A, GREEN, 0xFFE1E4E2]
    backs = [WHITE, WHITE, WHITE, 0xFFF4F5F4]
    for i in range(4):
        fill_round_rect(p, i * w, 0, w, h, 3, backs[i], borders[i])
    return p


def ico(pictures):
    """An .ico of 32-bpp BMP images (with their AND masks), one per picture."""
    header = struct.pack("<HHH", 0, 1, len(pictures))
    entries = b""
    blobs = b""
    offset = 6 + 16 * len(pictures)
    for p in pictures:
        w, h = p.w, p.h
        bmp = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        rows = b""
        for y in reversed(range(h)):
            for x in range(w):
                r, g, b, a = p.px[y * w + x]
                rows += bytes(int(round(v * 255)) for v in (b, g, r, a))
        mask_stride = ((w + 31) // 32) * 4
        mask = b"\x00" * (mask_stride * h)
        blob = bmp + rows + mask
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return header + entries + blobs


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "qvbugreport", "images")
    os.makedirs(out, exist_ok=True)
    pictures = {
        "warning.png": warning_sign(),
        "logo.png": logo(),
        "btn_send.png": send_button(),
        "input_frame.png": input_frame(),
    }
    for name, picture in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(picture.png())
    icon_dir = os.path.join(here, "..", "bugreport", "resources")
    os.makedirs(icon_dir, exist_ok=True)
    with open(os.path.join(icon_dir, "qvbugreport.ico"), "wb") as f:
        f.write(ico([app_icon(32), app_icon(16), app_icon(48)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
