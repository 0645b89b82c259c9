#!/usr/bin/env python3
"""Turns a minidump from a user into a readable stack.

  tools/read_minidump.py DUMP [--symbols FOLDER ...] [--frames N]

Reads the dump's exception, thread, module and memory streams, then resolves addresses with the
cross binutils' addr2line against the debug files the build keeps beside the shipped programs
(NAME.debug) or against the program files themselves. The first frame is the faulting
instruction; the frames after it are found by scanning the faulting thread's stack for return
addresses inside known modules, so an odd one may be a stale value (marked "scan").
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

THREAD_LIST, MODULE_LIST, MEMORY_LIST, EXCEPTION, SYSTEM_INFO, MEMORY64_LIST = 3, 4, 5, 6, 7, 9
AMD64, X86 = 9, 0
EXCEPTION_NAMES = {
    0xC0000005: "access violation",
    0xC00000FD: "stack overflow",
    0xC0000094: "integer division by zero",
    0x80000003: "breakpoint",
    0xC000001D: "illegal instruction",
    0xC0000409: "stack buffer overrun",
    0xE06D7363: "C++ exception",
}


class Dump:
    def __init__(self, data):
        if data[:4] != b"MDMP":
            raise ValueError("not a minidump (no MDMP signature)")
        self.data = data
        count, directory = struct.unpack_from("<II", data, 8)
        self.streams = {}
        for i in range(min(count, 4096)):
            kind, size, rva = struct.unpack_from("<III", data, directory + 12 * i)
            self.streams.setdefault(kind, (rva, size))
        self.arch = AMD64
        if SYSTEM_INFO in self.streams:
            self.arch = struct.unpack_from("<H", data, self.streams[SYSTEM_INFO][0])[0]
        self.modules = self._modules()
        self.memory = self._memory()

    def _string(self, rva):
        length = struct.unpack_from("<I", self.data, rva)[0]
        return self.data[rva + 4:rva + 4 + length].decode("utf-16-le", "replace")

    def _modules(self):
        modules = []
        if MODULE_LIST not in self.streams:
            return modules
        rva = self.streams[MODULE_LIST][0]
        count = struct.unpack_from("<I", self.data, rva)[0]
        for i in range(min(count, 4096)):
            at = rva + 4 + 108 * i
            base, size, _, _, name_rva = struct.unpack_from("<QIIII", self.data, at)
            modules.append((base, size, self._string(name_rva)))
        return modules

    def _memory(self):
        ranges = []
        if MEMORY_LIST in self.streams:
            rva = self.streams[MEMORY_LIST][0]
            count = struct.unpack_from("<I", self.data, rva)[0]
            for i in range(min(count, 65536)):
                start, size, data_rva = struct.unpack_from("<QII", self.data, rva + 4 + 16 * i)
                ranges.append((start, self.data[data_rva:data_rva + size]))
        if MEMORY64_LIST in self.streams:
            rva = self.streams[MEMORY64_LIST][0]
            count, data_rva = struct.unpack_from("<QQ", self.data, rva)
            for i in range(min(count, 65536)):
                start, size = struct.unpack_from("<QQ", self.data, rva + 16 + 16 * i)
                ranges.append((start, self.data[data_rva:data_rva + size]))
                data_rva += size
        return ranges

    def read(self, address, size):
        for start, blob in self.memory:
            if start <= address and address + size <= start + len(blob):
                return blob[address - start:address - start + size]
        return None

    def exception(self):
        """(thread id, code, address, context bytes) or None."""
        if EXCEPTION not in self.streams:
            return None
        rva = self.streams[EXCEPTION][0]
        thread_id, _, code, _, _, address = struct.unpack_from("<IIIIQQ", self.data, rva)
        ctx_size, ctx_rva = struct.unpack_from("<II", self.data, rva + 8 + 152)
        return thread_id, code, address, self.data[ctx_rva:ctx_rva + ctx_size]

    def registers(self, context):
        """(instruction pointer, stack pointer) of a thread context."""
        if self.arch == AMD64:
            return struct.unpack_from("<Q", context, 0xF8)[0], struct.unpack_from("<Q", context, 0x98)[0]
        return struct.unpack_from("<I", context, 0xB8)[0], struct.unpack_from("<I", context, 0xC4)[0]

    def module_of(self, address):
        for base, size, name in self.modules:
            if base <= address < base + size:
                return base, name
        return None, None


class Symbols:
    def __init__(self, folders, arch):
        self.folders = folders
        triple = "x86_64-w64-mingw32" if arch == AMD64 else "i686-w64-mingw32"
        self.addr2line = shutil.which(triple + "-addr2line") or shutil.which("addr2line")
        self.cache = {}

    def _file(self, module):
        name = module.replace("\\", "/").rsplit("/", 1)[-1]
        for folder in self.folders:
            for candidate in (name + ".debug", name):
                path = os.path.join(folder, candidate)
                if os.path.isfile(path):
                    return path
            for root, _, files in os.walk(folder):
                for candidate in (name + ".debug", name):
                    if candidate in files:
                        return os.path.join(root, candidate)
        return None

    @staticmethod
    def _image_base(path):
        with open(path, "rb") as f:
            head = f.read(4096)
        pe = struct.unpack_from("<I", head, 0x3C)[0]
        magic = struct.unpack_from("<H", head, pe + 24)[0]
        if magic == 0x20B:
            return struct.unpack_from("<Q", head, pe + 24 + 24)[0]
        return struct.unpack_from("<I", head, pe + 24 + 28)[0]

    def resolve(self, module, offset):
        """(function, file:line) or None."""
        if module not in self.cache:
            path = self._file(module)
            self.cache[module] = (path, self._image_base(path)) if path else None
        entry = self.cache[module]
        if not entry or not self.addr2line:
            return None
        path, image_base = entry
        out = subprocess.run([self.addr2line, "-f", "-C", "-e", path, hex(image_base + offset)],
                             capture_output=True, text=True, timeout=60).stdout.splitlines()
        if len(out) < 2 or out[0] == "??":
            return None
        return out[0], out[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dump")
    parser.add_argument("--symbols", action="append", default=[],
                        help="folder with the programs and their .debug files (repeatable)")
    parser.add_argument("--frames", type=int, default=24)
    args = parser.parse_args()
    with open(args.dump, "rb") as f:
        dump = Dump(f.read())
    symbols = Symbols(args.symbols or [os.path.dirname(os.path.abspath(args.dump))], dump.arch)
    if not symbols.addr2line:
        print("warning: no addr2line found; install binutils-mingw-w64", file=sys.stderr)

    exception = dump.exception()
    if not exception:
        print("no exception stream: the dump was not written for a crash")
        return 1
    thread_id, code, address, context = exception
    print("exception %#010x (%s) at %#x in thread %d" %
          (code, EXCEPTION_NAMES.get(code, "unknown"), address, thread_id))

    def describe(number, value, how, resolved_only):
        base, module = dump.module_of(value)
        if module is None:
            return False
        found = symbols.resolve(module, value - base)
        if found or not resolved_only:
            name = module.replace("\\", "/").rsplit("/", 1)[-1]
            where = "%s  %s" % found if found else "?"
            print("#%-2d %s+%#x  %s%s" % (number, name, value - base, where, how))
        return found is not None

    ip, sp = dump.registers(context) if context else (address, 0)
    describe(0, ip, "", False)
    width = 8 if dump.arch == AMD64 else 4
    frame, seen, scanned = 1, set(), 0
    while frame < args.frames and sp and scanned < 64 * 1024:
        word = dump.read(sp + scanned, width)
        if word is None:
            break
        value = struct.unpack("<Q" if width == 8 else "<I", word)[0]
        scanned += width
        if value in seen or dump.module_of(value)[1] is None:
            continue
        seen.add(value)
        # A return address points just after a call: resolve the call itself.
        if describe(frame, value - 1, "  (scan)", True):
            frame += 1
    print("modules:")
    for base, size, name in dump.modules:
        print("  %#018x %#10x  %s" % (base, size, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
