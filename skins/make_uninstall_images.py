#!/usr/bin/env python3
"""Draws the uninstaller's pictures (skins/uninstall/images) as PNG files.

make_uninstall_images.py [OUTPUT_FOLDER]   (default: uninstall/images beside this script)
Plain anti-aliased shapes in the uninstaller's green, drawn with the shared skin's helpers, so
that the skin carries no picture of unknown origin. Run it again after changing a shape and
commit the PNG files it writes.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_images import (Pixels, arc, button_sprite, clamp, disc, fill_round_rect,  # noqa: E402
                                line, round_rect_distance)

GREEN = 0xFF00CC66
GREEN_HOT = 0xFF1AD977
GREEN_DARK = 0xFF00A852
WHITE = 0xFFFFFFFF


def mix(a, b, t):
    out = 0
    for shift in (24, 16, 8, 0):
        ca, cb = (a >> shift) & 0xFF, (b >> shift) & 0xFF
        out |= int(round(ca + (cb - ca) * t)) << shift
    return out


def gradient(w, h, top, bottom):
    p = Pixels(w, h)
    for y in range(h):
        c = mix(top, bottom, y / max(1, h - 1))
        for x in range(w):
            p.blend(x, y, c, 1.0)
    return p


def ring(p, cx, cy, r, width, color):
    for y in range(int(cy - r - width), int(cy + r + width + 2)):
        for x in range(int(cx - r - width), int(cx + r + width + 2)):
            d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r)
            p.blend(x, y, color, clamp(width / 2 + 0.5 - d))


def frame_background(w, h, accent):
    """The light background of the progress and finish pages, with soft rings at the side."""
    p = gradient(w, h, 0xFFFFFFFF, 0xFFEFFAF4)
    ring(p, w - 40, 30, 90, 18, accent)
    ring(p, 30, h - 10, 70, 12, accent)
    return p


def logo(size_w=145, size_h=142):
    p = Pixels(size_w, size_h)
    cx, cy, r = size_w / 2.0, size_h / 2.0, min(size_w, size_h) / 2.0 - 3
    disc(p, cx, cy + 2, r, 0x22000000)  # a soft shadow under the badge
    disc(p, cx, cy, r, GREEN)
    disc(p, cx - r * 0.18, cy - r * 0.22, r * 0.62, 0x18FFFFFF)
    ring(p, cx, cy - 4, r * 0.42, 11, WHITE)
    line(p, cx + r * 0.16, cy + r * 0.18, cx + r * 0.46, cy + r * 0.48, 11, WHITE)
    return p


def section_picture(w=312, h=238):
    """Page 1: a screen with the product's badge and a box being carried away."""
    p = Pixels(w, h)
    # the monitor
    fill_round_rect(p, 40, 30, 200, 134, 10, 0x40FFFFFF, WHITE)
    fill_round_rect(p, 52, 42, 176, 110, 6, 0xFFFFFFFF)
    fill_round_rect(p, 120, 164, 40, 18, 2, 0xCCFFFFFF)
    fill_round_rect(p, 96, 182, 88, 8, 4, 0xCCFFFFFF)
    # the badge on the screen
    disc(p, 140, 97, 38, GREEN)
    ring(p, 140, 95, 16, 6, WHITE)
    line(p, 147, 102, 158, 113, 6, WHITE)
    # a box leaving to the right with motion lines
    fill_round_rect(p, 224, 120, 62, 52, 6, 0xFFFFD25C, 0xFFE0A800)
    line(p, 224, 138, 286, 138, 2, 0xFFE0A800)
    line(p, 255, 120, 255, 138, 2, 0xFFE0A800)
    for i, y in enumerate((132, 150, 166)):
        line(p, 196 - i * 6, y, 214, y, 3, 0x99FFFFFF)
    # small sparkles
    for (x, y, r) in ((34, 20, 3), (270, 60, 4), (290, 200, 3), (20, 190, 2.5)):
        disc(p, x, y, r, 0xBBFFFFFF)
    return p


def success_icon(size=48):
    p = Pixels(size, size)
    c = size / 2.0
    disc(p, c, c, c - 1, GREEN)
    line(p, c * 0.55, c * 1.02, c * 0.88, c * 1.35, 4, WHITE)
    line(p, c * 0.88, c * 1.35, c * 1.48, c * 0.70, 4, WHITE)
    return p


def caption_sprite(glyph, size=26):
    """Normal, hot and pushed cells for the caption buttons on the green title bar."""
    p = Pixels(size * 3, size)
    backs = [0, 0x33FFFFFF if glyph == "min" else 0xFFE81123,
             0x55FFFFFF if glyph == "min" else 0xFFB0101C]
    c = size / 2.0
    for i, back in enumerate(backs):
        ox = i * size
        if back:
            fill_round_rect(p, ox + 1, 1, size - 2, size - 2, 3, back)
        if glyph == "close":
            line(p, ox + c - 4.5, c - 4.5, ox + c + 4.5, c + 4.5, 1.5, WHITE)
            line(p, ox + c + 4.5, c - 4.5, ox + c - 4.5, c + 4.5, 1.5, WHITE)
        else:
            line(p, ox + c - 5, c + 0.5, ox + c + 5, c + 0.5, 1.5, WHITE)
    return p


def check_sprite(cell=16):
    """Unchecked normal, unchecked hot, checked normal, checked hot."""
    p = Pixels(cell * 4, cell)
    for i in range(4):
        ox = i * cell
        checked = i >= 2
        border = GREEN if (i % 2 == 1 or checked) else 0xFFB5BDC5
        fill = GREEN if checked else WHITE
        fill_round_rect(p, ox + 1, 1, cell - 2, cell - 2, 3, fill, border)
        if checked:
            line(p, ox + 4.2, 8.2, ox + 6.8, 10.8, 1.8, WHITE)
            line(p, ox + 6.8, 10.8, ox + 11.8, 5.2, 1.8, WHITE)
    return p


def radio_sprite(on_green, cell=18):
    """Normal, selected and disabled cells."""
    p = Pixels(cell * 3, cell)
    c = cell / 2.0
    for i in range(3):
        ox = i * cell
        if on_green:
            ring_color = 0xFFFFFFFF if i < 2 else 0x88FFFFFF
            ring(p, ox + c, c, c - 2.5, 1.6, ring_color)
            if i == 1:
                disc(p, ox + c, c, c - 5.5, WHITE)
        else:
            ring(p, ox + c, c, c - 2.5, 1.6, GREEN if i == 1 else 0xFFB5BDC5)
            if i == 1:
                disc(p, ox + c, c, c - 5.5, GREEN)
    return p


def combo_sprite(w=40, h=32):
    """Normal, hot and pushed cells with the arrow; drawn with corner slicing."""
    p = Pixels(w * 3, h)
    borders = [0xFFC9D1D9, GREEN, GREEN_DARK]
    for i in range(3):
        ox = i * w
        fill_round_rect(p, ox, 0, w, h, 3, WHITE, borders[i])
        ax, ay = ox + w - 16, h / 2.0
        line(p, ax - 4, ay - 2, ax, ay + 2, 1.6, 0xFF7A8590)
        line(p, ax, ay + 2, ax + 4, ay - 2, 1.6, 0xFF7A8590)
    return p


def solid(w, h, color, rad=0):
    p = Pixels(w, h)
    fill_round_rect(p, 0, 0, w, h, rad, color)
    return p


def scroll_thumb(w=8, h=30, color=0xFFC4CCD4):
    """Normal, hot and pushed thumbs stacked in one row."""
    p = Pixels(w * 3, h)
    for i, c in enumerate((color, 0xFFA9B3BD, 0xFF8E99A4)):
        fill_round_rect(p, i * w + 1, 0, w - 2, h, (w - 2) / 2.0, c)
    return p


def progress(w, h, color, back):
    p = Pixels(w, h)
    fill_round_rect(p, 0, 0, w, h, h / 2.0, color)
    if not back:
        for y in range(h // 2):
            for x in range(w):
                p.blend(x, y, 0x30FFFFFF, clamp(0.5 - round_rect_distance(x + 0.5, y + 0.5, 0, 0, w, h, h / 2.0)))
    return p


def main(argv):
    out = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "uninstall", "images")
    pictures = {
        "control/2-buttom.png": button_sprite([GREEN, GREEN_HOT, GREEN_DARK, 0xFFA8E6C6],
                                              [0xFF00B85C, GREEN, 0xFF009147, 0xFF9AD9B8]),
        "control/btn_bk_big.png": button_sprite([GREEN, GREEN_HOT, GREEN_DARK, 0xFFA8E6C6],
                                                [0xFF00B85C, GREEN, 0xFF009147, 0xFF9AD9B8], 24),
        "control/check.png": check_sprite(),
        "control/radio.png": radio_sprite(False),
        "control/radio-1.png": radio_sprite(True),
        "control/Combo_bk.png": combo_sprite(),
        "control/combo_Itembk.png": solid(20, 20, 0xFFE6F9EF),
        "control/menu_item_hover.png": solid(20, 20, 0xFFD9F5E6),
        "control/scrollbar-1.png": solid(8, 8, 0x00FFFFFF),
        "control/scrollbar-2.png": solid(8, 8, 0x00FFFFFF),
        "control/scrollbar-3.png": scroll_thumb(),
        "control/scrollbar-4.png": solid(8, 30, 0xFFF1F3F5, 4),
        "top/frame_bk.png": frame_background(560, 348, 0x1400CC66),
        "top/frame_bk2.png": frame_background(560, 348, 0x2000CC66),
        "top/min.png": caption_sprite("min"),
        "top/close.png": caption_sprite("close"),
        "window/logo_big.png": logo(),
        "window/install_info_1.png": section_picture(),
        "window/section1-1.png": section_picture(),
        "window/success_ico.png": success_icon(),
        "content/progress_bk.png": progress(512, 12, 0xFFE3E8EC, True),
        "content/progress_bf.png": progress(512, 12, GREEN, False),
    }
    for name, picture in pictures.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(picture.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
