#!/usr/bin/env python3
"""Draws the program's toolbar icons as 32 x 32 PNG files and the program's own icon in
the desktop's sizes (run once; the PNGs are kept).

Shapes are given on a 16-unit grid and rendered with 4 x 4 supersampling, so the script
needs nothing beyond the standard library.
"""
import math
import os
import struct
import zlib

SIZE = 32
SS = 4


class Icon:
    def __init__(self, size=SIZE):
        self.size = size
        self.scale = size / 16.0
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def _paint(self, inside, color):
        r, g, b = color[:3]
        a = color[3] if len(color) > 3 else 255
        for y in range(self.size):
            for x in range(self.size):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        ux = (x + (sx + 0.5) / SS) / self.scale
                        uy = (y + (sy + 0.5) / SS) / self.scale
                        if inside(ux, uy):
                            hits += 1
                if not hits:
                    continue
                cover = hits / (SS * SS) * a / 255.0
                dr, dg, db, da = self.px[y][x]
                da_f = da / 255.0
                out_a = cover + da_f * (1 - cover)
                if out_a <= 0:
                    continue

                def mix(src, dst):
                    return int(round((src * cover + dst * da_f * (1 - cover)) / out_a))

                self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), int(round(out_a * 255)))

    def rect(self, x0, y0, x1, y1, color):
        self._paint(lambda x, y: x0 <= x <= x1 and y0 <= y <= y1, color)

    def circle(self, cx, cy, rad, color):
        self._paint(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad, color)

    def ring(self, cx, cy, rad, width, color):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            return rad - width / 2 <= d <= rad + width / 2

        self._paint(inside, color)

    def polygon(self, pts, color):
        def inside(x, y):
            hit = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit

        self._paint(inside, color)

    def line(self, x0, y0, x1, y1, width, color):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            px, py = x0 + t * dx, y0 + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2

        self._paint(inside, color)

    def polyline(self, pts, width, color):
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            self.line(x0, y0, x1, y1, width, color)

    def save(self, path):
        raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


INK = (40, 40, 40)
PAPER = (250, 250, 250)
EDGE = (90, 90, 90)
BLUE = (40, 90, 200)
GREEN = (30, 150, 60)
RED = (200, 40, 40)
YELLOW = (240, 200, 60)
BROWN = (170, 120, 40)


def page(ic, x0=3, y0=1, x1=12, y1=15):
    ic.rect(x0 - 0.6, y0 - 0.6, x1 + 0.6, y1 + 0.6, EDGE)
    ic.rect(x0, y0, x1, y1, PAPER)


def lines(ic, x0, x1, ys, color=(150, 150, 150)):
    for y in ys:
        ic.line(x0, y, x1, y, 0.9, color)


def arrow_right(ic, x0, x1, y, color):
    ic.line(x0, y, x1 - 2, y, 2.2, color)
    ic.polygon([(x1 - 3, y - 3), (x1, y), (x1 - 3, y + 3)], color)


def arrow_left(ic, x0, x1, y, color):
    ic.line(x0 + 2, y, x1, y, 2.2, color)
    ic.polygon([(x0 + 3, y - 3), (x0, y), (x0 + 3, y + 3)], color)


def magnifier(ic, cx=6.5, cy=6.5, r=4.0):
    ic.circle(cx, cy, r, (210, 230, 250))
    ic.ring(cx, cy, r, 1.5, BLUE)
    ic.line(cx + r * 0.7, cy + r * 0.7, 14.5, 14.5, 2.4, BROWN)


def hash_mark(ic, x, y, color):
    ic.line(x + 1.5, y, x + 0.8, y + 7, 1.1, color)
    ic.line(x + 4.5, y, x + 3.8, y + 7, 1.1, color)
    ic.line(x - 0.3, y + 2.3, x + 6, y + 2.3, 1.1, color)
    ic.line(x - 0.6, y + 4.7, x + 5.7, y + 4.7, 1.1, color)


def check(ic, pts, color=GREEN, width=2.2):
    ic.polyline(pts, width, color)


def draw_open(ic):
    ic.polygon([(1, 4), (6, 4), (7, 5.5), (13, 5.5), (13, 13), (1, 13)], BROWN)
    ic.polygon([(3, 8), (15.5, 8), (13, 13), (1, 13)], YELLOW)


def draw_import(ic):
    page(ic, 6, 1, 14, 15)
    lines(ic, 8, 12.5, [5, 8, 11])
    arrow_right(ic, 0.5, 9.5, 9, GREEN)


def draw_export(ic):
    page(ic, 1.5, 1, 9.5, 15)
    lines(ic, 3, 8, [5, 8, 11])
    arrow_right(ic, 6, 15.5, 9, BLUE)


def draw_print(ic):
    ic.rect(4, 1, 12, 7, PAPER)
    ic.rect(3.4, 0.6, 12.6, 1.2, EDGE)
    ic.rect(1, 6, 15, 12, (120, 120, 130))
    ic.rect(4, 10, 12, 15, PAPER)
    lines(ic, 5, 11, [12, 13.5], INK)
    ic.circle(13, 8, 0.8, GREEN)


def draw_exit(ic):
    ic.rect(2, 1, 10, 15, BROWN)
    ic.rect(3, 2, 9, 15, (110, 70, 20))
    ic.circle(7.8, 8.5, 0.8, YELLOW)
    arrow_right(ic, 8.5, 15.8, 8.5, RED)


def draw_newfile(ic):
    page(ic)
    ic.polygon([(9, 1), (12.6, 1), (12.6, 4.6)], (200, 200, 200))
    lines(ic, 5, 10, [7, 10, 13])
    star = []
    for i in range(10):
        r = 3.3 if i % 2 == 0 else 1.4
        a = -math.pi / 2 + i * math.pi / 5
        star.append((12 + r * math.cos(a), 4 + r * math.sin(a)))
    ic.polygon(star, YELLOW)


def draw_newrecord(ic):
    page(ic, 1.5, 1, 11, 15)
    lines(ic, 3, 9.5, [4, 7, 10, 13])
    ic.line(12.5, 8, 12.5, 15, 2.4, GREEN)
    ic.line(9, 11.5, 16, 11.5, 2.4, GREEN)


def draw_nextfound(ic):
    magnifier(ic, 6, 6, 3.6)
    ic.polygon([(9.5, 10), (15.5, 13), (9.5, 16)], GREEN)


def draw_prevfound(ic):
    magnifier(ic, 6, 6, 3.6)
    ic.polygon([(15.5, 10), (9.5, 13), (15.5, 16)], GREEN)


def draw_find(ic):
    magnifier(ic)


def draw_indexfind(ic):
    page(ic, 1, 1, 10, 15)
    lines(ic, 2.5, 8.5, [4, 6.5, 9, 11.5], INK)
    magnifier(ic, 10, 9, 3.2)


def draw_select(ic):
    ic.rect(1.5, 1.5, 14.5, 14.5, EDGE)
    ic.rect(2.5, 2.5, 13.5, 13.5, PAPER)
    check(ic, [(4, 8), (7, 11.5), (12.5, 4)], GREEN, 2.6)


def draw_writenumber(ic):
    ic.rect(2, 2, 14, 15.5, BROWN)
    ic.rect(3.5, 3.5, 12.5, 14.5, PAPER)
    ic.rect(5.5, 1, 10.5, 3.5, (150, 150, 150))
    hash_mark(ic, 5.2, 5.5, BLUE)


def draw_writeonselect(ic):
    draw_writenumber(ic)
    check(ic, [(8.5, 11.5), (11, 14.5), (15.5, 8)], GREEN, 2.2)


def draw_selectlist(ic):
    page(ic, 1, 1, 15, 15)
    for y in (4.5, 8, 11.5):
        check(ic, [(2.5, y), (3.7, y + 1.3), (5.8, y - 1.3)], GREEN, 1.2)
        ic.line(7.5, y, 13.5, y, 1.0, INK)


def draw_sort(ic):
    for i, w in enumerate((4, 6.5, 9)):
        ic.rect(7, 2 + i * 4.5, 7 + w, 4.5 + i * 4.5, (90, 120, 200))
    ic.line(3.5, 1.5, 3.5, 12, 1.6, INK)
    ic.polygon([(0.8, 11), (3.5, 15), (6.2, 11)], INK)


def draw_makeref(ic):
    page(ic, 2, 1, 14, 15)
    lines(ic, 4, 12, [4, 6.5], (150, 150, 150))
    ic.polyline([(5.5, 9), (4.3, 9), (4.3, 14), (5.5, 14)], 1.0, BLUE)
    ic.line(7.3, 9.8, 7.3, 13.4, 1.2, BLUE)
    ic.line(6.5, 10.4, 7.3, 9.8, 1.0, BLUE)
    ic.polyline([(9, 9), (10.2, 9), (10.2, 14), (9, 14)], 1.0, BLUE)
    lines(ic, 11.2, 12.6, [11.5], INK)


def draw_help(ic):
    ic.circle(8, 8, 7.2, BLUE)
    arc = []
    for i in range(13):
        a = math.pi * (1.1 - 1.55 * i / 12)
        arc.append((8 + 2.6 * math.cos(a), 6 - 2.6 * math.sin(a)))
    arc += [(8, 9.4), (8, 10)]
    ic.polyline(arc, 1.8, (255, 255, 255))
    ic.circle(8, 12.4, 1.1, (255, 255, 255))


def curved_arrow(ic, forward):
    pts = []
    for i in range(15):
        a = math.pi * (1.0 - i / 14)
        x = 8 + 5 * math.cos(a)
        pts.append((x if forward else 16 - x, 10 - 5 * math.sin(a)))
    ic.polyline(pts, 2.0, BLUE)
    tip_x = 13 if forward else 3
    ic.polygon([(tip_x - 3, 9), (tip_x + 3, 9), (tip_x, 13.5)], BLUE)


def draw_undo(ic):
    curved_arrow(ic, False)


def draw_redo(ic):
    curved_arrow(ic, True)


def draw_cut(ic):
    ic.line(5, 1.5, 10.5, 10, 1.4, EDGE)
    ic.line(11, 1.5, 5.5, 10, 1.4, EDGE)
    ic.ring(4.5, 12, 2.3, 1.3, RED)
    ic.ring(11.5, 12, 2.3, 1.3, RED)


def draw_copy(ic):
    page(ic, 1.5, 1, 9.5, 11)
    lines(ic, 3, 8, [4, 6.5])
    page(ic, 6, 5, 14.5, 15)
    lines(ic, 7.5, 13, [8, 10.5, 13])


def draw_paste(ic):
    ic.rect(2, 2.5, 12, 15, BROWN)
    ic.rect(5, 1, 9, 4, (150, 150, 150))
    page(ic, 7, 6, 15, 15.5)
    lines(ic, 8.5, 13.5, [9, 11.5, 14])


def draw_findinrec(ic):
    page(ic, 1, 1, 11, 15)
    lines(ic, 2.5, 9.5, [4, 6.5, 9, 11.5], INK)
    ic.rect(2.3, 8.2, 7, 9.8, (220, 120, 220, 160))
    magnifier(ic, 10.5, 9.5, 3.0)


def draw_link(ic):
    for cx in (5.5, 10.5):
        ic.ring(cx, 8, 3.2, 1.6, BLUE)
    ic.line(5.5, 8, 10.5, 8, 1.6, BLUE)


def draw_chartable(ic):
    ic.rect(1, 1, 15, 15, EDGE)
    ic.rect(1.8, 1.8, 14.2, 14.2, PAPER)
    for v in (5.7, 10.3):
        ic.line(v, 1.8, v, 14.2, 0.7, EDGE)
        ic.line(1.8, v, 14.2, v, 0.7, EDGE)
    ic.polyline([(2.8, 9.5), (3.7, 6.6), (4.6, 9.5)], 0.8, INK)
    ic.circle(8, 8, 1.3, BLUE)
    ic.line(12.2, 2.8, 12.2, 4.9, 0.9, RED)


def draw_dic(ic):
    ic.rect(2, 1, 13.5, 15, (40, 100, 60))
    ic.rect(3.5, 2, 13, 14, PAPER)
    ic.rect(2, 1, 4, 15, (30, 70, 40))
    lines(ic, 5.5, 11.5, [5, 7.5, 10], INK)


def draw_abort(ic):
    ic.line(3, 3, 13, 13, 3.0, RED)
    ic.line(13, 3, 3, 13, 3.0, RED)


def folder_shape(ic):
    ic.polygon([(1, 3.5), (6, 3.5), (7.5, 5), (15, 5), (15, 13.5), (1, 13.5)], BROWN)
    ic.rect(1, 6.5, 15, 13.5, YELLOW)


def draw_folder(ic):
    folder_shape(ic)


def draw_upfolder(ic):
    folder_shape(ic)
    ic.line(8, 12, 8, 8.5, 2.0, GREEN)
    ic.polygon([(5, 9.5), (8, 6.2), (11, 9.5)], GREEN)


def draw_reffile(ic):
    page(ic, 3, 1, 13, 15)
    for y in (4, 7, 10, 13):
        ic.rect(4.5, y - 0.8, 6, y + 0.8, BLUE)
        ic.line(7, y, 11.5, y, 0.9, (150, 150, 150))


def draw_newfolder(ic):
    folder_shape(ic)
    ic.line(12, 0.8, 12, 7.2, 1.8, GREEN)
    ic.line(8.8, 4, 15.2, 4, 1.8, GREEN)



def draw_program(ic):
    """The program's own icon: a bound volume of references with citation brackets."""
    ic.rect(3.2, 2.2, 14.6, 15.6, (60, 60, 70, 90))
    ic.rect(3.0, 1.6, 14.2, 15.0, EDGE)
    ic.rect(3.4, 2.0, 13.8, 14.6, PAPER)
    lines(ic, 12.6, 13.4, [4, 6, 8, 10, 12], (190, 190, 190))
    ic.rect(1.6, 0.8, 12.6, 13.8, (30, 70, 160))
    ic.rect(1.6, 0.8, 3.2, 13.8, (20, 45, 110))
    ic.polyline([(6.6, 4.2), (5.2, 4.2), (5.2, 10.4), (6.6, 10.4)], 1.1, (255, 255, 255))
    ic.polyline([(9.4, 4.2), (10.8, 4.2), (10.8, 10.4), (9.4, 10.4)], 1.1, (255, 255, 255))
    ic.line(8.2, 5.0, 8.2, 9.6, 1.2, YELLOW)
    ic.line(7.2, 6.0, 8.2, 5.0, 1.0, YELLOW)
    ic.polygon([(9.8, 13.0), (11.4, 13.0), (11.4, 16.0), (10.6, 15.0), (9.8, 16.0)], RED)


def draw_forward(ic):
    ic.polygon([(4, 3), (13, 8), (4, 13)], GREEN)


def draw_rightarrow(ic):
    arrow_right(ic, 2, 14, 8, BLUE)


def draw_leftarrow(ic):
    arrow_left(ic, 2, 14, 8, BLUE)


def draw_downarrow(ic):
    ic.line(8, 2, 8, 12, 2.2, BLUE)
    ic.polygon([(5, 11), (8, 14), (11, 11)], BLUE)


# 16 x 16, clear but for a white 2 x 2 dot in the middle: keeps rows without an arrow aligned.
def draw_dummy(ic):
    ic.rect(7, 7, 9, 9, (255, 255, 255))


def draw_backward(ic):
    ic.polygon([(12, 3), (3, 8), (12, 13)], GREEN)


def draw_uparrow(ic):
    ic.line(8, 14, 8, 4, 2.2, BLUE)
    ic.polygon([(5, 5), (8, 2), (11, 5)], BLUE)


def draw_file(ic):
    page(ic)
    lines(ic, 5, 10, [5, 7.5, 10, 12.5])


def draw_info(ic):
    ic.circle(8, 8, 7, BLUE)
    ic.circle(8, 4.6, 1.3, (255, 255, 255))
    ic.rect(6.9, 7, 9.1, 12.4, (255, 255, 255))


# The add-in host's sign for PubMed: a page of citations over a blue "P".
def draw_pubmed(ic):
    page(ic, 4, 1, 14.5, 15)
    lines(ic, 9, 13, [4, 6.5, 9, 11.5])
    ic.rect(1.5, 4, 8.5, 13.5, (30, 70, 160))
    ic.rect(3.2, 5.5, 4.6, 12.2, (255, 255, 255))
    ic.ring(5.4, 7.6, 1.6, 1.3, (255, 255, 255))


PROGRAM_ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]

ICONS = {
    "open": draw_open,
    "import": draw_import,
    "export": draw_export,
    "print": draw_print,
    "exit": draw_exit,
    "newfile": draw_newfile,
    "newrecord": draw_newrecord,
    "nextfound": draw_nextfound,
    "prevfound": draw_prevfound,
    "find": draw_find,
    "indexfind": draw_indexfind,
    "select": draw_select,
    "writenumber": draw_writenumber,
    "writeonselect": draw_writeonselect,
    "selectlist": draw_selectlist,
    "sort": draw_sort,
    "makeref": draw_makeref,
    "help": draw_help,
    "undo": draw_undo,
    "redo": draw_redo,
    "cut": draw_cut,
    "copy": draw_copy,
    "paste": draw_paste,
    "findinrec": draw_findinrec,
    "link": draw_link,
    "chartable": draw_chartable,
    "dic": draw_dic,
    "abort": draw_abort,
    "folder": draw_folder,
    "upfolder": draw_upfolder,
    "reffile": draw_reffile,
    "newfolder": draw_newfolder,
    "forward": draw_forward,
    "rightarrow": draw_rightarrow,
    "leftarrow": draw_leftarrow,
    "downarrow": draw_downarrow,
    "backward": draw_backward,
    "uparrow": draw_uparrow,
    "file": draw_file,
    "info": draw_info,
    "pubmed": draw_pubmed,
}

SMALL_ICONS = {
    "dummy": draw_dummy,
    # The window icon, the program's own icon at the title bar's size.
    "vorn16": draw_program,
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in ICONS.items():
        ic = Icon()
        draw(ic)
        ic.save(os.path.join(here, name + ".png"))
    for name, draw in SMALL_ICONS.items():
        ic = Icon(16)
        draw(ic)
        ic.save(os.path.join(here, name + ".png"))
    # The desktop's icon theme folders: hicolor/<n>x<n>/apps/vorn.png.
    for size in PROGRAM_ICON_SIZES:
        folder = os.path.join(here, "..", "icons", "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        ic = Icon(size)
        draw_program(ic)
        ic.save(os.path.join(folder, "vorn.png"))
