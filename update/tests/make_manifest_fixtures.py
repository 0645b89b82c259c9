#!/usr/bin/env python3
"""Manifest fixtures for the integrity check tests, written with the manifest tool (which
encrypts through the host's `openssl enc`) into OUT_DIR:

  install/            a small install folder (a.txt, sub\\b.bin, 中文.txt)
  secure_good         every file, Base64 in lines of 64 with LF
  secure_crlf76       the same plaintext, lines of 76 with CR LF
  secure_oneline      the same, one line
  secure_empty        an empty array
  secure_missing      also lists gone.txt
  secure_upper        a.txt's MD5 in upper case
  secure_wrongkey     secure_good's list under another key
  secure_badb64       secure_good with a character outside the alphabet
  secure_truncated    secure_good without its last 4 Base64 characters (bad padding)
  secure_notjson      encrypts a text that is no JSON
  secure_notarray     encrypts a JSON object
  secure_escape       lists ..\\outside.txt (which exists beside the install folder)
  secure_repeated     every file, then big.bin (BIG_SIZE bytes of i % 251, written by the test)
                      listed 2000 times
  secure_toomany      a.txt listed 10001 times: more than a release holds
  secure_badpadding   a JSON text that fills whole blocks, then a damaged padding block: every
                      block but the last decrypts to a valid manifest, only the final padding
                      check refuses it
"""
import base64
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import make_manifest as mm  # noqa: E402

KEY = "TestManifestKey-0123456789abcdef"  # 32 characters; the tests use the same text
OTHER_KEY = "AnotherManifestKey-0123456789abc"
BIG_SIZE = 4 * 1024 * 1024  # the tests write the same file


def decrypt_raw(cipher: bytes, key: str) -> bytes:
    """Decrypts without removing or checking the padding."""
    raw = key.encode("ascii")[:32].ljust(32, b"\0")
    return subprocess.run(
        ["openssl", "enc", "-d", "-aes-256-cbc", "-nosalt", "-nopad", "-K", raw.hex(), "-iv",
         "00" * 16], input=cipher, stdout=subprocess.PIPE, check=True).stdout


def padding_is_valid(plain: bytes) -> bool:
    n = plain[-1]
    return 1 <= n <= 16 and plain[-n:] == bytes([n]) * n


def main():
    out = sys.argv[1]
    install = os.path.join(out, "install")
    os.makedirs(os.path.join(install, "sub"), exist_ok=True)
    files = {"a.txt": b"alpha\r\n", os.path.join("sub", "b.bin"): bytes(range(256)) * 8,
             "中文.txt": "中文内容".encode("utf-8")}
    for rel, data in files.items():
        with open(os.path.join(install, rel), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "outside.txt"), "wb") as f:
        f.write(b"outside")
    entries = mm.entries_for(install, sorted(files), "")

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    good = mm.make_manifest(entries, KEY)
    write("secure_good", good)
    write("secure_crlf76", mm.make_manifest(entries, KEY, 76, "\r\n"))
    write("secure_oneline", mm.make_manifest(entries, KEY, 0))
    write("secure_empty", mm.make_manifest([], KEY))
    write("secure_missing", mm.make_manifest(entries + [{"fname": "gone.txt", "md5": "0" * 32}], KEY))
    upper = [dict(e) for e in entries]
    upper[0]["md5"] = upper[0]["md5"].upper()
    write("secure_upper", mm.make_manifest(upper, KEY))
    write("secure_wrongkey", mm.make_manifest(entries, OTHER_KEY))
    write("secure_badb64", good[:10] + b"!" + good[11:])
    text = good.decode().replace("\n", "")
    write("secure_truncated", text[:-4].encode())
    write("secure_notjson", mm.encode(mm.encrypt(b"not json at all", KEY), 64))
    write("secure_notarray", mm.encode(mm.encrypt(b'{"fname":"a.txt"}', KEY), 64))
    escape = entries + [{"fname": "..\\outside.txt",
                         "md5": __import__("hashlib").md5(b"outside").hexdigest()}]
    write("secure_escape", mm.make_manifest(escape, KEY))
    big = bytes(i % 251 for i in range(BIG_SIZE))
    big_entry = {"fname": "big.bin", "md5": __import__("hashlib").md5(big).hexdigest()}
    write("secure_repeated", mm.make_manifest(entries + [big_entry] * 2000, KEY))
    write("secure_toomany", mm.make_manifest([entries[0]] * 10001, KEY))
    plain = json.dumps(entries, ensure_ascii=False).encode("utf-8")
    plain += b" " * (-len(plain) % 16)
    cipher = mm.encrypt(plain, KEY)
    assert len(cipher) == len(plain) + 16  # a whole block of padding at the end
    for flip in range(1, 256):
        damaged = cipher[:-16] + bytes(b ^ flip for b in cipher[-16:])
        if not padding_is_valid(decrypt_raw(damaged, KEY)):
            break
    assert decrypt_raw(damaged, KEY)[:len(plain)] == plain
    write("secure_badpadding", mm.encode(damaged, 64))
    # The plaintext of secure_good, for comparing the decryption byte for byte.
    write("secure_good.plain", json.dumps(entries, ensure_ascii=False).encode("utf-8"))
    assert base64.b64decode(text)  # the good text is valid standard Base64
    return 0


if __name__ == "__main__":
    sys.exit(main())
