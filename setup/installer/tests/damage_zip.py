#!/usr/bin/env python3
"""damage_zip.py IN OUT NAME: copies a ZIP archive with the stored CRC-32 of entry NAME flipped
in its local header and its central directory record, so the entry fails its check."""
import struct
import sys


def main(source, target, name):
    raw = bytearray(open(source, "rb").read())
    wanted = name.encode("utf-8")
    at = raw.find(b"PK\x01\x02")
    while at >= 0:
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", raw, at + 28)
        if bytes(raw[at + 46:at + 46 + name_length]) == wanted:
            local = struct.unpack_from("<I", raw, at + 42)[0]
            raw[at + 16] ^= 0xFF
            raw[local + 14] ^= 0xFF
            open(target, "wb").write(bytes(raw))
            return 0
        at = raw.find(b"PK\x01\x02", at + 46 + name_length + extra_length + comment_length)
    print("no entry named %s" % name, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
