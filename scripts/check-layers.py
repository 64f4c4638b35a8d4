#!/usr/bin/env python3
"""Checks the layers of the source, and that the CMake links follow them.

usage: scripts/check-layers.py [ROOT]   (ROOT: the project folder; this script's by default)

Prints every include and link that breaks a rule below and exits with 1; silent and 0 when
the tree keeps them all.

Every #include is judged by the file it lands on, not by its text, the way the compiler
finds it: a quoted include first beside the including file ("../model/HalvoUnit.h" and
"Random.h" are read from the including file's folder, with ../ resolved), then in the
include roots that the CMake files of src/, tools/ and examples/ give their targets
(src/ for everything, through orvek_kernel); an include found nowhere is taken as relative
to src/, the project's include root. An angle include is looked up in the include roots
only, and left alone when it is not in the tree (a system or library header).

The rules:
- A layer's headers are public (include/orvek/<layer>/, installed, included as
  <orvek/<layer>/Name.h>) or internal (beside its sources in src/<layer>/, never installed).
  Both count as the layer's folder below. A public header includes only public headers and
  no Boost header: a model compiles against the installed package alone, and sees neither
  the kernel's insides nor its context switch.
- src/ holds one folder per layer, lowest first in LAYERS. A src/ file includes only its
  own folder and the layers before it, and never tools/, examples/ or anything outside
  src/: the product does not depend on the programs beside it. A folder of src/ that
  LAYERS does not name fails, since it cannot be judged until it is placed.
- The Qt-free core (CORE) includes no Qt header.
- A folder of tools/ or examples/ (one program or example model each) includes its own
  folder and the folders that hold a target its CMake target links, directly or through
  other targets: what it includes it must link, or a program builds only as long as some
  other link happens to bring the library along. A .cpp file named in a target is judged
  by that target's links; a header, by the links of all targets of its folder.
- A target of a src/ folder links no target of a layer above its own (the same arrow as
  the includes), and links another layer only if some file of its folder includes that
  layer: a link with no include behind it is an arrow the code does not need.
"""
import os
import re
import sys
from pathlib import Path

LAYERS = ["kernel", "library", "collections", "animation", "link", "programs",
          "views", "figures", "desktop", "model"]
CORE = LAYERS[:6]  # plain C++, no Qt
TOPS = ["src", "tools", "examples"]  # the folders whose code is checked
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The CMake commands that name targets, their sources and their links. Their arguments hold
# no parentheses in our files (generator expressions use $<...>).
CMAKE_CALL = re.compile(r"\b(add_library|add_executable|target_link_libraries|"
                        r"target_include_directories)\s*\(([^()]*)\)")
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}

root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent).resolve()
failures = []


def fail(where, message):
    failures.append(f"check-layers: {where}: {message}")


def relative(path):
    return Path(os.path.relpath(path, root)).as_posix()


def folder_of(path):
    """The checked folder a path lies in ("src/kernel", "tools/orvek-server"), or None. A
    public header of include/orvek/<layer>/ lies in its layer's folder, src/<layer>."""
    parts = Path(relative(path)).parts
    if len(parts) >= 4 and parts[:2] == ("include", "orvek"):
        return f"src/{parts[2]}"
    if len(parts) >= 3 and parts[0] in TOPS:
        return f"{parts[0]}/{parts[1]}"
    return None


# --- The CMake files: targets, their sources, their links, the include roots -----------
targets = {}  # name -> {"folder", "sources", "links": [(name, file, line)]}
include_roots = [root / "src"]
for cmake_file in sorted(p for top in TOPS for p in (root / top).rglob("CMakeLists.txt")):
    text = re.sub(r"#[^\n]*", "", cmake_file.read_text())  # comments out, lines kept
    for call in CMAKE_CALL.finditer(text):
        command, args = call.group(1), call.group(2).split()
        line = text.count("\n", 0, call.start()) + 1
        if not args:
            continue
        if command in ("add_library", "add_executable"):
            folder = folder_of(cmake_file.parent / "x")
            sources = {cmake_file.parent / s for s in re.findall(r"[\w.+-]+\.(?:cpp|cc)\b", call.group(2))}
            targets[args[0]] = {"folder": folder, "sources": sources, "links": []}
        elif command == "target_link_libraries" and args[0] in targets:
            targets[args[0]]["links"] += [(a, cmake_file, line) for a in args[1:] if a not in LINK_KEYWORDS]
        elif command == "target_include_directories":
            for sub in re.findall(r"\$\{PROJECT_SOURCE_DIR\}/([\w./-]+)", call.group(2)):
                if (root / sub) not in include_roots:
                    include_roots.append(root / sub)


def linked(name, seen=None):
    """The targets of the tree that a target links, directly or through others."""
    seen = set() if seen is None else seen
    for other, _, _ in targets[name]["links"]:
        if other in targets and other not in seen:
            seen.add(other)
            linked(other, seen)
    return seen


# --- Every include of src/, tools/ and examples/, resolved to the file it lands on --------
def resolve(including, kind, text):
    places = ([including.parent] if kind == '"' else []) + include_roots
    for place in places:
        candidate = Path(os.path.normpath(place / text))
        if candidate.is_file():
            return candidate
    return Path(os.path.normpath(root / "src" / text)) if kind == '"' else None


# A folder of src/ that the order does not name cannot be judged: it has to be placed first.
for folder in sorted(p for p in (root / "src").iterdir() if p.is_dir()):
    if folder.name not in LAYERS:
        fail(relative(folder), f"not in the layer order of scripts/check-layers.py ({' '.join(LAYERS)}); add it there")

def public(path):
    return relative(path).startswith("include/orvek/")


includes = []  # (file, line number, the line, < or ", the name included, the file it lands on or None)
for top in TOPS + ["include/orvek"]:
    for path in sorted((root / top).rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file() or folder_of(path) is None:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if match:
                kind, text = match.groups()
                includes.append((path, number, line.strip(), kind, text, resolve(path, kind, text)))

# What a file of tools/ or examples/ may include: its folder and those of the targets its
# target links; a header (named in no target) whatever any target of its folder may.
reach_of_source, reach_of_folder = {}, {}
for name, target in targets.items():
    reach = {target["folder"]} | {targets[t]["folder"] for t in linked(name)}
    for source in target["sources"]:
        reach_of_source.setdefault(source, set()).update(reach)
    reach_of_folder.setdefault(target["folder"], set()).update(reach)

# Which folders each folder includes, for the links below.
included_by = {}
for path, number, written, kind, text, landing in includes:
    here = folder_of(path)
    there = folder_of(landing) if landing else None
    if there and there != here:
        included_by.setdefault(here, set()).add(there)
    if here.startswith("src/") and here[4:] in CORE and kind == "<" and text.startswith("Q"):
        fail(f"{relative(path)}:{number}", f"{written}: {here[4:]} is in the Qt-free core "
             f"({' '.join(CORE)}); Qt code goes in views/, figures/ or desktop/")
    if public(path) and text.startswith("boost/"):
        fail(f"{relative(path)}:{number}", f"{written}: a public header includes no Boost header")
    if landing is None:
        continue  # a header from outside the tree
    where, landed = f"{relative(path)}:{number}", relative(landing)
    if public(path) and not public(landing):
        fail(where, f"{written} lands on {landed}: a public header includes only public headers "
             f"(include/orvek/)")
    if here.startswith("src/"):
        layer = here[4:]
        if there is None:
            fail(where, f"{written} lands on {landed}, outside src/, tools/ and examples/")
        elif not there.startswith("src/"):
            fail(where, f"{written} lands on {landed}: src/ never includes tools/ or examples/")
        elif there[4:] not in LAYERS:
            fail(where, f"{written} lands on {landed}, in a folder the layer order does not name")
        elif layer in LAYERS and LAYERS.index(there[4:]) > LAYERS.index(layer):
            fail(where, f"{written} lands on {landed}: {layer} must not include {there[4:]}, "
                 f"a layer above it (lowest first: {' '.join(LAYERS)})")
    else:
        allowed = reach_of_source.get(path) or reach_of_folder.get(here) or {here}
        if there not in allowed:
            fail(where, f"{written} lands on {landed}, but {there or 'that place'} holds no target "
                 f"that the CMake target of {relative(path)} links")

# --- The links of src/ follow the same arrows --------------------------------------------
for name, target in targets.items():
    here = target["folder"]
    if not here or not here.startswith("src/") or here[4:] not in LAYERS:
        continue
    for other, cmake_file, line in target["links"]:
        there = targets[other]["folder"] if other in targets else None
        if there is None or there == here:
            continue  # a library from outside the tree, or the folder's own target
        where = f"{relative(cmake_file)}:{line}"
        if not there.startswith("src/") or there[4:] not in LAYERS:
            fail(where, f"{name} links {other} of {there}: src/ links only the layers of src/")
        elif LAYERS.index(there[4:]) > LAYERS.index(here[4:]):
            fail(where, f"{name} links {other}: {here[4:]} must not depend on {there[4:]}, a layer above it")
        elif there not in included_by.get(here, set()):
            fail(where, f"{name} links {other}, but no file of {here} includes {there}: drop the link")

if failures:
    print("\n".join(failures), file=sys.stderr)
    print("check-layers: the layer rule is broken (see above)", file=sys.stderr)
    sys.exit(1)
