#!/usr/bin/env python3
"""Prepares a game executable as the memory image of kestrin-sdl3's developer launch.

    python tools/prxload/prxload.py EBOOT.elf --emit-image generated/image.bin

The executable (a 32-bit little-endian MIPS ELF linked at address 0, as the game's BOOT.BIN
is) is laid out as it lies in guest memory at 0x08804000: every loadable segment at its
address, the rest zero, and its relocation sections (type 0x700000A0) applied for that load
address, exactly as the program prepares the disc's own executable. The image is what
`kestrin-sdl3 --image generated/image.bin game.iso` loads.

The image is written under a temporary name and renamed once complete: a damaged executable
leaves no file behind.
"""

import argparse
import os
import struct
import sys
import tempfile

sys.dont_write_bytecode = True  # the helper in tools/ leaves no cache in the tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from regular_file import open_regular  # noqa: E402 (tools/regular_file.py)

LOAD_ADDRESS = 0x08804000
ENTRY_OFFSET = 0x128
MAX_IMAGE = 0x177FC000  # guest RAM from the load address to its end
RELOC_SECTION = 0x700000A0
MAX_PROGRAM_HEADERS = 16


class LoadError(Exception):
    """A reason the executable cannot be prepared, told to the user as it stands."""


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def build_image(elf):
    """The relocated memory image and the number of relocations applied."""
    if elf[:4] == b"~PSP":
        raise LoadError("the executable is encrypted (~PSP); give the decrypted ELF")
    if len(elf) < 52 or elf[:4] != b"\x7fELF":
        raise LoadError("not an ELF file")
    if elf[4] != 1 or elf[5] != 1 or elf[6] != 1:
        raise LoadError("not a 32-bit little-endian ELF of version 1")
    if u16(elf, 18) != 8:
        raise LoadError(f"made for machine {u16(elf, 18)}, not MIPS (8)")
    entry = u32(elf, 24)
    if entry != ENTRY_OFFSET:
        raise LoadError(f"its entry is 0x{entry:x}; the program starts the image at 0x{ENTRY_OFFSET:x} "
                        f"(guest 0x{LOAD_ADDRESS + ENTRY_OFFSET:08x})")
    phoff, shoff = u32(elf, 28), u32(elf, 32)
    phentsize, phnum, shentsize, shnum = u16(elf, 42), u16(elf, 44), u16(elf, 46), u16(elf, 48)
    if phnum == 0 or phnum > MAX_PROGRAM_HEADERS or phentsize != 32:
        raise LoadError(f"{phnum} program headers of {phentsize} bytes; 1 to {MAX_PROGRAM_HEADERS} of 32 expected")
    if phoff + 32 * phnum > len(elf):
        raise LoadError("the program headers lie past the end of the file")
    if shnum and (shentsize != 40 or shoff + 40 * shnum > len(elf)):
        raise LoadError("the section headers are damaged or lie past the end of the file")

    headers = [struct.unpack_from("<8I", elf, phoff + 32 * i) for i in range(phnum)]
    bases = [h[2] for h in headers]  # every header's address is a base relocations may name
    loadable = [h for h in headers if h[0] == 1]
    if not loadable:
        raise LoadError("no loadable segment")
    size = max(h[2] + h[5] for h in loadable)
    if size > MAX_IMAGE:
        raise LoadError(f"the image would be {size} bytes; at most {MAX_IMAGE} fit in guest memory")
    image = bytearray(size)
    for i, (_, offset, vaddr, _, filesz, memsz, _, _) in enumerate(headers):
        if headers[i][0] != 1:
            continue
        if memsz < filesz or offset + filesz > len(elf):
            raise LoadError(f"segment {i} is damaged (file bytes 0x{offset:x}+{filesz}, memory size {memsz})")
        image[vaddr:vaddr + filesz] = elf[offset:offset + filesz]

    applied = 0
    for s in range(shnum):
        sh = struct.unpack_from("<10I", elf, shoff + 40 * s)
        if sh[1] != RELOC_SECTION:
            continue
        offset, length = sh[4], sh[5]
        if offset + length > len(elf) or length % 8:
            raise LoadError(f"relocation section {s} is damaged")
        pending = []
        for at in range(offset, offset + length, 8):
            where, kind, off_seg, val_seg = u32(elf, at), elf[at + 4], elf[at + 5], elf[at + 6]
            number = f"relocation {(at - offset) // 8} of section {s}"
            if off_seg >= phnum or val_seg >= phnum:
                raise LoadError(f"{number} names a segment that does not exist")
            target = bases[off_seg] + where
            if target + 4 > size:
                raise LoadError(f"{number} points past the end of the image")
            word = u32(image, target)
            value = (bases[val_seg] + LOAD_ADDRESS) & 0xFFFFFFFF
            if kind == 2:  # 32-bit word
                word = (word + value) & 0xFFFFFFFF
            elif kind == 4:  # 26-bit jump field
                word = (word & 0xFC000000) | ((word + (value >> 2)) & 0x03FFFFFF)
            elif kind == 5:  # high half: completed by the next low half
                pending.append((target, word & 0xFFFF))
                applied += 1
                continue
            elif kind == 6:  # low half, which also completes the pending high halves
                if pending:
                    low = word & 0xFFFF
                    low = low - 0x10000 if low & 0x8000 else low
                    # 0x8000 rounds for a negative low half, which the CPU adds sign-extended.
                    hi = ((bases[val_seg] + low + LOAD_ADDRESS + 0x8000) & 0xFFFFFFFF) >> 16
                    for pt, half in pending:
                        old = u32(image, pt)
                        struct.pack_into("<I", image, pt, (old & 0xFFFF0000) | ((half + hi) & 0xFFFF))
                    pending = []
                word = (word & 0xFFFF0000) | ((word + value) & 0xFFFF)
            else:
                raise LoadError(f"{number} has type {kind}; only 2, 4, 5 and 6 are known")
            struct.pack_into("<I", image, target, word)
            applied += 1
        if pending:
            raise LoadError(f"relocation section {s} ends with a high half that no low half completes")
    return bytes(image), applied


def write_atomically(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".partial-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as out:
            out.write(data)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="prxload.py",
        description="Writes the relocated memory image of a game executable for kestrin-sdl3's developer launch.")
    parser.add_argument("elf", help="the executable (ELF)")
    parser.add_argument("--emit-image", required=True, metavar="IMAGE", help="the image file to write")
    args = parser.parse_args(argv)
    try:
        with open_regular(args.elf) as f:
            elf = f.read()
        image, applied = build_image(elf)
        write_atomically(args.emit_image, image)
    except LoadError as e:
        print(f"[prxload] {args.elf}: {e}", file=sys.stderr)
        print("[prxload] nothing was written", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"[prxload] {e.filename or args.emit_image}: {e.strerror}", file=sys.stderr)
        print("[prxload] nothing was written", file=sys.stderr)
        return 1
    print(f"[prxload] {len(image)} bytes for guest 0x{LOAD_ADDRESS:08x}, {applied} relocations applied, "
          f"into {args.emit_image}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
