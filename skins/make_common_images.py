#!/usr/bin/env python3
"""Draws the shared skin's pictures (skins/common/images) as PNG files.

make_common_images.py [OUTPUT_FOLDER]   (default: common/images beside this script)
The pictures are plain anti-aliased shapes, drawn here so that the skin carries no picture of
unknown origin. Run it again after changing a shape and commit the PNG files it writes.
"""
import math
import os
import struct
import sys
import zlib


class Pixels:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [(0, 0, 0, 0)] * (w * h)  # straight (not premultiplied) r, g, b, a in 0..1

    def blend(self, x, y, argb, cover):
        if x < 0 or y < 0 or x >= self.w or y >= self.h or cover <= 0:
            return
        sa = ((argb >> 24) & 0xFF) / 255.0 * min(1.0, cover)
        sr, sg, sb = ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0
        dr, dg, db, da = self.px[y * self.w + x]
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        mix = lambda s, d: (s * sa + d * da * (1 - sa)) / oa
        self.px[y * self.w + x] = (mix(sr, dr), mix(sg, dg), mix(sb, db), oa)

    def png(self):
        raw = b""
        for y in range(self.h):
            raw += b"\x00"
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                raw += bytes(int(round(v * 255)) for v in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def clamp(v, lo=0.0, hi=1.0):
    return max(lo, min(hi, v))


def round_rect_distance(x, y, l, t, r, b, rad):
    cx = max(l + rad, min(x, r - rad))
    cy = max(t + rad, min(y, b - rad))
    return math.hypot(x - cx, y - cy) - rad


def fill_round_rect(p, ox, oy, w, h, rad, color, border=0):
    for y in range(h):
        for x in range(w):
            d = round_rect_distance(x + 0.5, y + 0.5, 0, 0, w, h, rad)
            cover = clamp(0.5 - d)
            if cover <= 0:
                continue
            p.blend(ox + x, oy + y, color, cover)
            if border:
                p.blend(ox + x, oy + y, border, clamp(1.0 - abs(d + 0.5)))


def disc(p, cx, cy, r, color):
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r
            p.blend(x, y, color, clamp(0.5 - d))


def line(p, x0, y0, x1, y1, width, color):
    dx, dy = x1 - x0, y1 - y0
    len2 = dx * dx + dy * dy
    for y in range(int(min(y0, y1) - width - 1), int(max(y0, y1) + width + 2)):
        for x in range(int(min(x0, x1) - width - 1), int(max(x0, x1) + width + 2)):
            px, py = x + 0.5, y + 0.5
            t = clamp(((px - x0) * dx + (py - y0) * dy) / len2) if len2 > 0 else 0
            d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
            p.blend(x, y, color, clamp(width / 2 + 0.5 - d))


def arc(p, cx, cy, r, a0, a1, width, color, steps=24):
    pts = [(cx + r * math.cos(a0 + (a1 - a0) * i / steps), cy + r * math.sin(a0 + (a1 - a0) * i / steps))
           for i in range(steps + 1)]
    for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
        line(p, xa, ya, xb, yb, width, color)


WHITE = 0xFFFFFFFF


def icon(kind):
    p = Pixels(35, 35)
    colors = {"success": 0xFF2DB55D, "warning": 0xFFF5A623, "error": 0xFFE5484D, "unknown": 0xFF2B79D0}
    disc(p, 17.5, 17.5, 16.5, colors[kind])
    if kind == "success":
        line(p, 10, 18, 15.5, 23.5, 3.2, WHITE)
        line(p, 15.5, 23.5, 25.5, 12.5, 3.2, WHITE)
    elif kind == "warning":
        line(p, 17.5, 9, 17.5, 20.5, 3.4, WHITE)
        disc(p, 17.5, 26, 2.1, WHITE)
    elif kind == "error":
        line(p, 11.5, 11.5, 23.5, 23.5, 3.2, WHITE)
        line(p, 23.5, 11.5, 11.5, 23.5, 3.2, WHITE)
    else:
        arc(p, 17.5, 13.5, 5, math.pi * 1.05, math.pi * 2.35, 3.0, WHITE)
        line(p, 19.4, 17.8, 17.5, 19.8, 3.0, WHITE)
        line(p, 17.5, 19.8, 17.5, 21.5, 3.0, WHITE)
        disc(p, 17.5, 26.5, 2.0, WHITE)
    return p


def tip():
    p = Pixels(120, 40)
    fill_round_rect(p, 0, 0, 120, 40, 8, 0xD9202225)
    return p


def shadow(reach=6, corner=8):
    size = 3 * corner
    p = Pixels(size, size)
    inner = corner - (corner - reach)  # the frame's edge lies `reach` pixels in
    for y in range(size):
        for x in range(size):
            d = round_rect_distance(x + 0.5, y + 0.5, reach, reach, size - reach, size - reach, 3)
            t = max(0.0, 1.0 - max(d, 0.0) / reach)
            if t > 0:
                p.blend(x, y, 0xFF000000, 0.32 * t * t)
    return p


def caption_sprite(glyph, size=26):
    """Normal, hot and pushed cells side by side."""
    p = Pixels(size * 3, size)
    close = glyph == "close"
    backs = [0, 0xFFE81123 if close else 0x33FFFFFF, 0xFFB0101C if close else 0x55FFFFFF]
    c = size / 2.0
    for i, back in enumerate(backs):
        ox = i * size
        if back:
            fill_round_rect(p, ox + 1, 1, size - 2, size - 2, 3, back)
        if glyph == "close":
            line(p, ox + c - 4.5, c - 4.5, ox + c + 4.5, c + 4.5, 1.4, WHITE)
            line(p, ox + c + 4.5, c - 4.5, ox + c - 4.5, c + 4.5, 1.4, WHITE)
        elif glyph == "min":
            line(p, ox + c - 5, c + 0.5, ox + c + 5, c + 0.5, 1.4, WHITE)
        elif glyph == "max":
            for (a, b, cc, d) in [(-5, -5, 5, -5), (5, -5, 5, 5), (5, 5, -5, 5), (-5, 5, -5, -5)]:
                line(p, ox + c + a, c + b, ox + c + cc, c + d, 1.3, WHITE)
        elif glyph == "restore":
            for (a, b, cc, d) in [(-5, -2, 3, -2), (3, -2, 3, 6), (3, 6, -5, 6), (-5, 6, -5, -2)]:
                line(p, ox + c + a, c + b, ox + c + cc, c + d, 1.3, WHITE)
            for (a, b, cc, d) in [(-2, -5, 6, -5), (6, -5, 6, 3)]:
                line(p, ox + c + a, c + b, ox + c + cc, c + d, 1.3, WHITE)
    return p


def button_sprite(fills, borders, cell=20):
    """Normal, hot, pushed and disabled cells; drawn with corner 4 slicing."""
    p = Pixels(cell * 4, cell)
    for i in range(4):
        fill_round_rect(p, i * cell, 0, cell, cell, 3, fills[i], borders[i])
    return p


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "common", "images")
    pictures = {
        "messagebox/success.png": icon("success"),
        "messagebox/warning.png": icon("warning"),
        "messagebox/error.png": icon("error"),
        "messagebox/unknown.png": icon("unknown"),
        "messagebox/tip.png": tip(),
        "window/shadow.png": shadow(),
        "window/btn_close.png": caption_sprite("close"),
        "window/btn_min.png": caption_sprite("min"),
        "window/btn_max.png": caption_sprite("max"),
        "window/btn_restore.png": caption_sprite("restore"),
        "control/btn_primary.png": button_sprite(
            [0xFF2B79D0, 0xFF3A8DE6, 0xFF1E5EA6, 0xFFA9C4E4],
            [0xFF2368B5, 0xFF2B79D0, 0xFF1A528F, 0xFF9DB8D8]),
        "control/btn_plain.png": button_sprite(
            [0xFFFFFFFF, 0xFFF0F6FD, 0xFFE1E8F0, 0xFFF2F2F2],
            [0xFFB9C3CF, 0xFF2B79D0, 0xFF8E9BAA, 0xFFD6D6D6]),
    }
    for name, picture in pictures.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(picture.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
