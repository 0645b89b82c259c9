#!/usr/bin/env python3
"""The import-table check against built programs: one that delay-loads its non-known system DLLs
passes only while those are allowed; one that imports them plainly fails, and so does one that
imports gdiplus (known on Windows 10, not on Windows 7).

  pe_imports_test.py DELAY_LOADING_PROGRAM PLAIN_PROGRAM GDIPLUS_PROGRAM DELAY_LOADED_NAME...
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pe_imports  # noqa: E402


def main():
    delaying, plain, drawing = sys.argv[1], sys.argv[2], sys.argv[3]
    allowed = set(sys.argv[4:])
    cases = [
        # label, program, allowed delay-loaded names, expected findings (substrings)
        ("delay-loaded system DLLs", delaying, allowed, []),
        ("a delay-loaded DLL outside the allowed set", delaying, allowed - {"winhttp"},
         ["delay-loads winhttp.dll"]),
        ("plain imports of non-known DLLs", plain, allowed,
         ["imports IPHLPAPI.DLL"]),
        ("a plain import of a DLL known only from Windows 10 on", drawing, allowed,
         ["imports gdiplus.dll"]),
    ]
    failed = 0
    for label, program, names, expected in cases:
        found = pe_imports.findings(program, names)
        lowered = [f.lower() for f in found]
        ok = all(any(e.lower() in f for f in lowered) for e in expected)
        ok = ok and (bool(found) == bool(expected))
        if not ok:
            failed += 1
            print("FAIL %s: expected %s, found %s" % (label, expected, found))
    # The reader sees the probe's delay-loaded DLLs and its plain kernel32 import.
    imports = pe_imports.Imports(open(delaying, "rb").read())
    delayed = {pe_imports.stem(d) for d, _ in imports.delayed()}
    static = {pe_imports.stem(d) for d, _ in imports.static()}
    if not {"winhttp", "iphlpapi"} <= delayed or "kernel32" not in static:
        failed += 1
        print("FAIL reader: delayed %s, static %s" % (sorted(delayed), sorted(static)))
    print("%d passed, %d failed" % (len(cases) + 1 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
