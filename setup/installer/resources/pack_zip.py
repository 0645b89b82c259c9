#!/usr/bin/env python3
"""Packs files into a ZIP archive for the installer's resources.

pack_zip.py OUTPUT [NAME=FILE ...] [NAME/=FOLDER ...]
  NAME=FILE     stores FILE as the entry NAME
  PREFIX/=DIR   stores every file below DIR under PREFIX/ (PREFIX may be empty: "/=DIR")
  @=DIR         stores every file directly in DIR at the archive's root (when DIR exists)
Entries are deflated and carry a fixed time, so equal inputs give equal archives.
"""
import os
import sys
import zipfile

FIXED_TIME = (2020, 1, 1, 0, 0, 0)


def add(archive, name, path):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    with open(path, "rb") as f:
        archive.writestr(info, f.read())


def main():
    output, items = sys.argv[1], sys.argv[2:]
    tmp = output + ".tmp"
    with zipfile.ZipFile(tmp, "w") as archive:
        for item in items:
            if not item:  # a program this build does not have
                continue
            name, _, path = item.partition("=")
            if name == "@":
                if os.path.isdir(path):
                    for entry in sorted(os.listdir(path)):
                        full = os.path.join(path, entry)
                        if os.path.isfile(full):
                            add(archive, entry, full)
            elif name.endswith("/"):
                prefix = name.strip("/")
                for root, dirs, files in os.walk(path):
                    dirs.sort()
                    for entry in sorted(files):
                        full = os.path.join(root, entry)
                        rel = os.path.relpath(full, path).replace(os.sep, "/")
                        add(archive, f"{prefix}/{rel}" if prefix else rel, full)
            else:
                add(archive, name, path)
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
