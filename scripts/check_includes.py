#!/usr/bin/env python3
"""Every include edge of the tree follows the layer order the house map states.

docs/architecture.md holds the order as a block of rules (the fenced block after the line
"The include order, as this check reads it"), one layer a line:

    runtime/core: runtime/platform

says that a file of runtime/core may include headers of runtime/platform besides its own. A
file belongs to the layer whose name is the longest prefix of its folder; `game/*` names every
folder of game/ that has no rule of its own (the game subsystems, which include one another
freely). On the right-hand side, a name ending in `/**` names that layer and every layer under
it. Includes within one layer are free. The benchmarks (`*_bench.cpp`) are programs on top of
the runtime, as the tests are, and are left out; the tests themselves are not checked.

The map's folder table is held to the tree as well: every folder of runtime/ and game/ has a row
(a row `game/<subsystem>`, or one of runtime/'s areas), and every folder and tests folder a row
names exists.

The check fails on an edge the rules do not allow, on a file of a checked folder that no rule
covers, and on rules that form a cycle. Prints each refused edge with the first file that makes
it.
    check_includes.py [clone]   (default: the clone this script is in)
"""
import pathlib
import re
import sys

MARK = "The include order, as this check reads it"
CHECKED = ("runtime", "game", "app", "tools")
SOURCES = {".h", ".hpp", ".cpp", ".c", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_rules(map_path):
    text = map_path.read_text()
    at = text.find(MARK)
    if at < 0:
        sys.exit(f"[house] {map_path} has no line \"{MARK}\"")
    block = re.search(r"```[a-z]*\n(.*?)```", text[at:], re.S)
    if not block:
        sys.exit(f"[house] {map_path}: no rules block after \"{MARK}\"")
    rules = {}
    for line in block.group(1).splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        layer, _, allowed = line.partition(":")
        rules[layer.strip()] = allowed.split()
    return rules


def layer_of(folder, rules):
    """The layer a folder belongs to: the longest rule that is a prefix of it."""
    best = None
    for layer in rules:
        if layer.endswith("/*"):
            base = layer[:-2]
            if folder.startswith(base + "/") and (best is None or len(base) + 1 > len(best)):
                best = layer
        elif (folder == layer or folder.startswith(layer + "/")) and (best is None or len(layer) > len(best)):
            best = layer
    return best


def expand(allowed, rules):
    """The layers a rule's right-hand side names, with every `X/**` spelled out."""
    names = set()
    for name in allowed:
        if name.endswith("/**"):
            base = name[:-3]
            names.update(layer for layer in rules if layer == base or layer.startswith(base + "/"))
        else:
            names.add(name)
    return names


def find_cycle(rules):
    """A cycle among the rules' layers (names written with /* taken as written), or None."""
    graph = {layer: sorted(a for a in expand(allowed, rules) if a in rules and a != layer) for layer, allowed in rules.items()}
    state = {}

    def visit(node, path):
        state[node] = 1
        for nxt in graph.get(node, []):
            if state.get(nxt) == 1:
                return path[path.index(nxt) :] + [nxt] if nxt in path else path + [nxt]
            if state.get(nxt) is None:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = 2
        return None

    for layer in graph:
        if state.get(layer) is None:
            found = visit(layer, [layer])
            if found:
                return found
    return None


def check_table(root, map_path):
    """Problems between the map's folder table and the tree, as lines to print."""
    rows = {}
    for line in map_path.read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("| `") else []
        if len(cells) == 4:
            rows[cells[0].strip("`")] = re.findall(r"`([^`]+)`", cells[3])
    problems = []
    for top in ("runtime", "game"):
        for folder in sorted(p for p in (root / top).iterdir() if p.is_dir()) if (root / top).is_dir() else []:
            name = folder.relative_to(root).as_posix()
            if name not in rows:
                problems.append(f"{name} has no row in the folder table")
    for name, tests in rows.items():
        for folder in [name] + tests:
            if not (root / folder).is_dir():
                problems.append(f"the row of {name} names {folder}, which is not a folder")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    rules = read_rules(root / "docs" / "architecture.md")
    cycle = find_cycle(rules)
    if cycle:
        print("[house] the layer order has a cycle: " + " -> ".join(cycle))
        return 1
    allowed = {layer: expand(names, rules) for layer, names in rules.items()}
    refused = {}
    uncovered = []
    edges = set()
    for top in CHECKED:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file() or path.name.endswith("_bench.cpp"):
                continue
            rel = path.relative_to(root).as_posix()
            folder = rel.rsplit("/", 1)[0]
            source_layer = layer_of(folder, rules)
            if source_layer is None:
                uncovered.append(rel)
                continue
            for header in INCLUDE.findall(path.read_text(errors="replace")):
                if "/" not in header or header.split("/", 1)[0] not in CHECKED + ("tests",):
                    continue  # a header beside the file, or a library's
                target_folder = header.rsplit("/", 1)[0]
                target_layer = layer_of(target_folder, rules)
                target = target_layer or target_folder
                if target == source_layer:
                    continue
                edges.add((source_layer, target))
                if target not in allowed[source_layer]:
                    refused.setdefault((source_layer, target), rel + ' includes "' + header + '"')
    status = 0
    problems = check_table(root, root / "docs" / "architecture.md")
    if problems:
        print("[house] the map's folder table and the tree disagree (docs/architecture.md):")
        for line in problems:
            print("  " + line)
        status = 1
    if uncovered:
        print("[house] files in folders the layer order has no rule for (docs/architecture.md):")
        for rel in uncovered:
            print("  " + rel)
        status = 1
    if refused:
        print("[house] include edges the layer order does not allow (docs/architecture.md):")
        for (source, target), example in sorted(refused.items()):
            print(f"  {source} -> {target}: {example}")
        status = 1
    if status == 0:
        print(f"[house] every include follows the layer order ({len(edges)} layer edges, {len(rules)} rules)")
    return status


if __name__ == "__main__":
    sys.exit(main())
