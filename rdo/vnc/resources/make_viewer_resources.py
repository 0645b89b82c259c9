#!/usr/bin/env python3
"""Writes the viewer's resources into a folder: its icon (id 104), a transparent 32x32
cursor with its hot spot at (15, 15) (id 132) and the resource script that names them.

  make_viewer_resources.py OUT_DIR
"""
import os
import struct
import sys


def bitmap_header(width, height, bits, image_bytes):
    # Icon and cursor images store the colour and mask bitmaps stacked: twice the height.
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, image_bytes, 0, 0, 0, 0)


def icon_and_cursor_file(kind, width, height, hot_or_planes, bits_or_hot, image):
    header = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", width, height, 0, 0, hot_or_planes, bits_or_hot, len(image), 6 + 16)
    return header + entry + image


def transparent_cursor():
    w = h = 32
    row = 4  # 32 one-bit pixels
    xor = b"\0" * (row * h)    # colour: black
    mask = b"\xff" * (row * h)  # every pixel keeps the screen: nothing shows
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = bitmap_header(w, h, 1, len(xor) + len(mask)) + palette + xor + mask
    return icon_and_cursor_file(2, w, h, 15, 15, image)


def viewer_icon():
    w = h = 32
    pixels = []
    for y in range(h - 1, -1, -1):  # bottom-up rows
        for x in range(w):
            if 3 <= x <= 28 and 5 <= y <= 22:
                inner = 5 <= x <= 26 and 7 <= y <= 20
                colour = 0xFF2F80ED if inner else 0xFF1B2A3A  # screen and frame
            elif 13 <= x <= 18 and 23 <= y <= 26 or 9 <= x <= 22 and 26 <= y <= 27:
                colour = 0xFF1B2A3A  # stand
            else:
                colour = 0x00000000
            pixels.append(struct.pack("<I", colour))
    xor = b"".join(pixels)
    mask = b"\0" * (4 * h)  # the alpha channel decides
    image = bitmap_header(w, h, 32, len(xor) + len(mask)) + xor + mask
    return icon_and_cursor_file(1, w, h, 1, 32, image)


def main(out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "viewer.ico"), "wb") as f:
        f.write(viewer_icon())
    with open(os.path.join(out, "transparent.cur"), "wb") as f:
        f.write(transparent_cursor())
    with open(os.path.join(out, "vnc_viewer.rc"), "w") as f:
        f.write('104 ICON "viewer.ico"\n132 CURSOR "transparent.cur"\n')
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
