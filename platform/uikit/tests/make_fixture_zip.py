#!/usr/bin/env python3
"""Writes the kit's fixture archive (and its PNG alone) with Python's own zip and PNG encoders, so the kit's
reader and decoder are checked against an independent writer. Contents are mirrored in
uizip_test.cpp and uirender_test.cpp."""
import struct
import sys
import zipfile
import zlib


def png_rgba(width, height, pixels):
    rows = b"".join(b"\x00" + bytes(sum(pixels[y * width:(y + 1) * width], ())) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main(out, png_out):
    alpha = png_rgba(2, 2, [(200, 100, 50, 128), (0, 255, 0, 255), (10, 20, 30, 0), (255, 255, 255, 64)])
    with open(png_out, "wb") as f:
        f.write(alpha)
    big = "<Window>" + "<Label text='x'/>" * 2000 + "</Window>"
    index = ('<?xml version="1.0" encoding="utf-8"?>\n<!-- index -->\n<Resources>'
             '<Image id="IDB_ALPHA" path="images/alpha.png"/><Text id="T1" value="中文"/></Resources>')
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(zipfile.ZipInfo("images/"), b"")
        z.writestr("resources.xml", index.encode("utf-8"), compress_type=zipfile.ZIP_STORED)
        z.writestr("images/alpha.png", alpha, compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("layouts/Big.xml", big.encode("utf-8"), compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("皮肤/说明.txt", "说明".encode("utf-8"), compress_type=zipfile.ZIP_DEFLATED)
        z.writestr("empty.txt", b"", compress_type=zipfile.ZIP_DEFLATED)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
