#!/usr/bin/env python3
"""Fails on any include that runs up the order of the kits.

Each kit of platform/ may include the headers of the kits it stands on
(KITS below, the order the README draws) and its own; the program's
folders may include every kit of the API, but not the display backends,
which only the Interface Kit sees. A header is found as the compiler finds
it: beside the including file for "quoted" names, else in the kits' and the
program's folders (each is an include path). Names found nowhere in the
tree are the system's. Tests and benchmarks are not checked: they reach
below the API on purpose (the headless display, Xlib).

Usage: .ci/check-layers.py [source folder]; exits 1 on an upward include.
"""

import os
import re
import subprocess
import sys

# Each kit and the kits it may include, lowest first.
KITS = {
    "support": [],
    "kernel": ["support"],
    "storage": ["support"],
    "keystore": ["support"],
    "net": ["support", "kernel"],
    "mime": ["support"],
    "oauth": ["support", "kernel"],
    "app": ["support", "kernel", "storage"],
    "notification": ["support", "kernel", "storage", "app"],
    "system": ["support", "kernel", "storage", "app"],
    "media": ["support", "kernel", "storage"],
    "display": ["support", "kernel"],
    "interface": ["support", "kernel", "storage", "app", "display"],
    "listview": ["support", "kernel", "storage", "app", "display", "interface"],
    "tools": ["support", "kernel", "storage", "app", "display", "interface"],
    "program": ["support", "kernel", "storage", "keystore", "net", "mime", "oauth", "app",
        "notification", "system", "media", "interface", "listview"],
}

# The program's folders, each an include path of its own.
PROGRAM = ["app", "mail", "editor", "mainwindow", "resources", "examples/gallery"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(kit):
    return "platform/" + kit


def layer_of(path):
    """The kit or "program" a tracked file belongs to, or None (tests, bench)."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return parts[1]
    for folder in PROGRAM:
        if path.startswith(folder + "/"):
            return "program"
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    files = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard"],
        check=True, capture_output=True, text=True).stdout.split()
    sources = [f for f in files if f.endswith((".h", ".cpp"))]
    tracked = set(sources)

    failures = []
    for kit in sorted({f.split("/")[1] for f in sources if f.startswith("platform/")}):
        if kit not in KITS:
            failures.append("platform/%s: a kit that has no place in the order (KITS in %s)"
                % (kit, os.path.relpath(__file__, root)))
    search = [(kit, folder_of(kit)) for kit in KITS if kit != "program"]
    search += [("program", folder) for folder in PROGRAM]

    for path in sources:
        layer = layer_of(path)
        if layer not in KITS:
            continue
        allowed = set(KITS[layer]) | {layer}
        with open(os.path.join(root, path), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, name = match.groups()
                owners = []
                beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
                if quote == '"' and beside in tracked:
                    owners = [layer_of(beside)]
                else:
                    owners = [owner for owner, folder in search
                        if folder + "/" + name in tracked]
                if not owners:
                    continue  # a system header
                if len(set(owners)) > 1:
                    failures.append("%s:%d: <%s> is a header of more than one kit (%s)"
                        % (path, number, name, ", ".join(sorted(set(owners)))))
                elif owners[0] not in allowed:
                    failures.append("%s:%d: <%s> belongs to %s, which %s does not stand on"
                        % (path, number, name, owners[0], layer))

    for failure in failures:
        print(failure)
    if failures:
        print("%d include(s) against the order of the kits (see the README)" % len(failures))
        return 1
    print("Kits: every include looks down (%d files)" % len(sources))
    return 0


if __name__ == "__main__":
    sys.exit(main())
