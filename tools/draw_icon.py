#!/usr/bin/env python3
"""Draws the program's 32 by 32, 16-colour icon (a sigma on a blue tile) as an indexed PNG.

    draw_icon.py resources/icons/vadevuz-32.png
"""
import struct
import sys
import zlib

# The 16 colours of the classic palette; the picture uses a few of them.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
NAVY, SILVER, YELLOW, BLUE, AQUA, WHITE, BLACK = 4, 7, 11, 12, 14, 15, 0

SIZE = 32
pixels = [[NAVY] * SIZE for _ in range(SIZE)]

# Tile: aqua border, blue face.
for y in range(SIZE):
    for x in range(SIZE):
        if x in (0, SIZE - 1) or y in (0, SIZE - 1):
            pixels[y][x] = BLACK
        elif x in (1, SIZE - 2) or y in (1, SIZE - 2):
            pixels[y][x] = AQUA
        else:
            pixels[y][x] = BLUE


def bar(x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


# Sigma: top and bottom bars, two diagonals meeting in the middle.
bar(8, 6, 24, 9, YELLOW)
bar(8, 22, 24, 25, YELLOW)
bar(22, 10, 24, 11, YELLOW)
bar(22, 20, 24, 21, YELLOW)
for i in range(6):
    bar(9 + i, 10 + i, 12 + i, 10 + i, YELLOW)       # down to the middle
    bar(9 + i, 21 - i, 12 + i, 21 - i, YELLOW)       # back to the bottom bar
# A white highlight on the top bar.
bar(9, 6, 23, 6, WHITE)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


raw = b""
for row in pixels:
    packed = bytes((row[x] << 4) | row[x + 1] for x in range(0, SIZE, 2))
    raw += b"\x00" + packed

png = b"\x89PNG\r\n\x1a\n"
png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
png += chunk(b"IDAT", zlib.compress(raw, 9))
png += chunk(b"IEND", b"")

with open(sys.argv[1], "wb") as f:
    f.write(png)
