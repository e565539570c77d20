#!/usr/bin/env python3
"""Draws the modeler's icon, the figure standing on its green slab, as modeler.svg and as
the 48x48 modeler-48.png, from one list of shapes so the two always agree. Uses only the
standard library; run it again after changing a shape and commit both files."""
import math
import os
import struct
import zlib

SIZE = 48
# Shapes in a 48x48 box, painted in order: ("rect", x, y, w, h, colour),
# ("circle", cx, cy, r, colour), ("poly", [(x, y), ...], colour).
SKY = "#1b1f2a"
GROUND = "#088a48"
BODY = "#e8e8e8"
SHADE = "#b8b8b8"
HAT = "#d6307a"
EYE = "#e01010"
SHAPES = [
    ("rect", 0, 0, 48, 48, SKY),
    ("rect", 0, 30, 48, 18, GROUND),
    # legs and feet
    ("rect", 18.5, 29, 4, 11, SHADE),
    ("rect", 25.5, 29, 4, 11, SHADE),
    ("rect", 17, 39.5, 6, 3, BODY),
    ("rect", 25, 39.5, 6, 3, BODY),
    # pelvis and torso: two cones, narrow at the waist
    ("poly", [(18.5, 25), (29.5, 25), (31.5, 31), (16.5, 31)], BODY),
    ("poly", [(15, 15), (33, 15), (29.5, 25.5), (18.5, 25.5)], BODY),
    # arms straight out, with shoulder balls and hands
    ("rect", 4, 16, 40, 3, SHADE),
    ("circle", 15, 17.5, 3, BODY),
    ("circle", 33, 17.5, 3, BODY),
    ("rect", 2, 15.5, 3, 4, BODY),
    ("rect", 43, 15.5, 3, 4, BODY),
    # neck, head, eyes and the pointed hat
    ("rect", 22.5, 12, 3, 4, SHADE),
    ("circle", 24, 9.5, 4, BODY),
    ("circle", 22.4, 9.2, 0.9, EYE),
    ("circle", 25.6, 9.2, 0.9, EYE),
    ("poly", [(24, 1.5), (31, 6.5), (17, 6.5)], HAT),
]


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def inside(shape, x, y):
    kind = shape[0]
    if kind == "rect":
        _, left, top, width, height, _ = shape
        return left <= x < left + width and top <= y < top + height
    if kind == "circle":
        _, cx, cy, r, _ = shape
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    points = shape[1]
    crossings = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            crossings = not crossings
    return crossings


def svg():
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" '
             'viewBox="0 0 48 48">']
    for shape in SHAPES:
        kind, colour = shape[0], shape[-1]
        if kind == "rect":
            parts.append('<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>'
                         % (shape[1], shape[2], shape[3], shape[4], colour))
        elif kind == "circle":
            parts.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>'
                         % (shape[1], shape[2], shape[3], colour))
        else:
            points = " ".join("%g,%g" % point for point in shape[1])
            parts.append('<polygon points="%s" fill="%s"/>' % (points, colour))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def png():
    # 4x4 samples per pixel smooth the edges.
    samples = 4
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            total = [0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    colour = SKY
                    for shape in SHAPES:
                        if inside(shape, x, y):
                            colour = shape[-1]
                    for i, value in enumerate(rgb(colour)):
                        total[i] += value
            row += bytes(round(value / samples ** 2) for value in total)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    folder = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "modeler.svg"), "w") as out:
        out.write(svg())
    with open(os.path.join(folder, "modeler-48.png"), "wb") as out:
        out.write(png())
