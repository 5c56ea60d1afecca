#!/usr/bin/env python3
"""Checks the include lines of the program's sources against the layers of the house.

Usage: check_layers.py ROOT

Every source file of a layer may include the headers of its own unit and of the units below it,
nothing above (LAYERS); the units that must stay plain C++ include no Qt header; and no two
files include each other's header, directly or round a longer loop, so that inside every folder
too the arrows point one way. Outside base/, only the series' own loop on the software type
reaches the type's inner steps (STEPS_HEADERS); everything else reaches the type through
base/extended.h. A file's header and its source count as one file. Prints each
broken rule and exits with 1 when there is one.
"""

import os
import re
import sys

# Each unit, the folder it is, and the units it may include besides itself. The order is the
# house's: a unit uses only units listed before it.
LAYERS = [
    ("base", "base", []),
    ("numtext", "numtext", ["base"]),
    ("series/kernel", "series/kernel", ["base", "numtext"]),
    ("series/command", "series/command", ["base", "numtext", "series/kernel"]),
    ("series/evaluation", "series/evaluation",
     ["base", "numtext", "series/kernel", "series/command"]),
    ("ui", "ui", ["base", "numtext", "series/kernel", "series/command", "series/evaluation"]),
    ("web/core", "web/core", ["base", "numtext", "series/kernel", "series/command",
                              "series/evaluation"]),
    ("app", "app", ["base", "numtext", "series/kernel", "series/command", "series/evaluation",
                    "ui"]),
]

# The units written in plain C++: the window's toolkit stays out of them.
WITHOUT_QT = {"base", "numtext", "series/kernel", "series/command", "series/evaluation",
              "web/core"}

# The software extended type's inner steps: its folder and its header, which only base/ and
# STEPS_USER include.
STEPS_HEADERS = ("base/software_extended/", "base/software_extended.h")
STEPS_USER = "series/kernel/software_term_run"

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt\w*/|qt\w*/)")


def unit_of(path):
    """The unit a path of the tree (ROOT-relative, '/' separated) belongs to, or None."""
    best = None
    for name, folder, _ in LAYERS:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best[1])):
            best = (name, folder)
    return best[0] if best else None


def sources(root):
    """Every source file of a unit, as a ROOT-relative path."""
    for _, folder, _ in LAYERS:
        top = os.path.join(root, folder)
        for directory, _, files in os.walk(top):
            for file in sorted(files):
                if file.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(directory, file), root)
                    path = path.replace(os.sep, "/")
                    if unit_of(path) is not None:
                        yield path


def includes(root, path):
    """(line number, kind '<' or '"', included name) of each include line of a file."""
    with open(os.path.join(root, path), encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1), match.group(2)


def module_of(path):
    """A file's header and its source are one module: the path without its suffix."""
    return os.path.splitext(path)[0]


def find_loop(edges):
    """One loop of the module graph as a list of modules (the first repeated at the end), or
    None when the graph has none."""
    state = {}  # module -> 1 while on the current path, 2 once done
    for start in sorted(edges):
        if state.get(start):
            continue
        path = [start]
        state[start] = 1
        pending = [iter(sorted(edges.get(start, ())))]
        while pending:
            following = next(pending[-1], None)
            if following is None:
                state[path.pop()] = 2
                pending.pop()
            elif state.get(following) == 1:
                return path[path.index(following):] + [following]
            elif not state.get(following):
                state[following] = 1
                path.append(following)
                pending.append(iter(sorted(edges.get(following, ()))))
    return None


def check(root):
    """The broken rules of the tree at ROOT, one text each."""
    allowed = {name: set(below) | {name} for name, _, below in LAYERS}
    problems = []
    edges = {}
    for path in sources(root):
        unit = unit_of(path)
        for number, kind, name in includes(root, path):
            where = f"{path}:{number}"
            if kind == "<":
                if unit in WITHOUT_QT and QT_HEADER.match(name):
                    problems.append(f"{where}: {unit} is plain C++, but includes <{name}>")
                continue
            target = unit_of(name)
            if target is None:
                continue
            if (unit != "base" and name.startswith(STEPS_HEADERS)
                    and module_of(path) != STEPS_USER):
                problems.append(f"{where}: only {STEPS_USER} may include \"{name}\" outside "
                                f"base (the others use base/extended.h)")
            if target not in allowed[unit]:
                problems.append(f"{where}: {unit} may not include \"{name}\" ({target} is not "
                                f"below it)")
            if module_of(name) != module_of(path):
                edges.setdefault(module_of(path), set()).add(module_of(name))
    loop = find_loop(edges)
    if loop:
        problems.append("files that include each other's header: " + " -> ".join(loop))
    return problems


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
