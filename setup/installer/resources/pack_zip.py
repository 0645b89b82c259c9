#!/usr/bin/env python3
"""Packs files into a ZIP archive for the installer's resources.

pack_zip.py [--manifest-tool TOOL --manifest-key KEY] OUTPUT [NAME=FILE ...] [NAME/=FOLDER ...]
  NAME=FILE     stores FILE as the entry NAME
  PREFIX/=DIR   stores every file below DIR under PREFIX/ (PREFIX may be empty: "/=DIR")
  @=DIR         stores every file directly in DIR at the archive's root (when DIR exists)
  --manifest-key KEY with --manifest-tool (update/tools/make_manifest.py) adds the installed-file
                manifest "secure": every other entry with its MD5, enciphered with KEY.
Entries are deflated and carry a fixed time, so equal inputs give equal archives.
"""
import argparse
import hashlib
import importlib.util
import os
import sys
import zipfile

MANIFEST_NAME = "secure"

FIXED_TIME = (2020, 1, 1, 0, 0, 0)


def add(archive, name, data):
    info = zipfile.ZipInfo(name, FIXED_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def collect(items):
    """The archive's entries, in order, as (name, file path)."""
    entries = []
    for item in items:
        if not item:  # a program this build does not have
            continue
        name, _, path = item.partition("=")
        if name == "@":
            if os.path.isdir(path):
                for entry in sorted(os.listdir(path)):
                    full = os.path.join(path, entry)
                    if os.path.isfile(full):
                        entries.append((entry, full))
        elif name.endswith("/"):
            prefix = name.strip("/")
            for root, dirs, files in os.walk(path):
                dirs.sort()
                for entry in sorted(files):
                    full = os.path.join(root, entry)
                    rel = os.path.relpath(full, path).replace(os.sep, "/")
                    entries.append((f"{prefix}/{rel}" if prefix else rel, full))
        else:
            entries.append((name, path))
    return entries


def manifest(entries, tool, key):
    spec = importlib.util.spec_from_file_location("make_manifest", tool)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    listed = [{"fname": name.replace("/", "\\"), "md5": hashlib.md5(read(path)).hexdigest()}
              for name, path in entries]
    return module.make_manifest(listed, key)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--manifest-tool")
    parser.add_argument("--manifest-key")
    parser.add_argument("output")
    parser.add_argument("items", nargs="*")
    args = parser.parse_args(argv)
    entries = collect(args.items)
    names = [name for name, _ in entries]
    if len(set(names)) != len(names):
        sys.exit("pack_zip.py: an entry name is given twice")
    secure = None
    if args.manifest_key is not None:
        if not args.manifest_tool:
            sys.exit("pack_zip.py: --manifest-key needs --manifest-tool")
        if MANIFEST_NAME in names:
            sys.exit("pack_zip.py: the manifest is written here, not packed from a file")
        secure = manifest(entries, args.manifest_tool, args.manifest_key)
    tmp = args.output + ".tmp"
    with zipfile.ZipFile(tmp, "w") as archive:
        for name, path in entries:
            add(archive, name, read(path))
        if secure is not None:
            add(archive, MANIFEST_NAME, secure)
    os.replace(tmp, args.output)


if __name__ == "__main__":
    main(sys.argv[1:])
