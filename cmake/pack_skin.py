#!/usr/bin/env python3
"""Packs skin folders into one ZIP archive (a program's "ZIPRES" 129 resource).

pack_skin.py OUTPUT FOLDER [FOLDER ...]
Every file below each folder is stored under its path relative to that folder, with '/'
separators. A later folder's file replaces an earlier folder's file of the same path, so a
program's own skin can override the shared one. The index "resources.xml" is the exception: the
folders' indexes are joined into one, the later folder's entries first (the first entry of an id
counts, so a program can point a shared id elsewhere). Entries are deflated with a fixed time, so
equal inputs give equal archives.
"""
import os
import sys
import xml.etree.ElementTree as ET
import zipfile

INDEX = "resources.xml"


def join_indexes(paths):
    """One index document from several, the last path's entries first."""
    root = ET.Element("Resources")
    for path in reversed(paths):
        for child in ET.parse(path).getroot():
            root.append(child)
    if hasattr(ET, "indent"):
        ET.indent(root)
    return b'<?xml version="1.0" encoding="utf-8"?>\n' + ET.tostring(root, encoding="utf-8")

FIXED_TIME = (2020, 1, 1, 0, 0, 0)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    output, folders = argv[1], argv[2:]
    entries = {}
    indexes = []
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                full = os.path.join(root, name)
                name_in_archive = os.path.relpath(full, folder).replace(os.sep, "/")
                if name_in_archive == INDEX:
                    indexes.append(full)
                else:
                    entries[name_in_archive] = full
    contents = {}
    for name, path in entries.items():
        with open(path, "rb") as f:
            contents[name] = f.read()
    if indexes:
        contents[INDEX] = join_indexes(indexes)
    tmp = output + ".tmp"
    with zipfile.ZipFile(tmp, "w") as archive:
        for name in sorted(contents):
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, contents[name])
    os.replace(tmp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
