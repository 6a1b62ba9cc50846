#!/usr/bin/env python3
"""Writes the application icon: an .ico file holding one 256x256 RGBA PNG.

The motif is drawn here so that the artwork is ours and the build needs no
image tools: a rounded tile, a white crescent sweeping over a rising sun.

usage: make_icon.py <output.ico>
"""
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4  # per axis, for smooth edges


def inside_rounded_square(x, y):
    margin, radius = 8.0, 44.0
    lo, hi = margin + radius, SIZE - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def inside_sun(x, y):
    return (x - 150.0) ** 2 + (y - 150.0) ** 2 <= 58.0 ** 2 and y <= 196.0


def inside_wing(x, y):
    # A crescent: a disc minus an offset disc, leaning from lower left to
    # upper right.
    big = (x - 112.0) ** 2 + (y - 150.0) ** 2 <= 92.0 ** 2
    cut = (x - 146.0) ** 2 + (y - 186.0) ** 2 <= 96.0 ** 2
    return big and not cut and y < 200.0


def colour_at(x, y):
    """RGBA of one sample point, or None outside the tile."""
    if not inside_rounded_square(x, y):
        return None
    if inside_wing(x, y):
        return (250, 248, 240)
    if inside_sun(x, y):
        return (255, 176, 59)
    if y > 196.0:
        return (22, 62, 82)  # horizon
    # Sky: a vertical blend from deep teal to a lighter teal.
    t = y / SIZE
    return (int(18 + 40 * t), int(96 + 60 * t), int(122 + 50 * t))


def render():
    rows = []
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            r = g = b = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        covered += 1
            if covered:
                row += bytes((r // covered, g // covered, b // covered,
                              255 * covered // (SAMPLES * SAMPLES)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return (struct.pack(">I", len(data)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    # 8 bits per channel, colour type 6 (RGBA): 32 bits per pixel.
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def ico(image):
    # One entry; width and height 0 stand for 256.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(image),
                        len(directory) + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py <output.ico>")
    with open(sys.argv[1], "wb") as out:
        out.write(ico(png(render())))


if __name__ == "__main__":
    main()
