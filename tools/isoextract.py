#!/usr/bin/env python3
"""Extracts a disc image into a disc folder that kestrin-sdl3 mounts in place of the image.

    python tools/isoextract.py <game.iso> <folder>

The folder receives every file of the image under its disc path, and disc.manifest, which
records the sector each file starts at and the image's size: the game finds its data by disc
position, and the program serves each position from these files. Start the game on the folder
as on the image (scripts/run.sh --iso <folder>). tools/cdiextract.py then cuts the data archive
inside it into single assets.

The folder must not exist yet (an empty one is fine). Everything is written under a temporary
name beside it and renamed once complete: a failed extraction leaves nothing behind.
"""

import argparse
import os
import shlex
import shutil
import struct
import sys
import tempfile

sys.dont_write_bytecode = True  # the helper beside this script leaves no cache in the tree
from regular_file import open_regular  # noqa: E402

SECTOR = 2048
PVD_OFFSET = 16 * SECTOR
MAX_DIR_SIZE = 0x1000000  # the largest directory the program itself reads
MAX_DEPTH = 64
MAX_ENTRIES = 1000000
COPY_CHUNK = 1 << 20
GAME_EXECUTABLE = "PSP_GAME/SYSDIR/BOOT.BIN"  # what the program starts from a disc


class ExtractError(Exception):
    """A reason the image cannot be extracted, told to the user as it stands."""


def read_at(f, offset, length):
    f.seek(offset)
    data = f.read(length)
    if len(data) != length:
        raise ExtractError(f"the image ends at byte {offset + len(data)}, inside data that needs {offset + length}")
    return data


def disc_name(raw, where):
    """The host-safe name of a directory record, with a one-character version suffix dropped
    (as the program's own lookup drops it)."""
    try:
        name = raw.decode("ascii")
    except UnicodeDecodeError:
        raise ExtractError(f"a name in {where} is not plain ASCII: {raw!r}") from None
    if len(name) >= 3 and name[-2] == ";":
        name = name[:-2]
    if not name or name in (".", "..") or any(c in name for c in "/\\\0") or not name.isprintable():
        raise ExtractError(f"{where} holds a name that is no file name: {raw!r}")
    return name


def walk(f, image_size, root_extent, root_size):
    """Every file of the image as (disc path, first sector, size), directories followed from
    the root; damaged records, loops and files past the image's end are errors."""
    files = []
    seen = set()
    stack = [("", root_extent, root_size, 0)]
    while stack:
        path, extent, size, depth = stack.pop()
        where = "/" + path if path else "the root directory"
        if depth > MAX_DEPTH:
            raise ExtractError(f"directories nest deeper than {MAX_DEPTH} levels at {where}")
        if extent in seen:
            raise ExtractError(f"{where} loops back to a directory already read")
        seen.add(extent)
        if size < 1 or size > MAX_DIR_SIZE or extent * SECTOR + size > image_size:
            raise ExtractError(f"{where} has an impossible extent (sector {extent}, {size} bytes)")
        data = read_at(f, extent * SECTOR, size)
        pos = 0
        while pos < size:
            length = data[pos]
            if length == 0:  # records never straddle a sector: the rest of this one is padding
                pos = (pos // SECTOR + 1) * SECTOR
                continue
            if length < 34 or pos + length > size:
                raise ExtractError(f"damaged directory record in {where} at byte {pos}")
            record = data[pos:pos + length]
            name_len = record[32]
            if name_len > length - 33:
                raise ExtractError(f"damaged directory record in {where} at byte {pos}")
            pos += length
            raw = record[33:33 + name_len]
            if raw in (b"\0", b"\1"):  # the directory itself and its parent
                continue
            rec_extent, rec_size = struct.unpack_from("<I", record, 2)[0], struct.unpack_from("<I", record, 10)[0]
            flags = record[25]
            name = disc_name(raw, where)
            child = f"{path}/{name}" if path else name
            if flags & 0x80:
                raise ExtractError(f"/{child} is stored in several extents, which the program cannot read")
            if record[26] or record[27]:
                raise ExtractError(f"/{child} is stored interleaved, which the program cannot read")
            if flags & 2:
                stack.append((child, rec_extent, rec_size, depth + 1))
                continue
            if rec_extent * SECTOR + rec_size > image_size:
                raise ExtractError(
                    f"the image is cut short: /{child} needs bytes up to {rec_extent * SECTOR + rec_size}, "
                    f"the image has {image_size}. Copy a complete image of your disc.")
            files.append((child, rec_extent, rec_size))
            if len(files) > MAX_ENTRIES:
                raise ExtractError(f"the image lists more than {MAX_ENTRIES} files")
    return files


def open_image(path):
    try:
        f = open_regular(path)
    except OSError as e:
        raise ExtractError(f"cannot open {path}: {e.strerror}") from None
    return f, os.fstat(f.fileno()).st_size


def read_volume(f, image_size, path):
    if image_size < PVD_OFFSET + SECTOR:
        raise ExtractError(f"{path} is {image_size} bytes, too short to be a disc image")
    pvd = read_at(f, PVD_OFFSET, SECTOR)
    if pvd[0] != 1 or pvd[1:6] != b"CD001":
        raise ExtractError(f"{path} is no ISO 9660 disc image (no volume descriptor at byte 0x8000); "
                           "use a complete, uncompressed .iso file (CSO/PBP files are not supported)")
    if struct.unpack_from("<H", pvd, 128)[0] != SECTOR:
        raise ExtractError(f"{path} uses blocks of {struct.unpack_from('<H', pvd, 128)[0]} bytes, not {SECTOR}")
    return struct.unpack_from("<I", pvd, 158)[0], struct.unpack_from("<I", pvd, 166)[0]


def copy_range(src, offset, size, dst_path):
    src.seek(offset)
    with open(dst_path, "wb") as out:
        left = size
        while left:
            chunk = src.read(min(COPY_CHUNK, left))
            if not chunk:
                raise ExtractError(f"the image ended while copying {dst_path}")
            out.write(chunk)
            left -= len(chunk)


def extract(iso_path, folder):
    f, image_size = open_image(iso_path)
    with f:
        root_extent, root_size = read_volume(f, image_size, iso_path)
        files = walk(f, image_size, root_extent, root_size)
        if not files:
            raise ExtractError(f"{iso_path} holds no files")
        names = {}
        for name, _, _ in files:
            if name in names:
                raise ExtractError(f"the image holds /{name} twice")
            names[name] = True

        dest = os.path.abspath(folder)
        if os.path.lexists(dest) and not (os.path.isdir(dest) and not os.listdir(dest)):
            raise ExtractError(f"{folder} already exists; give a new folder (or an empty one)")
        parent = os.path.dirname(dest)
        if not os.path.isdir(parent):
            raise ExtractError(f"the folder {parent} does not exist")
        needed = sum(size for _, _, size in files)
        free = shutil.disk_usage(parent).free
        if needed > free:
            raise ExtractError(f"the files need {needed} bytes, {parent} has {free} free")

        work = tempfile.mkdtemp(prefix="." + os.path.basename(dest) + ".partial-", dir=parent)
        try:
            for name, sector, size in files:
                target = os.path.join(work, *name.split("/"))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                copy_range(f, sector * SECTOR, size, target)
            with open(os.path.join(work, "disc.manifest"), "w", encoding="ascii", newline="\n") as m:
                m.write(f"# The files of {os.path.basename(iso_path)}, written by tools/isoextract.py.\n")
                m.write("# Each line: the first sector (hexadecimal), the size in bytes, the disc path.\n")
                m.write(f"image-size {image_size}\n")
                for name, sector, size in sorted(files, key=lambda e: (e[1], e[0])):
                    m.write(f"{sector:x} {size} {name}\n")
            os.chmod(work, 0o755)
            os.rename(work, dest)
        except BaseException:
            shutil.rmtree(work, ignore_errors=True)
            raise
    has_game = any(name.upper() == GAME_EXECUTABLE for name, _, _ in files)
    return len(files), needed, has_game


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="isoextract.py",
        description="Extracts a disc image into a folder with disc.manifest, which kestrin-sdl3 mounts "
                    "in place of the image.")
    parser.add_argument("iso", help="the disc image (.iso)")
    parser.add_argument("folder", help="the folder to create")
    args = parser.parse_args(argv)
    try:
        count, size, has_game = extract(args.iso, args.folder)
    except ExtractError as e:
        print(f"[isoextract] {e}", file=sys.stderr)
        print("[isoextract] nothing was written", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"[isoextract] {e.filename or args.folder}: {e.strerror}", file=sys.stderr)
        print("[isoextract] nothing was written", file=sys.stderr)
        return 1
    print(f"[isoextract] {count} files, {size} bytes, into {args.folder}")
    if not has_game:
        print(f"[isoextract] warning: {args.iso} holds no game executable ({GAME_EXECUTABLE}); "
              "the program cannot start the folder", file=sys.stderr)
        return 0
    folder = shlex.quote(os.path.abspath(args.folder))
    run_sh = shlex.quote(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts", "run.sh"))
    print(f"[isoextract] start it with: {run_sh} --iso {folder}")
    print(f"[isoextract] to edit single assets of the data archive: python tools/cdiextract.py {folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
