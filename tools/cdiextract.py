#!/usr/bin/env python3
"""Cuts the game's data archive inside an extracted disc folder into single files.

    python tools/cdiextract.py <disc folder>

The folder is one written by tools/isoextract.py. The archive (PSP_GAME/USRDIR/REGFILE.CDI)
opens with a region index; each region becomes one file in cdi/regions/, the index itself
cdi/index.bin, and the bytes between regions cdi/gaps/ (before the streamed-file area) or
cdi/streamed/ (movies, music and scene streams from there on). cdi/cdi.manifest maps each
archive offset to its file; kestrin-sdl3 then reads the archive from these files, so a region
can be replaced by an edited file of the same size.

Everything is written under a temporary name in the folder and renamed to cdi/ once complete:
a failed run leaves nothing behind. A cdi/ already there is kept as cdi.old (cdi.old-2, ...).
"""

import argparse
import os
import re
import shutil
import struct
import sys
import tempfile

sys.dont_write_bytecode = True  # the helper beside this script leaves no cache in the tree
from regular_file import open_regular  # noqa: E402

ARCHIVE = "PSP_GAME/USRDIR/REGFILE.CDI"
INDEX_SIZE = 0x20000
HEADER_SIZE = 32
RECORD_SIZE = 48
MAX_RECORDS = (INDEX_SIZE - HEADER_SIZE) // RECORD_SIZE  # 2730
SECTOR = 2048
COPY_CHUNK = 1 << 20


class CutError(Exception):
    """A reason the archive cannot be cut, told to the user as it stands."""


def fold(name):
    return name.replace("\\", "/").upper()


def find_archive(folder):
    """The archive's disc.manifest entry: (host path, size)."""
    manifest = os.path.join(folder, "disc.manifest")
    try:
        with open_regular(manifest, "r", encoding="utf-8", errors="replace") as m:
            lines = m.read().splitlines()
    except FileNotFoundError:
        raise CutError(f"{folder} has no disc.manifest; extract the disc with: "
                       f"python tools/isoextract.py <game.iso> {folder}") from None
    except OSError as e:
        raise CutError(f"cannot read {manifest}: {e.strerror}") from None
    for line in lines:
        m = re.fullmatch(r"[ \t]*(?:0[xX])?([0-9a-fA-F]+) +(\d+) +(.+)", line)
        if m and fold(m.group(3)) == fold(ARCHIVE):
            if ".." in re.split(r"[/\\]", m.group(3)):
                raise CutError(f"{manifest} names the archive outside the folder: {m.group(3)}")
            return os.path.join(folder, m.group(3)), int(m.group(2)), m.group(3)
    raise CutError(f"{manifest} does not list {ARCHIVE}")


def safe_name(raw):
    name = re.sub(r"[^A-Za-z0-9._-]", "_", raw)[:200]
    if not name or name.startswith("."):
        name = "_" + name
    return name


def read_regions(index, archive_size):
    """The non-empty regions of the index as (offset, length, name), by offset; duplicates of
    one region are listed once."""
    data_offset, count = struct.unpack_from("<II", index, 8)
    if count > MAX_RECORDS:
        raise CutError(f"the region index says {count} regions; at most {MAX_RECORDS} fit in it")
    regions = []
    for i in range(count):
        record = index[HEADER_SIZE + i * RECORD_SIZE:HEADER_SIZE + (i + 1) * RECORD_SIZE]
        raw = record[:38]
        if b"\0" not in raw:
            raise CutError(f"region record {i} has no terminated name")
        name = raw[:raw.index(b"\0")].decode("latin-1")
        offset, length = struct.unpack_from("<II", record, 40)
        if length == 0:
            continue  # an empty region loads nothing
        if offset < INDEX_SIZE or offset + length > archive_size:
            raise CutError(f"region {name!r} (record {i}) at 0x{offset:x}, {length} bytes, lies outside the "
                           f"archive's {archive_size} bytes after its index")
        regions.append((offset, length, name, i))
    regions.sort()
    kept = []
    for r in regions:
        if kept and (r[0], r[1]) == (kept[-1][0], kept[-1][1]):
            continue  # a second record for the same bytes
        if kept and r[0] < kept[-1][0] + kept[-1][1]:
            raise CutError(f"region {r[2]!r} (record {r[3]}) overlaps region {kept[-1][2]!r} "
                           f"(record {kept[-1][3]})")
        kept.append(r)
    return data_offset, kept


def plan(data_offset, regions, archive_size):
    """The archive tiled exactly: (offset, length, file name in cdi/) in offset order."""
    pieces = [(0, INDEX_SIZE, "index.bin")]
    used = set()

    def gap(start, end):
        cuts = [start, end]
        if start < data_offset < end:
            cuts.insert(1, data_offset)
        for a, b in zip(cuts, cuts[1:]):
            folder = "streamed" if a >= data_offset else "gaps"
            pieces.append((a, b - a, f"{folder}/{a:08x}.bin"))

    at = INDEX_SIZE
    for offset, length, name, _ in regions:
        if offset > at:
            gap(at, offset)
        base = safe_name(name)
        file_name, n = base, 2
        while file_name.upper() in used:
            file_name, n = f"{base}~{n}", n + 1
        used.add(file_name.upper())
        pieces.append((offset, length, f"regions/{file_name}.bin"))
        at = offset + length
    if at < archive_size:
        gap(at, archive_size)
    return pieces


def cut(folder):
    if not os.path.isdir(folder):
        raise CutError(f"{folder} is not a folder")
    archive_path, archive_size, source = find_archive(folder)
    try:
        src = open_regular(archive_path)
    except OSError as e:
        raise CutError(f"cannot open {archive_path}: {e.strerror}") from None
    with src:
        actual = os.fstat(src.fileno()).st_size
        if actual != archive_size:
            raise CutError(f"{archive_path} is {actual} bytes, disc.manifest says {archive_size}")
        if archive_size < INDEX_SIZE:
            raise CutError(f"{archive_path} is {archive_size} bytes, too short to hold the region index")
        index = src.read(INDEX_SIZE)
        data_offset, regions = read_regions(index, archive_size)
        pieces = plan(data_offset, regions, archive_size)

        free = shutil.disk_usage(folder).free
        if archive_size > free:
            raise CutError(f"the files need {archive_size} bytes, {folder} has {free} free")
        work = tempfile.mkdtemp(prefix=".cdi.partial-", dir=folder)
        try:
            for offset, length, name in pieces:
                target = os.path.join(work, *name.split("/"))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                src.seek(offset)
                with open(target, "wb") as out:
                    left = length
                    while left:
                        chunk = src.read(min(COPY_CHUNK, left))
                        if not chunk:
                            raise CutError(f"{archive_path} ended while copying {name}")
                        out.write(chunk)
                        left -= len(chunk)
            with open(os.path.join(work, "cdi.manifest"), "w", encoding="ascii", newline="\n") as m:
                m.write(f"# The regions of {source}, written by tools/cdiextract.py.\n")
                m.write("# Each line: the archive offset (hexadecimal), the size in bytes, the file in cdi/.\n")
                m.write("# An edited file must keep its size: the game finds its data by offset.\n")
                m.write(f"source {source}\n")
                m.write(f"size {archive_size}\n")
                for offset, length, name in pieces:
                    m.write(f"{offset:x} {length} {name}\n")
            os.chmod(work, 0o755)
            dest = os.path.join(folder, "cdi")
            kept_as = None
            if os.path.lexists(dest):
                kept_as, n = os.path.join(folder, "cdi.old"), 2
                while os.path.lexists(kept_as):
                    kept_as, n = os.path.join(folder, f"cdi.old-{n}"), n + 1
                os.rename(dest, kept_as)
            os.rename(work, dest)
        except BaseException:
            shutil.rmtree(work, ignore_errors=True)
            raise
    return len(regions), len(pieces), archive_size, kept_as


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="cdiextract.py",
        description="Cuts the data archive of an extracted disc folder into single files in cdi/, "
                    "which kestrin-sdl3 reads in place of the archive.")
    parser.add_argument("folder", help="the disc folder written by tools/isoextract.py")
    args = parser.parse_args(argv)
    try:
        regions, files, size, kept_as = cut(args.folder)
    except CutError as e:
        print(f"[cdiextract] {e}", file=sys.stderr)
        print("[cdiextract] nothing was written", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"[cdiextract] {e.filename or args.folder}: {e.strerror}", file=sys.stderr)
        print("[cdiextract] nothing was written", file=sys.stderr)
        return 1
    if kept_as:
        print(f"[cdiextract] the previous cdi/ is kept as {kept_as}")
    print(f"[cdiextract] {regions} regions in {files} files, {size} bytes, into {os.path.join(args.folder, 'cdi')}")
    print("[cdiextract] an edited file must keep its size")
    return 0


if __name__ == "__main__":
    sys.exit(main())
