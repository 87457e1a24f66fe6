#!/usr/bin/env python3
"""Every game function is declared in a header of the subsystem that holds its body.

A `GAME_FN` line in game/<a>/ whose `GAME_BODY` is in game/<b>/ (b not a) sends its callers to
the wrong subsystem for it: the check lists each such function with both files and fails.
    check_game_declarations.py [clone]   (default: the clone this script is in)
"""
import pathlib
import re
import sys

DECL = re.compile(r"^\s*GAME_FN\(\s*[^,]+,\s*([A-Za-z0-9_]+)\s*,", re.M)
BODY = re.compile(r"^\s*GAME_BODY(?:_AS)?\(\s*([A-Za-z0-9_]+)\s*[,)]", re.M)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    declared, bodies = {}, {}
    for path in sorted((root / "game").rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        text = path.read_text(errors="replace")
        for name in DECL.findall(text):
            declared.setdefault(name, rel)
        if path.suffix == ".cpp":
            for name in BODY.findall(text):
                bodies.setdefault(name, rel)
    subsystem = lambda rel: rel.split("/")[1]
    apart = sorted((name, declared[name], bodies[name]) for name in declared
                   if name in bodies and subsystem(declared[name]) != subsystem(bodies[name]))
    if apart:
        print("[house] game functions declared in another subsystem than their body's:")
        for name, decl, body in apart:
            print(f"  {name}: declared in {decl}, its body in {body}")
        return 1
    print(f"[house] every game function with a body is declared in its body's subsystem ({len(bodies)} bodies)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
