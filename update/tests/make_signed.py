#!/usr/bin/env python3
"""Signing fixtures of the updater's tests, made on the host.

  make_signed.py certs OUT                      two self-signed code-signing certificates
  make_signed.py sign OUT RECORDER UPDATE       copies of the package stand-in and the updater
  make_signed.py manifest OUT MAKE_MANIFEST KEY  "secure" listing client.dat = "intact"

certs: OUT/test.pem + test.key (the tests' publisher), OUT/renewed.pem + renewed.key (the same
subject with a new key: a renewal), OUT/lookalike.pem + lookalike.key (the same common name, another
organisation) and OUT/other.pem + other.key.
sign: package_good.exe (test certificate), package_unsigned.exe, package_other.exe (the other
certificate), package_changed.exe (signed, then one byte of its code changed), package_renewed.exe (the
renewed certificate), package_lookalike.exe (the lookalike one),
update_signed.exe (the updater with the test certificate) and update_other.exe (with the
other one).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_cert(out, name, subject):
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
        "-keyout", os.path.join(out, name + ".key"), "-out", os.path.join(out, name + ".pem"),
        "-subj", subject, "-addext", "extendedKeyUsage=codeSigning")


def sign(out, name, source, target):
    unsigned = target + ".unsigned"
    # A program that the build signed already is stripped of that signature first.
    if subprocess.run(["osslsigncode", "remove-signature", "-in", source, "-out", unsigned],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        shutil.copyfile(source, unsigned)
    if os.path.exists(target):
        os.remove(target)
    run("osslsigncode", "sign", "-certs", os.path.join(out, name + ".pem"),
        "-key", os.path.join(out, name + ".key"), "-h", "sha256", "-n", "Quenta test",
        "-in", unsigned, "-out", target)
    os.remove(unsigned)


def first_code_offset(data):
    """File offset of the first section's raw data (PE/COFF)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    for i in range(sections):
        raw_size, raw_pointer = struct.unpack_from("<II", data, table + 40 * i + 16)
        if raw_size > 64:
            return raw_pointer
    raise SystemExit("no section")


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    command, out = argv[1], argv[2]
    os.makedirs(out, exist_ok=True)
    if command == "certs":
        make_cert(out, "test", "/CN=Quenta Test Publisher/O=Quenta Test")
        make_cert(out, "renewed", "/CN=Quenta Test Publisher/O=Quenta Test")
        make_cert(out, "lookalike", "/CN=Quenta Test Publisher/O=Someone Else")
        make_cert(out, "other", "/CN=Other Publisher/O=Someone Else")
        return 0
    if command == "sign":
        recorder, update = argv[3], argv[4]
        sign(out, "test", recorder, os.path.join(out, "package_good.exe"))
        sign(out, "other", recorder, os.path.join(out, "package_other.exe"))
        sign(out, "renewed", recorder, os.path.join(out, "package_renewed.exe"))
        sign(out, "lookalike", recorder, os.path.join(out, "package_lookalike.exe"))
        shutil.copyfile(recorder, os.path.join(out, "package_unsigned.exe"))
        sign(out, "test", recorder, os.path.join(out, "package_changed.exe"))
        changed = os.path.join(out, "package_changed.exe")
        data = bytearray(open(changed, "rb").read())
        data[first_code_offset(data) + 32] ^= 0x01
        open(changed, "wb").write(bytes(data))
        sign(out, "test", update, os.path.join(out, "update_signed.exe"))
        sign(out, "other", update, os.path.join(out, "update_other.exe"))
        return 0
    if command == "manifest":
        tool, key = argv[3], argv[4]
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "client.dat"), "wb") as f:
                f.write(b"intact")
            run(sys.executable, tool, folder, "client.dat", "--key", key, "--out",
                os.path.join(out, "secure_client"))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
