#!/usr/bin/env python3
"""Writes the window icon's grey levels (the header that make_icon draws) as
an 8-bit greyscale PNG for the page, or compresses a larger PNG that
make_icon drew (it stores its pixels uncompressed).
Usage: icon_png.py ICON_HEADER OUT_PNG
       icon_png.py --compress IN_PNG OUT_PNG"""
import re
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


if sys.argv[1] == "--compress":
    png = open(sys.argv[2], "rb").read()
    at, ihdr, idat = 8, None, b""
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        data = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            ihdr = data
        elif kind == b"IDAT":
            idat += data
        at += 12 + length
    with open(sys.argv[3], "wb") as f:
        f.write(png[:8] + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(zlib.decompress(idat), 9)) +
                chunk(b"IEND", b""))
    sys.exit(0)

header, out = sys.argv[1], sys.argv[2]
text = open(header, encoding="utf-8").read()
size = int(re.search(r"kIconSize\s*=\s*(\d+)", text).group(1))
start = text.index("{", text.index("kIconGreyLevels")) + 1
body = text[start:text.index("}", start)]
levels = [int(v) for v in re.findall(r"\d+", body)]
if len(levels) != size * size or max(levels) > 255:
    sys.exit(f"icon_png.py: expected {size * size} grey levels in {header}, found {len(levels)}")


rows = b"".join(b"\0" + bytes(levels[y * size:(y + 1) * size]) for y in range(size))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 0, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open(out, "wb") as f:
    f.write(png)
