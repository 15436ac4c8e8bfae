#!/usr/bin/env python3
"""The layering of the libraries, checked from the sources alone (no build).

Reads the table tools/layers.txt and every '#include "folder/..."' line of
the tree, and every target_link_libraries of the CMake files, and fails on

  - an include from a library of a folder its table line does not allow
    (or of a top folder such as tests/), or without its folder;
  - an include of a header that is private to another library (tests/,
    bench/ and fuzz/ may include those);
  - a cycle between folders in the include graph;
  - a library target linking a library target its table line does not
    allow, and a cycle in the link graph of the project's own targets.

  tools/check-layers.py [--root DIR] [--graph]

--graph prints the include graph between the folders (the number of
include lines on each edge). Exit status 0 when the tree keeps its layers,
1 with one line per finding otherwise.
"""

import argparse
import fnmatch
import os
import re
import sys
from collections import defaultdict

SOURCE = re.compile(r".*\.(h|hpp|c|cc|cpp|inc|mm)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SKIP_DIRS = {".git", "node_modules"}


class Table:
    def __init__(self):
        self.libraries = {}  # folder -> {"target", "uses", "public"}
        self.order = []
        self.top = []
        self.sees_private = set()

    def folder_of(self, path):
        """The library or top folder a tree path belongs to (longest match)."""
        best = None
        for folder in self.order + self.top:
            if path == folder or path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return best

    def is_public(self, library, header):
        verdict = False
        for pattern in self.libraries[library]["public"]:
            negate = pattern.startswith("!")
            if fnmatch.fnmatchcase(header, pattern.lstrip("!")):
                verdict = not negate
        return verdict


def read_table(path):
    table = Table()
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].rstrip()
            if not line.strip():
                continue
            words = line.split()
            where = f"{path}:{number}"
            if words[0] == "library":
                if len(words) != 3:
                    sys.exit(f"{where}: 'library FOLDER TARGET'")
                current = words[1]
                table.libraries[current] = {"target": words[2], "uses": set(), "public": []}
                table.order.append(current)
            elif words[0] in ("uses", "public"):
                if current is None:
                    sys.exit(f"{where}: '{words[0]}' before any 'library'")
                entry = table.libraries[current]
                if words[0] == "uses":
                    entry["uses"].update(words[1:])
                else:
                    entry["public"].extend(words[1:])
            elif words[0] == "top":
                table.top.extend(words[1:])
                current = None
            elif words[0] == "sees-private":
                table.sees_private.update(words[1:])
                current = None
            else:
                sys.exit(f"{where}: unknown line '{words[0]}'")
    known = set(table.order)
    for folder, entry in table.libraries.items():
        for used in entry["uses"]:
            if used not in known:
                sys.exit(f"{path}: {folder} uses {used}, which is no library of the table")
    return table


def walk_sources(root):
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if SOURCE.match(name):
                full = os.path.join(here, name)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def find_cycles(nodes, edges):
    """The strongly connected components with more than one node, or with a
    node on a loop of its own (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1 or v in edges.get(v, ()):
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def cycle_path(component, edges):
    """One closed path through a strongly connected component, for the message."""
    members = set(component)
    start = component[0]
    came_from = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(edges.get(v, ())):
            if w not in members:
                continue
            if w == start:
                path = [v]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [start]
            if w not in came_from:
                came_from[w] = v
                queue.append(w)
    return component


def check_includes(root, table, findings):
    graph = defaultdict(lambda: defaultdict(int))
    for rel, full in walk_sources(root):
        source = table.folder_of(rel)
        if source is None:
            continue
        is_library = source in table.libraries
        with open(full, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                where = f"{rel}:{number}"
                target = table.folder_of(name)
                if target is None:
                    if is_library and "/" not in name:
                        findings.append(f'{where}: "{name}" does not name its folder')
                    continue
                if target == source:
                    continue
                graph[source][target] += 1
                if is_library and target not in table.libraries[source]["uses"]:
                    findings.append(f'{where}: {source} may not include {target} ("{name}")')
                    continue
                if target in table.libraries and source not in table.sees_private:
                    header = name[len(target) + 1:]
                    if not table.is_public(target, header):
                        findings.append(f'{where}: "{name}" is private to {target}')
    nodes = set(table.order) | set(table.top)
    edges = {s: set(t) for s, t in graph.items()}
    for component in find_cycles(nodes, edges):
        findings.append("include cycle: " + " -> ".join(cycle_path(component, edges)))
    return graph


def cmake_commands(text, command):
    """The argument lists of every call of `command` (comments dropped)."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b" + command + r"\s*\(", text, re.IGNORECASE):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[m.end():i - 1].split()


def check_links(root, table, findings):
    texts = []
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                full = os.path.join(here, name)
                with open(full, encoding="utf-8", errors="replace") as f:
                    texts.append((os.path.relpath(full, root), f.read()))
    targets = set()
    for _, text in texts:
        for command in ("add_library", "add_executable"):
            for args in cmake_commands(text, command):
                if args:
                    targets.add(args[0])
    links = defaultdict(set)
    for rel, text in texts:
        for args in cmake_commands(text, "target_link_libraries"):
            if not args:
                continue
            for lib in args[1:]:
                if lib in targets and lib != args[0]:
                    links[args[0]].add(lib)
    folder_of_target = {e["target"]: f for f, e in table.libraries.items()}
    for target, libs in sorted(links.items()):
        folder = folder_of_target.get(target)
        if folder is None:
            continue
        allowed = {table.libraries[u]["target"] for u in table.libraries[folder]["uses"]}
        for lib in sorted(libs):
            if lib in folder_of_target and lib not in allowed:
                findings.append(f"link: {target} ({folder}) may not link {lib} ({folder_of_target[lib]})")
    for component in find_cycles(targets, links):
        findings.append("link cycle: " + " -> ".join(cycle_path(component, links)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree (default: this one)")
    parser.add_argument("--graph", action="store_true", help="print the include graph")
    args = parser.parse_args()
    table = read_table(os.path.join(args.root, "tools", "layers.txt"))
    findings = []
    graph = check_includes(args.root, table, findings)
    check_links(args.root, table, findings)
    if args.graph:
        for source in table.order + table.top:
            if graph.get(source):
                edges = ", ".join(f"{t} {n}" for t, n in sorted(graph[source].items()))
                print(f"{source} -> {edges}")
    for line in findings:
        print(line)
    if findings:
        print("check-layers: the layers are not kept (see tools/layers.txt)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
