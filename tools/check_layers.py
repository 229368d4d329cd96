#!/usr/bin/env python3
"""Checks every #include "folder/file.h" of the sources and their tests
against the layers that the build declares.

Usage: check_layers.py LAYERS_FILE SOURCE_ROOT

LAYERS_FILE holds one line per folder, "folder: folder folder ...", naming
the folders it builds on (written by the build from its zel_layer() list).
A file in a folder, or in tests/<folder>, may include from its own folder
and from every folder below it (directly or through others).  A line
"tests/<folder>: folder ..." names the higher folders through which a
folder's tests reach it (the model is tested through the model-control API).  Any other
include of a declared folder is reported with its file and line, and the
check fails.  Includes that name no declared folder are not checked.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(path):
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            folder, _, below = line.partition(":")
            layers[folder.strip()] = below.split()
    return layers


def closure(layers):
    """Each folder with every folder it may include from (itself included)."""
    reach = {}

    def visit(folder, path):
        if folder in reach:
            return reach[folder]
        if folder in path:
            raise SystemExit("layer cycle: " + " -> ".join(path + [folder]))
        seen = {folder}
        for below in layers.get(folder, []):
            seen |= visit(below, path + [folder])
        reach[folder] = seen
        return seen

    for folder in layers:
        visit(folder, [])
    return reach


def owner(path, folders):
    """The declared folder that a relative path lies in (longest match)."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def source_files(root):
    """Every C/C++ file under root, as a path relative to it."""
    for top, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
        for name in sorted(files):
            if name.endswith((".h", ".hpp", ".c", ".cpp")):
                yield os.path.relpath(os.path.join(top, name), root)


def violations(layers, root):
    tests_through = {f[len("tests/"):]: below for f, below in layers.items() if f.startswith("tests/")}
    layers = {f: below for f, below in layers.items() if not f.startswith("tests/")}
    reach = closure(layers)
    folders = sorted(layers)
    found = []
    for rel in source_files(root):
        # A file belongs to the folder it lies in (subfolders included), a
        # test to the folder it tests.
        where = os.path.dirname(rel)
        if where == "tests" or where.startswith("tests/"):
            where = where[len("tests/"):]
        folder = owner(where, folders)
        if folder is None:
            continue
        allowed = reach[folder]
        if rel.startswith("tests/"):
            for higher in tests_through.get(folder, []):
                allowed = allowed | reach[higher]
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = owner(os.path.dirname(m.group(1)), folders)
                if target is not None and target not in allowed:
                    found.append(f"{rel}:{number}: {folder} includes {m.group(1)} from {target}, "
                                 f"which is not below it")
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    layers = read_layers(argv[1])
    found = violations(layers, argv[2])
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} include(s) against the layers", file=sys.stderr)
        return 1
    print(f"{len(layers)} folders, no include against the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
