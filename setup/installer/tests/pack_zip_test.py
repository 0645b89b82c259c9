#!/usr/bin/env python3
"""Tests of the installer's archive packer, and of the built payload's manifest.

  pack_zip_test.py PACK_ZIP MANIFEST_TOOL [PAYLOAD KEY]
"""
import base64
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

PACK, TOOL = sys.argv[1], sys.argv[2]
PAYLOAD, KEY = (sys.argv[3], sys.argv[4]) if len(sys.argv) > 4 else (None, None)


def decrypt_manifest(data: bytes, key: str):
    raw = key.encode("ascii")[:32].ljust(32, b"\0")
    plain = subprocess.run(
        ["openssl", "enc", "-d", "-aes-256-cbc", "-nosalt", "-K", raw.hex(), "-iv", "00" * 16],
        input=base64.b64decode(b"".join(data.split())), stdout=subprocess.PIPE,
        check=True).stdout
    return json.loads(plain.decode("utf-8"))


def check_manifest(test, archive: zipfile.ZipFile, key: str):
    listed = decrypt_manifest(archive.read("secure"), key)
    expected = [{"fname": name.replace("/", "\\"), "md5": hashlib.md5(archive.read(name)).hexdigest()}
                for name in archive.namelist() if name != "secure"]
    test.assertEqual(sorted(expected, key=lambda e: e["fname"]),
                     sorted(listed, key=lambda e: e["fname"]))


class PackZipTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        for rel, text in [("one.txt", "1"), ("tree/b.txt", "b"), ("tree/sub/c.txt", "c"),
                          ("flat/x.dll", "x"), ("flat/deeper/y.dll", "y")]:
            path = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)

    def tearDown(self):
        self.tmp.cleanup()

    def pack(self, *args):
        out = os.path.join(self.root, "out.zip")
        result = subprocess.run([sys.executable, PACK, *args[:-1], out, *args[-1]],
                                stderr=subprocess.PIPE)
        return result.returncode, out

    def test_item_forms(self):
        j = lambda *parts: os.path.join(self.root, *parts)
        rc, out = self.pack([f"a.txt={j('one.txt')}", f"res/={j('tree')}", f"/={j('tree', 'sub')}",
                             f"@={j('flat')}", f"@={j('missing')}", ""])
        self.assertEqual(0, rc)
        with zipfile.ZipFile(out) as archive:
            self.assertEqual(["a.txt", "res/b.txt", "res/sub/c.txt", "c.txt", "x.dll"],
                             archive.namelist())
            self.assertEqual(b"c", archive.read("res/sub/c.txt"))

    def test_refused_inputs(self):
        one = os.path.join(self.root, "one.txt")
        cases = [
            ([], [f"a={one}", f"a={one}"]),  # one name twice
            (["--manifest-tool", TOOL, "--manifest-key", "k"], [f"secure={one}"]),
            (["--manifest-key", "k"], [f"a={one}"]),  # a key without the tool
        ]
        for options, items in cases:
            rc, out = self.pack(*options, items)
            self.assertNotEqual(0, rc, items)
            self.assertFalse(os.path.exists(out), items)

    def test_manifest_lists_every_other_entry(self):
        j = lambda *parts: os.path.join(self.root, *parts)
        key = "0123456789abcdef0123456789abcdef"
        rc, out = self.pack("--manifest-tool", TOOL, "--manifest-key", key,
                            [f"a.txt={j('one.txt')}", f"res/={j('tree')}"])
        self.assertEqual(0, rc)
        with zipfile.ZipFile(out) as archive:
            self.assertEqual("secure", archive.namelist()[-1])
            check_manifest(self, archive, key)
            self.assertIn("res\\sub\\c.txt", [e["fname"] for e in
                                               decrypt_manifest(archive.read("secure"), key)])


@unittest.skipUnless(PAYLOAD, "no payload given")
class BuiltPayloadTest(unittest.TestCase):
    def test_payload_carries_a_manifest_of_its_files(self):
        with zipfile.ZipFile(PAYLOAD) as archive:
            check_manifest(self, archive, KEY)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
