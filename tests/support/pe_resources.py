#!/usr/bin/env python3
"""Reads the resources of a built Windows program: its version data and its manifest.

  pe_resources.py show PROGRAM
  pe_resources.py check PROGRAM --version a.b.c.d --level none|requireAdministrator
                        --common-controls 0|1
"""
import argparse
import re
import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a PE file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, opt_size = struct.unpack_from("<H12xH", data, pe + 6)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        dirs = opt + (112 if magic == 0x20B else 96)
        self.rsrc_rva, self.rsrc_size = struct.unpack_from("<II", data, dirs + 2 * 8)
        self.sections = []
        table = opt + opt_size
        for i in range(sections):
            va_size, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((va, max(va_size, raw_size), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address outside every section")

    def resources(self):
        """{(type, name): bytes} of the first language of each resource."""
        found = {}
        if not self.rsrc_rva:
            return found
        base = self.offset(self.rsrc_rva)

        def entries(at):
            named, ids = struct.unpack_from("<12xHH", self.data, base + at)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                yield name & 0x7FFFFFFF if not name & 0x80000000 else ("named", name), target

        for rtype, t in entries(0):
            for rname, n in entries(t & 0x7FFFFFFF):
                for _lang, leaf in entries(n & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + (leaf & 0x7FFFFFFF))
                    start = self.offset(rva)
                    found.setdefault((rtype, rname), self.data[start:start + size])
        return found


def version_info(blob):
    """(fixed version text, {string name: value}) of a VS_VERSIONINFO block."""
    strings = {}
    fixed = None

    def node(at, end):
        length, value_length, kind = struct.unpack_from("<HHH", blob, at)
        key_end = at + 6
        while blob[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = blob[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        return length, value_length, kind, key, value_at

    def walk(at, end, path):
        nonlocal fixed
        while at + 6 <= end:
            length, value_length, kind, key, value_at = node(at, end)
            if length == 0:
                break
            node_end = at + length
            if key == "VS_VERSION_INFO" and value_length >= 52:
                sig, _, ms, ls = struct.unpack_from("<IIII", blob, value_at)
                if sig == 0xFEEF04BD:
                    fixed = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            children = value_at + (value_length * 2 if kind == 1 else value_length)
            if len(path) == 3 and path[1] == "StringFileInfo":
                text = blob[value_at:value_at + value_length * 2].decode("utf-16-le")
                strings[key] = text.rstrip("\0")
            else:
                walk((children + 3) & ~3, node_end, path + [key])
            at = (node_end + 3) & ~3

    walk(0, len(blob), [])
    return fixed, strings


def read(program):
    with open(program, "rb") as f:
        image = PeImage(f.read())
    res = image.resources()
    version = next((v for (t, _), v in res.items() if t == RT_VERSION), None)
    manifest = next((v for (t, _), v in res.items() if t == RT_MANIFEST), None)
    manifests = sum(1 for (t, _) in res if t == RT_MANIFEST)
    if manifests > 1:
        raise ValueError("%d manifests: the loader applies only one" % manifests)
    fixed, strings = version_info(version) if version else (None, {})
    return fixed, strings, manifest.decode("utf-8") if manifest else None


def check(args):
    fixed, strings, manifest = read(args.program)
    problems = []
    if fixed != args.version:
        problems.append("fixed file version %r, expected %r" % (fixed, args.version))
    for name in ("FileVersion", "ProductVersion"):
        if strings.get(name) != args.version:
            problems.append("%s %r, expected %r" % (name, strings.get(name), args.version))
    for name in ("ProductName", "CompanyName", "FileDescription", "OriginalFilename"):
        if not strings.get(name):
            problems.append("no %s" % name)
    if manifest is None:
        problems.append("no manifest")
    else:
        levels = re.findall(r'requestedExecutionLevel\s+level="([^"]+)"', manifest)
        if (levels[0] if levels else "none") != args.level:
            problems.append("execution level %s, expected %s" % (levels or "none", args.level))
        controls = "Microsoft.Windows.Common-Controls" in manifest
        if controls != bool(args.common_controls):
            problems.append("common controls v6: %s, expected %s" % (controls, bool(args.common_controls)))
        for os_id in ("35138b9a-5d96-4fbd-8e2d-a2440225f93a", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"):
            if os_id not in manifest:
                problems.append("supported OS %s not declared" % os_id)
        if re.search(r"dpiAware|dpiAwareness", manifest):
            problems.append("declares DPI awareness")
    for p in problems:
        print("%s: %s" % (args.program, p))
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    show = sub.add_parser("show")
    show.add_argument("program")
    chk = sub.add_parser("check")
    chk.add_argument("program")
    chk.add_argument("--version", required=True)
    chk.add_argument("--level", required=True)
    chk.add_argument("--common-controls", type=int, required=True)
    args = parser.parse_args()
    if args.command == "show":
        fixed, strings, manifest = read(args.program)
        print("version", fixed)
        for k, v in strings.items():
            print("  %s = %s" % (k, v))
        print(manifest or "no manifest")
        return 0
    return check(args)


if __name__ == "__main__":
    sys.exit(main())
