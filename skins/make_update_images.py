#!/usr/bin/env python3
"""Draws the updater skin's pictures (skins/update/images), its animated search picture and
the program's icon (update/resources/update.ico).

make_update_images.py   (writes beside this script and into update/resources)
Shapes are drawn here with the shared skin's helpers, so the skin carries no picture of
unknown origin. Run it again after changing a shape and commit what it writes.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_common_images import (Pixels, arc, button_sprite, clamp, disc,  # noqa: E402
                                fill_round_rect, line)

GREEN = 0xFF1FAA6B
GREEN_DARK = 0xFF168A56
GREEN_LIGHT = 0xFFE3F5EC
ORANGE = 0xFFF29B38
GREY = 0xFFB8C2CC
WHITE = 0xFFFFFFFF


def ring(p, cx, cy, r, width, color):
    arc(p, cx, cy, r, 0, 2 * math.pi, width, color, steps=72)


def logo(size=36):
    """A white badge with a green circular arrow: the updater's mark."""
    p = Pixels(size, size)
    s = size / 36.0
    fill_round_rect(p, 0, 0, size, size, 8 * s, WHITE)
    c = size / 2.0
    arc(p, c, c, 10 * s, math.radians(-60), math.radians(220), 3.2 * s, GREEN, steps=48)
    tip = (c + 10 * s * math.cos(math.radians(-60)), c + 10 * s * math.sin(math.radians(-60)))
    line(p, tip[0], tip[1], tip[0] - 6.5 * s, tip[1] - 1.0 * s, 3.0 * s, GREEN)
    line(p, tip[0], tip[1], tip[0] + 1.0 * s, tip[1] + 6.5 * s, 3.0 * s, GREEN)
    disc(p, c, c, 3.0 * s, GREEN)
    return p


def cloud(p, ox, oy, color):
    """A cloud about 112 x 72 pixels at ox, oy."""
    disc(p, ox + 36, oy + 40, 22, color)
    disc(p, ox + 62, oy + 28, 28, color)
    disc(p, ox + 86, oy + 44, 18, color)
    fill_round_rect(p, ox + 14, oy + 40, 88, 30, 15, color)


def download_picture(failed):
    p = Pixels(120, 96)
    cloud(p, 4, 4, GREY if failed else GREEN_LIGHT)
    if failed:
        disc(p, 66, 68, 20, ORANGE)
        line(p, 66, 56, 66, 71, 4.0, WHITE)
        disc(p, 66, 79, 2.6, WHITE)
    else:
        disc(p, 66, 68, 20, GREEN)
        line(p, 66, 55, 66, 77, 3.6, WHITE)
        line(p, 57, 69, 66, 78, 3.6, WHITE)
        line(p, 75, 69, 66, 78, 3.6, WHITE)
    return p


def updating_picture():
    p = Pixels(120, 96)
    cloud(p, 4, 4, GREEN_LIGHT)
    disc(p, 66, 68, 20, GREEN)
    line(p, 66, 79, 66, 58, 3.6, WHITE)
    line(p, 57, 66, 66, 57, 3.6, WHITE)
    line(p, 75, 66, 66, 57, 3.6, WHITE)
    return p


def success_picture():
    p = Pixels(96, 96)
    disc(p, 48, 48, 44, GREEN_LIGHT)
    disc(p, 48, 48, 34, GREEN)
    line(p, 32, 49, 44, 61, 6.0, WHITE)
    line(p, 44, 61, 66, 37, 6.0, WHITE)
    return p


def fail_tip():
    p = Pixels(20, 20)
    disc(p, 10, 10, 9, ORANGE)
    line(p, 10, 5, 10, 11.5, 2.2, WHITE)
    disc(p, 10, 14.8, 1.3, WHITE)
    return p


def progress_bar(color, width=256, height=8):
    p = Pixels(width, height)
    fill_round_rect(p, 0, 0, width, height, height / 2.0, color)
    return p


def search_frames(size=96, count=12):
    """Frames of a spinner: twelve dots around a ring, the bright one moving on."""
    frames = []
    c = size / 2.0
    for f in range(count):
        p = Pixels(size, size)
        fill_round_rect(p, 0, 0, size, size, 0, WHITE)
        ring(p, c, c, 40, 1.2, 0xFFE6ECEF)
        # A magnifier in the middle.
        ring(p, c - 4, c - 4, 13, 4.0, GREEN)
        line(p, c + 6, c + 6, c + 15, c + 15, 5.0, GREEN)
        for i in range(count):
            age = (f - i) % count
            alpha = 0.15 + 0.85 * clamp(1.0 - age / 6.0)
            a = 2 * math.pi * i / count - math.pi / 2
            color = (int(alpha * 255) << 24) | (GREEN & 0xFFFFFF)
            disc(p, c + 40 * math.cos(a), c + 40 * math.sin(a), 4.2, color)
        frames.append(p)
    return frames


# ---- GIF (GIF89a, one global palette, looping) ----

def opaque_rgb(p, x, y):
    """The pixel over white, 0..255 per channel."""
    r, g, b, a = p.px[y * p.w + x]
    return tuple(int(round((v * a + (1 - a)) * 255)) for v in (r, g, b))


def lzw(indices, min_bits):
    clear, end = 1 << min_bits, (1 << min_bits) + 1
    table = {(i,): i for i in range(clear)}
    bits, next_code = min_bits + 1, end + 1
    out, acc, nacc = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, nacc
        acc |= code << nacc
        nacc += bits
        while nacc >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nacc -= 8

    emit(clear)
    current = ()
    for index in indices:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << bits) and bits < 12:
                bits += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            bits, next_code = min_bits + 1, end + 1
        current = (index,)
    if current:
        emit(table[current])
    emit(end)
    if nacc:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(frames, delay_cs=8):
    w, h = frames[0].w, frames[0].h
    colors = {}
    pixels = []
    for p in frames:
        rows = []
        for y in range(h):
            for x in range(w):
                rgb = opaque_rgb(p, x, y)
                # 32 levels per channel keep the palette under 256 entries for these pictures.
                rgb = tuple(min(255, (v // 8) * 8 + 4) if v not in (0, 255) else v for v in rgb)
                rows.append(colors.setdefault(rgb, len(colors)))
        pixels.append(rows)
    if len(colors) > 256:
        raise SystemExit("too many colours for one palette: %d" % len(colors))
    palette = sorted(colors, key=colors.get) + [(0, 0, 0)] * (256 - len(colors))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0))
    for rgb in palette:
        out += bytes(rgb)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for rows in pixels:
        out += b"\x21\xF9\x04\x04" + struct.pack("<H", delay_cs) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        data = lzw(rows, 8)
        out.append(8)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out.append(len(block))
            out += block
        out.append(0)
    out.append(0x3B)
    return bytes(out)


def ico(pictures):
    """An icon file whose entries are PNG pictures (one per size)."""
    head = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    entries, blobs = b"", b""
    for p in pictures:
        data = p.png()
        entries += struct.pack("<BBBBHHII", p.w % 256, p.h % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return head + entries + blobs


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "update", "images")
    pictures = {
        "window/logo.png": logo(),
        "window/download.png": download_picture(False),
        "window/nodownload.png": download_picture(True),
        "window/updating.png": updating_picture(),
        "window/success.png": success_picture(),
        "window/failtip.png": fail_tip(),
        "control/progress_bk.png": progress_bar(0xFFE4EAEE),
        "control/progress_fore.png": progress_bar(GREEN),
        "control/btn_green.png": button_sprite(
            [GREEN, 0xFF27BF7A, GREEN_DARK, 0xFFA8D9C1],
            [GREEN_DARK, GREEN, 0xFF116E45, 0xFF9CCFB6]),
        "control/btn_white.png": button_sprite(
            [WHITE, 0xFFF1FAF5, 0xFFE2F2E9, 0xFFF2F2F2],
            [0xFFB8C7BF, GREEN, 0xFF8FA79A, 0xFFD6D6D6]),
    }
    for name, picture in pictures.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(picture.png())
    with open(os.path.join(out, "window", "seek_gif.gif"), "wb") as f:
        f.write(gif(search_frames()))
    icon_path = os.path.join(here, os.pardir, "update", "resources", "update.ico")
    with open(icon_path, "wb") as f:
        f.write(ico([logo(48), logo(32), logo(16)]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
