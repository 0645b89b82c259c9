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


# Archives written by hand: records that overlap, and entries that inflate far beyond their size.
import struct
import zlib


def local_record(name, method, crc, csize, usize, data):
    n = name.encode()
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc, csize, usize,
                       len(n), 0) + n + data


def central_record(name, method, crc, csize, usize, offset):
    n = name.encode()
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc, csize,
                       usize, len(n), 0, 0, 0, 0, 0, offset) + n


def hand_zip(path, locals_, centrals):
    """locals_: (name, method, crc, csize, usize, data); centrals: the same without data plus
    the index of the local record they point at."""
    body = b""
    offsets = []
    for record in locals_:
        offsets.append(len(body))
        body += local_record(*record)
    directory = b""
    for name, method, crc, csize, usize, target in centrals:
        directory += central_record(name, method, crc, csize, usize, offsets[target])
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(centrals), len(centrals),
                      len(directory), len(body), 0)
    open(os.path.join(out, path), "wb").write(body + directory + end)


def deflate_raw(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


MIB = 1 << 20
zeros_deflated = deflate_raw(bytes(MIB))
zeros_crc = zlib.crc32(bytes(MIB))
# One 1 MiB record listed 1024 times under different names: 1 GiB from a small archive.
hand_zip("shared_record.zip", [("a.bin", 8, zeros_crc, len(zeros_deflated), MIB, zeros_deflated)],
         [("f%04d.bin" % i, 8, zeros_crc, len(zeros_deflated), MIB, 0) for i in range(1024)])
# The first entry's recorded data runs over the second entry's record.
small = deflate_raw(b"x" * 1000)
small_crc = zlib.crc32(b"x" * 1000)
hand_zip("overlapping_data.zip",
         [("a.txt", 8, small_crc, len(small), 1000, small),
          ("b.txt", 8, small_crc, len(small), 1000, small)],
         [("a.txt", 8, small_crc, len(small) + 40, 1000, 0),
          ("b.txt", 8, small_crc, len(small), 1000, 1)])

# 1 GiB of zeros in about 1 MiB of deflate data: blocks ended by a full flush repeat exactly.
c = zlib.compressobj(9, zlib.DEFLATED, -15)
unit = c.compress(bytes(MIB)) + c.flush(zlib.Z_FULL_FLUSH)
bomb = unit * 1024 + c.flush()
bomb_crc = 0
for _ in range(1024):
    bomb_crc = zlib.crc32(bytes(MIB), bomb_crc)
# Honest about its size, which is beyond what the installer unpacks.
hand_zip("bomb_declared.zip", [("bomb.bin", 8, bomb_crc, len(bomb), 1 << 30, bomb)],
         [("bomb.bin", 8, bomb_crc, len(bomb), 1 << 30, 0)])
# Claims 1 MiB: the data must be cut off once it outgrows that.
hand_zip("bomb_lying.zip", [("bomb.bin", 8, zeros_crc, len(bomb), MIB, bomb)],
         [("bomb.bin", 8, zeros_crc, len(bomb), MIB, 0)])
# 64 MiB of zeros in 64 KiB: a legitimate entry far larger than the reader's chunk.
big = deflate_raw(bytes(64 * MIB))
hand_zip("big_zeros.zip", [("big.bin", 8, zlib.crc32(bytes(64 * MIB)), len(big), 64 * MIB, big)],
         [("big.bin", 8, zlib.crc32(bytes(64 * MIB)), len(big), 64 * MIB, 0)])
