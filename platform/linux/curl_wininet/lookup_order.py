#!/usr/bin/env python3
"""Prints the libraries that LIBRARY loads, the one the loader looks up most symbols in first.

    lookup_order.py LIBRARY

The loader resolves each symbol reference of a library it loads by asking the libraries of the
lookup scope one by one, in order, so a reference into a library far down the scope pays a check
of every library before it. The scope of a library opened at run time lists its dependencies
breadth first, its own direct ones first. The layer is opened at run time and brings libcurl's
whole tree with it; naming the most looked-up libraries of that tree as its own first direct
dependencies moves them to the front, which takes the loader about 40 % fewer checks.

Counted for each library of the tree: the references (relocations naming a symbol) of the whole
tree that it defines. The C library and the loader are left out: every program's own scope,
which is searched first, holds them. A library no reference resolves to is not printed: it keeps
its place. Should two libraries of the tree define a name that is referenced, the one first in the
scope would win, and a new order could change which; then nothing is printed.

Nor is a library printed that uses a name the C library defines weakly and the maths library
too (frexp, ldexp): the C++ runtime brings the maths library to the layer's link line, and the
linker takes such a name from it once the library that uses it is named directly, so the layer
would load the maths library, which nothing loads now.
"""
import collections
import functools
import os
import re
import subprocess
import sys

ALWAYS_FIRST = ("libc.so", "ld-linux")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C")).stdout


def load_order(library):
    """The libraries `ldd` lists (the order the loader loads them in), as paths."""
    paths = []
    for line in run("ldd", library).splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "=>" and parts[2].startswith("/"):
            paths.append(parts[2])
    return [library] + paths


def symbol_name(field):
    return field.split("@", 1)[0]


@functools.cache
def dynamic_symbols(path):
    """(name, binding, defined) for each entry of the library's dynamic symbol table."""
    entries = []
    for line in run("readelf", "--dyn-syms", "--wide", path).splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[0].endswith(":"):
            entries.append((symbol_name(fields[7]), fields[4], fields[6] != "UND"))
    return entries


def defined_symbols(path, binds=("GLOBAL", "WEAK", "UNIQUE")):
    return {name for name, bind, defined in dynamic_symbols(path) if defined and bind in binds}


def undefined_symbols(path):
    return {name for name, bind, defined in dynamic_symbols(path)
            if not defined and bind in ("GLOBAL", "WEAK")}


def names_the_maths_library_would_take(libraries):
    libc = next((p for p in libraries if os.path.basename(p).startswith("libc.so")), None)
    libm = libc and os.path.join(os.path.dirname(libc), "libm.so.6")
    if not libm or not os.path.exists(libm):
        return set()
    return defined_symbols(libc, ("WEAK",)) & defined_symbols(libm)


def binds_now(path):
    dynamic = run("readelf", "--dynamic", path)
    return "BIND_NOW" in dynamic or re.search(r"FLAGS_1\).*\bNOW\b", dynamic) is not None


def referenced_symbols(path):
    """The references resolved at load: calls through the procedure table wait for their first
    call unless the library asks for all of them at once."""
    lazy = not binds_now(path)
    names = []
    for line in run("readelf", "--relocs", "--wide", path).splitlines():
        fields = line.split()
        # Offset Info Type Symbol's-Value Symbol's-Name + Addend
        if len(fields) >= 5 and fields[2].startswith("R_") and fields[4] != "+" \
                and not (lazy and fields[2].endswith("JUMP_SLOT")):
            names.append(symbol_name(fields[4]))
    return names


def main():
    libraries = load_order(sys.argv[1])
    definers = collections.defaultdict(list)
    for path in libraries:
        if not any(mark in os.path.basename(path) for mark in ALWAYS_FIRST):
            for name in defined_symbols(path):
                definers[name].append(path)
    lookups = collections.Counter()
    for path in libraries:
        for name in referenced_symbols(path):
            found = definers.get(name, [])
            if len(found) > 1:
                return
            if found:
                lookups[found[0]] += 1
    taken_by_maths = names_the_maths_library_would_take(libraries)
    ranked = sorted((p for p in libraries[1:] if lookups[p] > 0
                     and not undefined_symbols(p) & taken_by_maths),
                    key=lambda p: -lookups[p])
    for path in ranked:
        print(path)


if __name__ == "__main__":
    main()
