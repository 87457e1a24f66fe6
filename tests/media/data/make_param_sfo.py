#!/usr/bin/env python3
"""Writes param_sfo.golden: the PARAM.SFO expected for the save made in savedata_test.cpp
(title "Test Title", savedata title "Progress", detail "Stage 12\nRank A", parental level 3,
folder QZTA58213DATA00), laid out entry by entry from the file format's table."""
import struct

entries = [  # key, format, length, maximum, data
    ("CATEGORY", 0x0204, 3, 4, b"MS\0"),
    ("PARENTAL_LEVEL", 0x0404, 4, 4, struct.pack("<I", 3)),
    ("SAVEDATA_DETAIL", 0x0204, None, 1024, b"Stage 12\nRank A\0"),
    ("SAVEDATA_DIRECTORY", 0x0204, None, 64, b"QZTA58213DATA00\0"),
    ("SAVEDATA_FILE_LIST", 0x0004, 3168, 3168, b""),
    ("SAVEDATA_PARAMS", 0x0004, 128, 128, b""),
    ("SAVEDATA_TITLE", 0x0204, None, 128, b"Progress\0"),
    ("TITLE", 0x0204, None, 128, b"Test Title\0"),
]
header = b"\x00PSF" + struct.pack("<IIII", 0x101, 0x94, 0x108, 8)
index, keys, data = b"", b"", b""
for key, fmt, length, maximum, value in entries:
    if length is None:
        length = len(value)
    index += struct.pack("<HHIII", len(keys), fmt, length, maximum, len(data))
    keys += key.encode() + b"\0"
    data += value.ljust(maximum, b"\0")
out = header + index + keys + b"\0" + data
assert len(header + index) == 0x94 and len(header + index + keys + b"\0") == 0x108
assert len(out) == 4912
open("param_sfo.golden", "wb").write(out)
