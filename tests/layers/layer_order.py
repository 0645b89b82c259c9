#!/usr/bin/env python3
"""Every include of product code points down the layer order the README states.

    layer_order.py SOURCE_DIR      check the tree
    layer_order.py --self-test     check that the checker refuses what it must

A folder includes its own files and the folders of lower layers; folders of one layer do not
include each other. Tests and benchmarks may use anything: they sit above what they measure.
"""
import os
import posixpath
import re
import sys
import tempfile

# Lowest first; each entry is one layer.
LAYERS = [
    ["foundation/core"],
    ["foundation/crypto"],
    ["foundation/net"],
    ["foundation/log"],
    ["foundation/product"],
    ["platform/sqlite3x", "platform/rfb", "platform/rdpclient", "platform/uikit"],
    ["window_base"],
    ["extra_controls"],
    ["rdo/session_store", "rdo/vnc", "setup/common"],
    ["rdo/qvrdo", "launcher", "update", "setup/installer", "setup/uninstaller", "bugreport"],
]
RANK = {folder: rank for rank, layer in enumerate(LAYERS) for folder in layer}
# Build folders and git's sit at the top only; tests and benchmarks anywhere.
SKIPPED = re.compile(r"^(build[^/]*|\.git)(/|$)|(^|/)(tests|bench)(/|$)")
# Quoted or angled: the tree's root is on the include path, so both reach project headers.
INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^">]+)[">]')
SOURCES = (".cpp", ".cc", ".c", ".h", ".hpp", ".inl")


def folder_of(path):
    """The layer folder a repository path belongs to, or None."""
    for folder in sorted(RANK, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def check(root):
    """A list of 'file:line: message' for each include against the order."""
    faults = []
    for directory, subdirs, files in os.walk(root):
        rel_dir = os.path.relpath(directory, root).replace(os.sep, "/")
        if rel_dir != "." and SKIPPED.search(rel_dir):
            subdirs[:] = []
            continue
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            rel = name if rel_dir == "." else rel_dir + "/" + name
            source = folder_of(rel)
            if source is None:
                if rel_dir != ".":
                    faults.append(f"{rel}: in no layer folder")
                continue
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    # "a/../b/c.h" reaches b, whatever it says first.
                    included = posixpath.normpath(m.group(1))
                    target = folder_of(included)
                    if target is None:
                        if os.path.isdir(os.path.join(root, included.split("/")[0])):
                            faults.append(f"{rel}:{number}: includes {m.group(1)}, "
                                          f"which is in no layer folder")
                        continue
                    if target == source:
                        continue
                    if RANK[target] >= RANK[source]:
                        faults.append(f"{rel}:{number}: {source} includes {m.group(1)} "
                                      f"of {target}, which is not below it")
    return faults


def self_test():
    cases = [  # (label, file, include, refused)
        ("down one layer", "window_base/a.cpp", "platform/uikit/UIlib.h", False),
        ("own folder", "platform/uikit/a.cpp", "platform/uikit/UIlib.h", False),
        ("system header path", "update/a.cpp", "boost/uuid/uuid.hpp", False),
        ("up one layer", "platform/uikit/a.cpp", "window_base/b.h", True),
        ("sideways in a layer", "platform/rfb/a.cpp", "platform/uikit/UIlib.h", True),
        ("program to program", "update/a.cpp", "bugreport/b.h", True),
        ("core to anything", "foundation/core/a.cpp", "foundation/log/b.h", True),
        ("a test may reach up", "platform/uikit/tests/a.cpp", "window_base/b.h", False),
        ("a file in no layer", "stray/a.cpp", "foundation/core/b.h", True),
        ("including a folder in no layer", "update/a.cpp", "stray/b.h", True),
        ("up in angle brackets", "platform/uikit/a.cpp", "<window_base/b.h>", True),
        ("up through ..", "platform/uikit/a.cpp", "platform/uikit/../../window_base/b.h", True),
        ("up from a folder named like a build", "platform/uikit/builder/a.cpp",
         "window_base/b.h", True),
        ("up from a C file", "foundation/core/a.c", "window_base/b.h", True),
    ]
    failed = 0
    for label, path, include, refused in cases:
        with tempfile.TemporaryDirectory() as root:
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w") as f:
                f.write(f"#include {include}\n" if include.startswith("<")
                        else f'#include "{include}"\n')
            if include.startswith("stray/"):  # a folder of the tree that is in no layer
                os.makedirs(os.path.join(root, "stray", "tests"))
            got = bool(check(root))
            if got != refused:
                print(f"self-test '{label}': refused={got}, expected {refused}")
                failed += 1
    print(f"{len(cases) - failed}/{len(cases)} self-test cases passed")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(fault)
    print(f"{len(faults)} includes against the layer order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
