#!/usr/bin/env python3
"""Reads the DLLs a built Windows program imports: its import table (loaded before the program's
first line runs) and its delay-import table (loaded at the first call).

  pe_imports.py show PROGRAM
  pe_imports.py check PROGRAM... [--delay-loaded NAME...] [--optional PROGRAM...]

check: a program that runs elevated may import statically only the DLLs known on Windows 7, 8
and 10 alike (Windows maps those from the system folder whatever the program's folder holds),
and comctl32 only when its manifest binds common controls version 6 (then the side-by-side copy
is used); it may delay-load only the NAMEs given (loaded from the system folder by full path).
A PROGRAM given with --optional is checked when it exists (the other target's build). Exit code
1 on any finding, one line per finding.
"""
import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_resources  # noqa: E402

# The DLLs named in the KnownDLLs list of Windows 7, 8 and 10 alike (and ntdll, which every
# process maps from the system folder first). Left out as known on some of them only: combase,
# coml2, gdiplus and shcore (not on Windows 7), iertutil, lpk, urlmon, usp10 and wininet (not
# on Windows 10).
KNOWN_DLLS = {
    "advapi32", "clbcatq", "comdlg32", "difxapi", "gdi32", "imagehlp", "imm32", "kernel32",
    "msctf", "msvcrt", "normaliz", "nsi", "ntdll", "ole32", "oleaut32", "psapi", "rpcrt4",
    "sechost", "setupapi", "shell32", "shlwapi", "user32", "wldap32", "ws2_32",
}
SIDE_BY_SIDE = "comctl32"

IMPORT_DIRECTORY = 1
DELAY_IMPORT_DIRECTORY = 13


class Imports:
    def __init__(self, data):
        self.image = pe_resources.PeImage(data)
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        self.pe32_plus = magic == 0x20B
        self.image_base = struct.unpack_from("<Q" if self.pe32_plus else "<I", data,
                                             opt + (24 if self.pe32_plus else 28))[0]
        count_at = opt + (108 if self.pe32_plus else 92)
        count = struct.unpack_from("<I", data, count_at)[0]
        self.directories = [struct.unpack_from("<II", data, count_at + 4 + 8 * i)
                            for i in range(count)]

    def _text(self, rva):
        data = self.image.data
        at = self.image.offset(rva)
        return data[at:data.index(b"\0", at)].decode("ascii")

    def _directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def _names(self, table_rva):
        """Function names (or "#ordinal") of an import name table."""
        size = 8 if self.pe32_plus else 4
        flag = 1 << (size * 8 - 1)
        names, at = [], self.image.offset(table_rva)
        while True:
            entry = struct.unpack_from("<Q" if self.pe32_plus else "<I", self.image.data, at)[0]
            if entry == 0:
                return names
            names.append("#%d" % (entry & 0xFFFF) if entry & flag
                         else self._text((entry & 0x7FFFFFFF) + 2))
            at += size

    def static(self):
        """[(dll, [functions])] of the import table."""
        rva, _ = self._directory(IMPORT_DIRECTORY)
        found = []
        while rva:
            lookup, _, _, name, first = struct.unpack_from("<IIIII", self.image.data,
                                                           self.image.offset(rva))
            if name == 0:
                break
            found.append((self._text(name), self._names(lookup or first)))
            rva += 20
        return found

    def delayed(self):
        """[(dll, [functions])] of the delay-import table."""
        rva, _ = self._directory(DELAY_IMPORT_DIRECTORY)
        if not rva:
            return self._scanned_delay_descriptors()
        found = []
        while rva:
            fields = struct.unpack_from("<8I", self.image.data, self.image.offset(rva))
            attributes, name, names = fields[0], fields[1], fields[4]
            if name == 0:
                break
            # Attribute bit 0: the fields are relative addresses; old linkers wrote addresses.
            base = 0 if attributes & 1 else self.image_base
            found.append((self._text(name - base), self._names(names - base)))
            rva += 32
        return found

    def _scanned_delay_descriptors(self):
        """GNU ld links dlltool's delay-import descriptors into the code section and leaves the
        directory entry empty: they are found by their form instead. A descriptor is 8 words:
        attributes 1 (relative addresses); the DLL's name, its module handle, its address and
        name tables inside the image; three zero words."""
        data, found = self.image.data, []
        for va, size, raw in self.image.sections:
            end = min(raw + size, len(data)) - 32
            at = raw
            while at <= end:
                at = data.find(b"\x01\0\0\0", at, end + 1)
                if at < 0:
                    break
                if (at - raw) % 4:
                    at += 1
                    continue
                fields = struct.unpack_from("<8I", data, at)
                if fields[5:] == (0, 0, 0) and all(fields[1:5]):
                    try:
                        name = self._text(fields[1])
                        if name.lower().endswith(".dll") and name.isprintable():
                            found.append((name, self._names(fields[4])))
                    except (ValueError, UnicodeDecodeError, struct.error):
                        pass
                at += 4
        return found


def stem(dll):
    name = dll.lower()
    return name[:-4] if name.endswith(".dll") else name


def findings(program, delay_allowed):
    with open(program, "rb") as f:
        imports = Imports(f.read())
    _, _, manifest = pe_resources.read(program)
    binds_controls = bool(manifest) and "Microsoft.Windows.Common-Controls" in manifest
    problems = []
    for dll, _ in imports.static():
        name = stem(dll)
        if name in KNOWN_DLLS or (name == SIDE_BY_SIDE and binds_controls):
            continue
        problems.append("imports %s, which is not a known DLL on Windows 7, 8 and 10" % dll)
    for dll, _ in imports.delayed():
        if stem(dll) not in delay_allowed:
            problems.append("delay-loads %s, which is not among %s" % (dll, sorted(delay_allowed)))
    return problems


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    show = sub.add_parser("show")
    show.add_argument("program")
    chk = sub.add_parser("check")
    chk.add_argument("programs", nargs="*")
    chk.add_argument("--delay-loaded", nargs="*", default=[])
    chk.add_argument("--optional", nargs="*", default=[])
    args = parser.parse_args()
    if args.command == "show":
        with open(args.program, "rb") as f:
            imports = Imports(f.read())
        for title, table in (("imports", imports.static()), ("delay-loads", imports.delayed())):
            for dll, functions in table:
                print("%s %s: %s" % (title, dll, " ".join(functions)))
        return 0
    programs = list(args.programs)
    for program in args.optional:
        if os.path.exists(program):
            programs.append(program)
        else:
            print("not built, not checked: %s" % program)
    if not programs:
        print("no program to check")
        return 1
    allowed = {stem(n) for n in args.delay_loaded}
    status = 0
    for program in programs:
        problems = findings(program, allowed)
        for p in problems:
            print("%s: %s" % (program, p))
        if not problems:
            print("%s: only known system DLLs" % program)
        status |= 1 if problems else 0
    return status


if __name__ == "__main__":
    sys.exit(main())
