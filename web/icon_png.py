#!/usr/bin/env python3
"""Writes the window icon's grey levels (the header that make_icon draws) as
an 8-bit greyscale PNG for the page.  Usage: icon_png.py ICON_HEADER OUT_PNG"""
import re
import struct
import sys
import zlib

header, out = sys.argv[1], sys.argv[2]
text = open(header, encoding="utf-8").read()
size = int(re.search(r"kIconSize\s*=\s*(\d+)", text).group(1))
start = text.index("{", text.index("kIconGreyLevels")) + 1
body = text[start:text.index("}", start)]
levels = [int(v) for v in re.findall(r"\d+", body)]
if len(levels) != size * size or max(levels) > 255:
    sys.exit(f"icon_png.py: expected {size * size} grey levels in {header}, found {len(levels)}")


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


rows = b"".join(b"\0" + bytes(levels[y * size:(y + 1) * size]) for y in range(size))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 0, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open(out, "wb") as f:
    f.write(png)
