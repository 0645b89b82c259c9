#!/usr/bin/env python3
"""Writes the encrypted installed-file manifest ("secure") for a folder.

  make_manifest.py FOLDER --key KEY [--out PATH] [--one-line | --wrap N] [FILE ...]

The manifest is a JSON array of {"fname": relative path with backslashes, "md5": lower-case
hex}, encrypted with AES-256-CBC (PKCS#7 padding, zero IV; the key text's first 32 bytes,
zero-padded) by the host's `openssl enc`, then Base64 (lines of 64 characters by default).
Without FILE arguments every file under FOLDER is listed except the manifest itself.
The key is the updater's manifest key setting; pass it, never store it here.
"""
import argparse
import base64
import hashlib
import json
import os
import subprocess
import sys


def encrypt(plain: bytes, key: str) -> bytes:
    raw = key.encode("ascii")[:32].ljust(32, b"\0")
    return subprocess.run(
        ["openssl", "enc", "-aes-256-cbc", "-nosalt", "-K", raw.hex(), "-iv", "00" * 16],
        input=plain, stdout=subprocess.PIPE, check=True).stdout


def encode(cipher: bytes, wrap: int, line_end: str = "\n") -> bytes:
    text = base64.b64encode(cipher).decode("ascii")
    if wrap <= 0:
        return text.encode("ascii")
    lines = [text[i:i + wrap] for i in range(0, len(text), wrap)]
    return (line_end.join(lines) + line_end).encode("ascii")


def entries_for(folder: str, files, skip: str):
    if not files:
        files = []
        for base, _, names in os.walk(folder):
            for name in sorted(names):
                full = os.path.join(base, name)
                if os.path.abspath(full) != os.path.abspath(skip):
                    files.append(os.path.relpath(full, folder))
        files.sort()
    result = []
    for rel in files:
        with open(os.path.join(folder, rel.replace("\\", os.sep)), "rb") as f:
            digest = hashlib.md5(f.read()).hexdigest()
        result.append({"fname": rel.replace(os.sep, "\\").replace("/", "\\"), "md5": digest})
    return result


def make_manifest(entries, key: str, wrap: int = 64, line_end: str = "\n") -> bytes:
    plain = json.dumps(entries, ensure_ascii=False).encode("utf-8")
    return encode(encrypt(plain, key), wrap, line_end)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--key", required=True)
    parser.add_argument("--out")
    parser.add_argument("--wrap", type=int, default=64)
    parser.add_argument("--one-line", action="store_true")
    args = parser.parse_args()
    out = args.out or os.path.join(args.folder, "secure")
    data = make_manifest(entries_for(args.folder, args.files, out), args.key,
                         0 if args.one_line else args.wrap)
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
