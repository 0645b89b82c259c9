#!/usr/bin/env python3
"""Checks that a program exports exactly the data-agent names of the session store's .def file.

check_exports.py PROGRAM [DEF_FILE]
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tests", "support"))
from pe_resources import PeImage  # noqa: E402

DEF = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "session_store",
                   "mvdbagent_exports.def")


def export_names(path):
    data = open(path, "rb").read()
    image = PeImage(data)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    dirs = opt + (112 if magic == 0x20B else 96)
    rva, size = struct.unpack_from("<II", data, dirs)
    if rva == 0:
        return []
    base = image.offset(rva)
    # IMAGE_EXPORT_DIRECTORY: NumberOfFunctions at 20, NumberOfNames at 24, AddressOfNames at 32.
    count_functions, count_names = struct.unpack_from("<II", data, base + 20)
    names_rva = struct.unpack_from("<I", data, base + 32)[0]
    names = []
    table = image.offset(names_rva)
    for i in range(count_names):
        at = image.offset(struct.unpack_from("<I", data, table + 4 * i)[0])
        names.append(data[at:data.index(b"\0", at)].decode())
    if count_functions != count_names:
        raise SystemExit("exports without names: %d functions, %d names" % (count_functions, count_names))
    return names


def main(argv):
    program = argv[1]
    def_file = argv[2] if len(argv) > 2 else DEF
    wanted = [l.strip() for l in open(def_file) if l.strip().startswith("_Z")]
    found = export_names(program)
    if len(wanted) != 55 or sorted(found) != sorted(wanted):
        print("expected %d names, found %d" % (len(wanted), len(found)))
        print("missing:", sorted(set(wanted) - set(found)))
        print("extra:", sorted(set(found) - set(wanted)))
        return 1
    print("%s exports the %d data-agent names" % (os.path.basename(program), len(found)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
