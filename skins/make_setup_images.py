#!/usr/bin/env python3
"""Draws the installer skin's pictures (skins/setup/images) as PNG files.

make_setup_images.py [OUTPUT_FOLDER]   (default: setup/images beside this script)
Plain anti-aliased shapes, drawn with the shared skin's helpers so that the skin carries no
picture of unknown origin. Run it again after changing a shape and commit the PNG files.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_images import Pixels, arc, clamp, disc, fill_round_rect, line, WHITE  # noqa: E402


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    """Two ARGB colours mixed channel by channel."""
    out = 0
    for shift in (24, 16, 8, 0):
        v = int(round(lerp((c0 >> shift) & 0xFF, (c1 >> shift) & 0xFF, t)))
        out |= v << shift
    return out


def banner(w=560, h=230):
    """The blue top of the welcome, progress and finish pages: a diagonal gradient with soft
    rings and a row of stylised servers under a cloud on the right."""
    p = Pixels(w, h)
    top, bottom = 0xFF1B4FA8, 0xFF2C8AE8
    for y in range(h):
        for x in range(w):
            t = clamp((x / w) * 0.45 + (y / h) * 0.55)
            p.blend(x, y, mix(top, bottom, t), 1.0)
    # Soft rings in the background.
    for (cx, cy, r, a) in [(80, 200, 150, 0x14), (470, -20, 170, 0x12), (520, 210, 90, 0x10)]:
        for y in range(max(0, int(cy - r - 2)), min(h, int(cy + r + 3))):
            for x in range(max(0, int(cx - r - 2)), min(w, int(cx + r + 3))):
                d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r)
                p.blend(x, y, (a << 24) | 0xFFFFFF, clamp(9 - d) / 9.0)
    # Dotted grid, lower left.
    for gy in range(150, 226, 12):
        for gx in range(18, 150, 12):
            disc(p, gx, gy, 1.1, 0x30FFFFFF)
    # Servers: three stacked units with lights.
    ox, oy = 400, 96
    for i in range(3):
        y = oy + i * 30
        fill_round_rect(p, ox, y, 118, 24, 5, 0x33FFFFFF, 0x66FFFFFF)
        for k in range(3):
            line(p, ox + 14, y + 8 + k * 4, ox + 60, y + 8 + k * 4, 1.2, 0x59FFFFFF)
        disc(p, ox + 96, y + 12, 3.2, 0xFF5CE0A0)
        disc(p, ox + 106, y + 12, 3.2, 0xCCFFFFFF)
    # A cloud above them.
    cloud = 0xFF5F9BE6  # opaque: overlapping parts must not add up
    for (cx, cy, r) in [(430, 66, 20), (458, 54, 27), (488, 66, 19)]:
        disc(p, cx, cy, r, cloud)
    fill_round_rect(p, 410, 62, 98, 24, 12, cloud)
    # The link from cloud to servers.
    line(p, 459, 86, 459, 96, 2.0, 0x66FFFFFF)
    return p


def logo(size=64):
    """The product mark: a white rounded square with a blue ring and tail (a "Q")."""
    p = Pixels(size, size)
    fill_round_rect(p, 0, 0, size, size, 14, 0xFFFFFFFF)
    c = size / 2.0
    arc(p, c, c - 1, 17, 0, math.pi * 2, 6.5, 0xFF2B79D0, steps=64)
    line(p, c + 7, c + 7, c + 18, c + 18, 6.5, 0xFF2B79D0)
    disc(p, c, c - 1, 5, 0xFF5CC2FF)
    return p


def check_sprite(radio, cell=16):
    """Normal, hot, selected and selected-hot cells."""
    p = Pixels(cell * 4, cell)
    blue, blue_hot = 0xFF2B79D0, 0xFF3A8DE6
    for i in range(4):
        ox = i * cell
        selected = i >= 2
        hot = i % 2 == 1
        border = (blue_hot if hot else 0xFFA7B4C4) if not selected else (blue_hot if hot else blue)
        if radio:
            disc(p, ox + 8, 8, 7.5, border)
            disc(p, ox + 8, 8, 6.4, 0xFFFFFFFF)
            if selected:
                disc(p, ox + 8, 8, 3.8, blue_hot if hot else blue)
        else:
            if selected:
                fill_round_rect(p, ox, 0, cell, cell, 3, blue_hot if hot else blue)
                line(p, ox + 3.6, 8.2, ox + 6.8, 11.4, 1.8, WHITE)
                line(p, ox + 6.8, 11.4, ox + 12.6, 4.8, 1.8, WHITE)
            else:
                fill_round_rect(p, ox, 0, cell, cell, 3, 0xFFFFFFFF, border)
    return p


def bar(color, w=20, h=10):
    p = Pixels(w, h)
    fill_round_rect(p, 0, 0, w, h, 5, color)
    return p


def result_icon(ok, size=40):
    p = Pixels(size, size)
    c = size / 2.0
    disc(p, c, c, c - 0.5, 0xFF2DB55D if ok else 0xFFE5484D)
    if ok:
        line(p, c - 9, c + 0.5, c - 2.5, c + 7, 3.4, WHITE)
        line(p, c - 2.5, c + 7, c + 9.5, c - 6, 3.4, WHITE)
    else:
        line(p, c - 7, c - 7, c + 7, c + 7, 3.4, WHITE)
        line(p, c + 7, c - 7, c - 7, c + 7, 3.4, WHITE)
    return p


def folder_icon(size=18):
    p = Pixels(size, size)
    fill_round_rect(p, 1, 3, 8, 4, 1.5, 0xFFF2B844)
    fill_round_rect(p, 1, 5, 16, 11, 2, 0xFFF5C452)
    return p


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "setup", "images")
    pictures = {
        "banner.png": banner(),
        "logo.png": logo(),
        "check.png": check_sprite(False),
        "radio.png": check_sprite(True),
        "progress_back.png": bar(0xFFE3E9F1),
        "progress_fore.png": bar(0xFF2B79D0),
        "success.png": result_icon(True),
        "failure.png": result_icon(False),
        "folder.png": folder_icon(),
    }
    for name, picture in pictures.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(picture.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
