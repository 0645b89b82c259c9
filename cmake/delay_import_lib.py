#!/usr/bin/env python3
"""Writes delay-import libraries for system DLLs, named like the toolchain's import libraries.

  delay_import_lib.py TRIPLE OUTPUT_FOLDER NAME...

For each NAME (for example "winhttp") the functions of the toolchain's import library
lib<NAME>.a are listed with nm and OUTPUT_FOLDER/lib<NAME>.a is written by dlltool as a
delay-import library of <NAME>.dll: a program linked against it loads the DLL at the first call
of one of its functions, not at start-up, and its import table does not name the DLL. Plain
objects the toolchain's library also carries (gdiplus's C++ helpers keep data there) are
copied into it.
"""
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def toolchain_library(triple, name):
    return os.path.join("/usr", triple, "lib", "lib%s.a" % name)


def exported_functions(triple, library):
    """Names of the functions an import library imports, as .def entries.

    A function has both a thunk ("T name") and an import pointer ("I __imp_name"); a datum has
    only the pointer and cannot be delay-loaded, so it is left out. On x86 the names keep their
    stdcall suffix ("WinHttpOpen@20"); dlltool's --kill-at imports them without it.
    """
    out = subprocess.run([triple + "-nm", library], check=True, capture_output=True,
                         text=True).stdout
    thunks, pointers = set(), set()
    strip = 1 if triple.startswith("i686") else 0  # x86 symbols carry a leading underscore
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 3:
            continue
        kind, symbol = parts[1], parts[2]
        if kind == "T" and not symbol.startswith("__imp_"):
            thunks.add(symbol[strip:])
        elif kind == "I" and symbol.startswith("__imp_"):
            pointers.add(symbol[len("__imp_") + strip:])
    return sorted(thunks & pointers)


def plain_members(triple, library):
    """Members of library that are ordinary objects, not import stubs: they define symbols and
    hold no import symbol (nm kind "I": "__imp_" pointers, the import head and name)."""
    out = subprocess.run([triple + "-nm", "-A", library], check=True, capture_output=True,
                         text=True).stdout
    defines, imports = set(), set()
    for line in out.splitlines():
        # "LIBRARY:MEMBER:ADDRESS KIND NAME"
        parts = line.split()
        if len(parts) != 3 or not parts[0].startswith(library + ":"):
            continue
        member = parts[0][len(library) + 1:].rsplit(":", 1)[0]
        if parts[1] == "I":
            imports.add(member)
        elif parts[1] in "TDBR":
            defines.add(member)
    return sorted(defines - imports)


def write_delay_library(triple, name, folder):
    library = toolchain_library(triple, name)
    functions = exported_functions(triple, library)
    if not functions:
        raise SystemExit("no functions found in %s" % library)
    with tempfile.TemporaryDirectory() as scratch:
        definition = os.path.join(scratch, name + ".def")
        with open(definition, "w") as f:
            f.write("LIBRARY %s.dll\nEXPORTS\n" % name)
            for function in functions:
                f.write("  %s\n" % function)
        command = [triple + "-dlltool", "--input-def", definition, "--dllname", name + ".dll",
                   "--output-delaylib", os.path.join(folder, "lib%s.a" % name),
                   "--temp-prefix", os.path.join(scratch, name)]
        if triple.startswith("i686"):
            command.append("--kill-at")
        subprocess.run(command, check=True)
        members = plain_members(triple, library)
        if members:
            subprocess.run([triple + "-ar", "x", library] + members, check=True, cwd=scratch)
            subprocess.run([triple + "-ar", "rs", os.path.join(folder, "lib%s.a" % name)] +
                           members, check=True, cwd=scratch)


def main():
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    triple, folder, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(folder, exist_ok=True)
    for name in names:
        if not re.fullmatch(r"[a-z0-9_]+", name):
            raise SystemExit("not a library name: %s" % name)
    # dlltool assembles one object per function: the libraries are written side by side.
    with ThreadPoolExecutor(max_workers=len(names)) as pool:
        for done in [pool.submit(write_delay_library, triple, n, folder) for n in names]:
            done.result()


if __name__ == "__main__":
    main()
