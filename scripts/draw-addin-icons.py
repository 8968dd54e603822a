#!/usr/bin/env python3
"""Draws the PubMed add-ins' toolbar icons and the update dialog's picture.

Plain shapes computed pixel by pixel (4 x 4 samples a pixel), written as RGBA PNG files:
    python3 scripts/draw-addin-icons.py plugins/editaddin/pubmedicons
"""
import math
import struct
import sys
import zlib


def png(path, size, shade):
    rows = []
    for y in range(size):
        row = bytearray(b"\0")
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = shade((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / 16
            if acc[3] > 0:
                row += bytes(int(round(c / acc[3])) for c in acc[:3])
            else:
                row += b"\0\0\0"
            row.append(int(round(alpha * 255)))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def rounded(x, y, radius=0.2, margin=0.04):
    """Inside a rounded square filling the picture."""
    lo, hi = margin + radius, 1 - margin - radius
    dx = max(lo - x, 0, x - hi)
    dy = max(lo - y, 0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def badge(colour, mark):
    def shade(x, y):
        if not rounded(x, y):
            return (0, 0, 0, 0)
        if mark(x, y):
            return (255, 255, 255, 1)
        return colour + (1,)
    return shade


def update_mark(x, y):
    # Two thirds of a ring with an arrow head where it ends: refresh.
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(-dy, dx)) % 360
    if 0.2 <= r <= 0.3 and not (20 <= angle <= 80):
        return True
    # Arrow head at the gap's upper end (angle 80), pointing clockwise.
    ax, ay = 0.5 + 0.25 * math.cos(math.radians(80)), 0.5 - 0.25 * math.sin(math.radians(80))
    px, py = x - ax, y - ay
    return px >= -0.02 and abs(py) <= 0.13 - (px + 0.02) * 1.1 and px <= 0.12


def show_mark(x, y):
    # A magnifying glass.
    dx, dy = x - 0.43, y - 0.43
    r = math.hypot(dx, dy)
    if 0.15 <= r <= 0.22:
        return True
    u = ((x - 0.58) + (y - 0.58)) / math.sqrt(2)
    v = ((x - 0.58) - (y - 0.58)) / math.sqrt(2)
    return 0 <= u <= 0.28 and abs(v) <= 0.055


def import_mark(x, y):
    # An arrow down onto a tray.
    if 0.44 <= x <= 0.56 and 0.16 <= y <= 0.5:
        return True
    if 0.46 <= y <= 0.66 and abs(x - 0.5) <= (0.66 - y) * 1.1:
        return True
    return 0.74 <= y <= 0.82 and 0.22 <= x <= 0.78


def picture_mark(x, y):
    # A page of text with a folded corner: the downloaded record.
    if not (0.24 <= x <= 0.76 and 0.14 <= y <= 0.86):
        return False
    if x - 0.6 > y - 0.14:
        return False
    for line in (0.36, 0.48, 0.60, 0.72):
        if abs(y - line) <= 0.025 and 0.32 <= x <= 0.68:
            return False
    return True


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    png(out + "/pubmedupdate.png", 32, badge((37, 99, 171), update_mark))
    png(out + "/pubmedshow.png", 32, badge((46, 139, 87), show_mark))
    png(out + "/pubmedimport.png", 32, badge((205, 120, 30), import_mark))
    png(out + "/pubmed.png", 48, badge((37, 99, 171), picture_mark))


main()
