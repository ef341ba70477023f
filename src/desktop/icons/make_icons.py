#!/usr/bin/python3
"""Draws the program's icons (a white V on a violet rounded square) into this folder.

Run again after changing the drawing; the outputs are committed: 32x32.png, 128x128.png,
128x128@2x.png, icon.png (512), icon.ico, and ../icon_32_rgba.h, the default window icon as
RGBA bytes for the program.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def pixel(x, y):
    """Colour of the point (x, y) in the unit square, as (r, g, b, a) floats."""
    r = 0.2  # corner radius
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    t = (x + y) / 2
    bg = (0.43 + 0.10 * t, 0.25 + 0.05 * t, 0.85 - 0.10 * t)
    # The V: two strokes from the top corners to the bottom middle.
    def dist(px, py, ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        k = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return ((px - ax - k * dx) ** 2 + (py - ay - k * dy) ** 2) ** 0.5
    d = min(dist(x, y, 0.28, 0.27, 0.5, 0.75), dist(x, y, 0.72, 0.27, 0.5, 0.75))
    if d < 0.075:
        return (1, 1, 1, 1)
    return bg + (1,)


def render(size):
    samples = 4
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(samples):
                for si in range(samples):
                    r, g, b, a = pixel((i + (si + 0.5) / samples) / size, (j + (sj + 0.5) / samples) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(int(round(min(1, c / acc[3]) * 255)) for c in acc[:3])
            else:
                row += b"\0\0\0"
            row.append(int(round(alpha * 255)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    images = {}
    for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256), ("icon.png", 512)):
        rows = render(size)
        images[size] = (rows, png(size, rows))
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(images[size][1])
    # An ICO holding the 32 and 256 pixel PNGs.
    entries = [(32, images[32][1]), (256, images[256][1])]
    offset = 6 + 16 * len(entries)
    ico = struct.pack("<HHH", 0, 1, len(entries))
    for size, data in entries:
        ico += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    ico += b"".join(data for _, data in entries)
    with open(os.path.join(HERE, "icon.ico"), "wb") as f:
        f.write(ico)
    rgba = b"".join(images[32][0])
    lines = ",\n".join("    " + ", ".join(f"0x{b:02x}" for b in rgba[i:i + 16]) for i in range(0, len(rgba), 16))
    with open(os.path.join(HERE, "..", "icon_32_rgba.h"), "w") as f:
        f.write("// The default window icon, 32 x 32 RGBA, rows top to bottom. Drawn by icons/make_icons.py.\n"
                "#pragma once\n\nnamespace vone::desktop {\n\n"
                f"inline constexpr unsigned char ICON_32_RGBA[{len(rgba)}] = {{\n{lines}\n}};\n\n"
                "} // namespace vone::desktop\n")


if __name__ == "__main__":
    main()
