#!/usr/bin/env python3
"""Writes the ZIP archives the installer's reader is tested with (Python's zipfile is the
independent writer)."""
import os
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
T = (2020, 1, 1, 0, 0, 0)


def entry(z, name, data, method=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, T)
    info.compress_type = method
    z.writestr(info, data)


with zipfile.ZipFile(os.path.join(out, "mixed.zip"), "w") as z:
    entry(z, "stored.txt", b"stored content\r\n", zipfile.ZIP_STORED)
    entry(z, "deflated.bin", bytes(range(256)) * 64)
    entry(z, "empty.txt", b"")
    entry(z, "res/", b"", zipfile.ZIP_STORED)
    entry(z, "res/img/logo.txt", b"nested")
    entry(z, "\u6570\u636e/\u8bf4\u660e.txt", "\u4e2d\u6587".encode("utf-8"))

hostile_names = [
    "../evil.txt", "/abs.txt", "\\abs2.txt", "C:/drive.txt", "C:drive2.txt",
    "a/../../up.txt", "sub\\..\\..\\back.txt", "..\\win.txt", "dots./x.txt",
    "space /y.txt", "//server/share/z.txt", "stream.txt:hidden", "..",
]
with zipfile.ZipFile(os.path.join(out, "hostile.zip"), "w") as z:
    for name in hostile_names:
        entry(z, name, b"must not be written")
    entry(z, "ok/fine.txt", b"fine")
    entry(z, "a/./b.txt", b"dot segment")
    entry(z, "good.txt", b"good")

with zipfile.ZipFile(os.path.join(out, "badcrc.zip"), "w") as z:
    entry(z, "data.txt", b"some data that will not match its checksum")
raw = bytearray(open(os.path.join(out, "badcrc.zip"), "rb").read())
# Flip the stored CRC-32 in the local header (offset 14) and the central directory entry.
raw[14] ^= 0xFF
central = raw.rfind(b"PK\x01\x02")
raw[central + 16] ^= 0xFF
open(os.path.join(out, "badcrc.zip"), "wb").write(bytes(raw))

mixed = open(os.path.join(out, "mixed.zip"), "rb").read()
open(os.path.join(out, "truncated.zip"), "wb").write(mixed[: len(mixed) // 2])
