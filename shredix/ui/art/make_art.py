#!/usr/bin/env python3
"""Draws Shredix's artwork from scratch and writes the resource files.

Python 3 standard library only, no randomness: every run writes the same
bytes.  Run it from anywhere; the files are written next to this script:

  tick.bmp, empty.bmp   11x11 4-bit check marks (bitmaps 105, 106)
  shredix.ico           the program logo (icon 128): 16, 32, 48 px, 32-bit
  can.ico               the Can, a waste bin with the logo (icon 129)
  shred.avi             paper going through a shredder (AVI 100), RLE8

The drawing is done by a tiny anti-aliasing polygon rasteriser below.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Colours
# ---------------------------------------------------------------------------
NAVY = (27, 42, 74)
WHITE = (255, 255, 255)
PAPER_SHADE = (214, 222, 236)
BLUE = (52, 116, 214)
RED = (214, 38, 42)
RED_LIGHT = (246, 112, 104)
RED_DARK = (150, 20, 26)
STEEL_LIGHT = (158, 174, 196)
STEEL = (104, 122, 148)
STEEL_DARK = (62, 78, 102)
GREEN = (60, 200, 80)


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


# ---------------------------------------------------------------------------
# Rasteriser: even-odd polygons, exact horizontal coverage, SUB sub-scanlines
# per pixel row.  The canvas holds premultiplied RGBA floats (0..255, 0..1).
# ---------------------------------------------------------------------------
SUB = 8


class Canvas:
    def __init__(self, w, h, bg=None):
        self.w, self.h = w, h
        n = w * h
        if bg is None:
            self.r = [0.0] * n
            self.g = [0.0] * n
            self.b = [0.0] * n
            self.a = [0.0] * n
        else:
            self.r = [float(bg[0])] * n
            self.g = [float(bg[1])] * n
            self.b = [float(bg[2])] * n
            self.a = [1.0] * n

    def fill(self, contours, color, alpha=1.0, clip=None):
        """Fill one or more closed contours (lists of (x, y)), even-odd rule.

        color is an (r, g, b) tuple or a function (x, y) -> (r, g, b).
        clip is an optional (x0, y0, x1, y1) rectangle.
        """
        if contours and isinstance(contours[0][0], (int, float)):
            contours = [contours]
        edges = []
        ys = []
        for pts in contours:
            for i in range(len(pts)):
                x0, y0 = pts[i]
                x1, y1 = pts[(i + 1) % len(pts)]
                ys.append(y0)
                if y0 != y1:
                    edges.append((x0, y0, x1, y1))
        if not edges:
            return
        cx0, cy0, cx1, cy1 = 0, 0, self.w, self.h
        if clip:
            cx0, cy0 = max(cx0, clip[0]), max(cy0, clip[1])
            cx1, cy1 = min(cx1, clip[2]), min(cy1, clip[3])
        ymin = max(int(math.floor(min(ys))), int(math.floor(cy0)))
        ymax = min(int(math.ceil(max(ys))), int(math.ceil(cy1)))
        w = self.w
        for py in range(ymin, ymax):
            cov = {}
            for s in range(SUB):
                sy = py + (s + 0.5) / SUB
                if sy < cy0 or sy >= cy1:
                    continue
                xs = []
                for (x0, y0, x1, y1) in edges:
                    if (y0 <= sy < y1) or (y1 <= sy < y0):
                        xs.append(x0 + (sy - y0) * (x1 - x0) / (y1 - y0))
                xs.sort()
                for i in range(0, len(xs) - 1, 2):
                    a = max(xs[i], cx0)
                    b = min(xs[i + 1], cx1)
                    if b <= a:
                        continue
                    pa = int(math.floor(a))
                    pb = int(math.ceil(b))
                    for px in range(pa, pb):
                        o = min(b, px + 1) - max(a, px)
                        if o > 0:
                            cov[px] = cov.get(px, 0.0) + o / SUB
            row = py * w
            for px, c in cov.items():
                if px < 0 or px >= w:
                    continue
                k = min(c, 1.0) * alpha
                col = color(px + 0.5, py + 0.5) if callable(color) else color
                i = row + px
                inv = 1.0 - k
                self.r[i] = col[0] * k + self.r[i] * inv
                self.g[i] = col[1] * k + self.g[i] * inv
                self.b[i] = col[2] * k + self.b[i] * inv
                self.a[i] = k + self.a[i] * inv

    # --- shape helpers -----------------------------------------------------
    def rect(self, x0, y0, x1, y1, color, **kw):
        self.fill([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color, **kw)

    def rrect(self, x0, y0, x1, y1, r, color, **kw):
        self.fill(rrect_pts(x0, y0, x1, y1, r), color, **kw)

    def ellipse(self, cx, cy, rx, ry, color, **kw):
        self.fill(ellipse_pts(cx, cy, rx, ry), color, **kw)

    def line(self, x0, y0, x1, y1, width, color, **kw):
        self.fill(line_pts(x0, y0, x1, y1, width), color, **kw)

    def set_pixels(self, grid, palette, x0=0, y0=0):
        """Paint a character grid; characters missing from palette are skipped."""
        for y, row in enumerate(grid):
            for x, ch in enumerate(row):
                if ch in palette:
                    col = palette[ch]
                    i = (y0 + y) * self.w + x0 + x
                    self.r[i], self.g[i], self.b[i] = (float(v) for v in col)
                    self.a[i] = 1.0

    # --- output ------------------------------------------------------------
    def rgba(self):
        """Straight (non-premultiplied) 8-bit RGBA rows, top row first."""
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                i = y * self.w + x
                a = self.a[i]
                if a <= 0.0:
                    row.append((0, 0, 0, 0))
                    continue
                row.append((clamp8(self.r[i] / a), clamp8(self.g[i] / a),
                            clamp8(self.b[i] / a), clamp8(a * 255.0)))
            out.append(row)
        return out


def clamp8(v):
    return max(0, min(255, int(round(v))))


def rrect_pts(x0, y0, x1, y1, r, steps=8):
    r = min(r, (x1 - x0) / 2.0, (y1 - y0) / 2.0)
    if r <= 0:
        return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0),
                       (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(a0 + 90.0 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def ellipse_pts(cx, cy, rx, ry, steps=48):
    return [(cx + rx * math.cos(2 * math.pi * i / steps),
             cy + ry * math.sin(2 * math.pi * i / steps)) for i in range(steps)]


def line_pts(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / n * width / 2.0, dx / n * width / 2.0
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def vgrad(y0, y1, c0, c1):
    """Vertical gradient colour function from c0 at y0 to c1 at y1."""
    def f(x, y):
        t = 0.0 if y1 == y0 else max(0.0, min(1.0, (y - y0) / float(y1 - y0)))
        return mix(c0, c1, t)
    return f


def hgrad(x0, x1, c0, c1):
    def f(x, y):
        t = 0.0 if x1 == x0 else max(0.0, min(1.0, (x - x0) / float(x1 - x0)))
        return mix(c0, c1, t)
    return f


# ---------------------------------------------------------------------------
# The logo: a sheet of paper fed down through a red shredder bar, coming out
# below as vertical strips.  Drawn inside the box (X, Y, W, H); all
# positions are rounded to whole pixels so that the edges stay sharp.
# ---------------------------------------------------------------------------
def draw_logo(c, X, Y, W, H):
    R = lambda v: int(round(v))
    ow = max(1, R(W / 22.0))                  # outline width of paper and bar
    so = 1                                    # outline width of the strips
    bar_h = max(3, R(H * 0.2))
    bar_y = Y + R(H * 0.46)
    margin = R(W * 0.13)
    px0, px1 = X + margin, X + W - margin     # paper left/right edges
    fold = max(3, R((px1 - px0) * 0.3))

    # Paper above the bar: outline, white inside, folded corner.
    bottom = bar_y + bar_h // 2
    c.fill([(px0, Y), (px1 - fold, Y), (px1, Y + fold), (px1, bottom), (px0, bottom)], NAVY)
    c.fill([(px0 + ow, Y + ow), (px1 - fold - ow * 0.41, Y + ow),
            (px1 - ow, Y + fold + ow * 0.41), (px1 - ow, bottom), (px0 + ow, bottom)], WHITE)
    fx = px1 - fold
    c.fill([(fx, Y), (px1, Y + fold), (fx, Y + fold)], NAVY)
    c.fill([(fx + so, Y + so * 2.41 + (ow - so)), (px1 - so * 2.41 - (ow - so), Y + fold - so),
            (fx + so, Y + fold - so)], PAPER_SHADE)

    # Text lines on the paper.
    lt = max(1, R(H / 24.0))                  # line thickness
    step = lt * 2 + 1
    tx0 = px0 + ow + max(1, R(W / 12.0))
    tx1 = px1 - ow - max(1, R(W / 12.0))
    lengths = (0.55, 1.0, 0.8, 1.0, 0.65, 0.95)
    y = Y + ow + max(2, R(H / 10.0))
    k = 0
    while y + lt <= bar_y - lt:
        full = tx1 - tx0 if y >= Y + fold + 1 else (fx - 1) - tx0
        c.rect(tx0, y, tx0 + max(2, R(full * lengths[k % len(lengths)])), y + lt, BLUE)
        y += step
        k += 1

    # Strips below the bar, ragged at their ends.
    sy0 = bar_y + bar_h - ow
    sy1 = Y + H
    pw = px1 - px0
    gap = max(1, ow)
    n = 3 if pw < 12 else (4 if pw < 22 else 5)
    sw = (pw - (n - 1) * gap) / float(n)
    extra = (0, -3, 1, -2, -1)
    for i in range(n):
        x0 = px0 + R(i * (sw + gap))
        x1 = px0 + R(i * (sw + gap) + sw)
        end = min(sy1, sy1 + R(extra[i] * H / 40.0))
        cut = max(1, R((x1 - x0) * 0.5))           # the torn, slanted end
        lo, hi = (end, end - cut) if i % 2 == 0 else (end - cut, end)
        c.fill([(x0, sy0), (x1, sy0), (x1, hi), (x0, lo)], NAVY)
        if x1 - x0 > 2 * so:
            c.fill([(x0 + so, sy0), (x1 - so, sy0), (x1 - so, hi - so * 1.2),
                    (x0 + so, lo - so * 1.2)], WHITE)
            # pieces of the cut text lines
            if x1 - x0 - 2 * so >= 2:
                yy = sy0 + ow + lt + (i % 2) * step
                while yy + lt <= min(lo, hi) - so - 1:
                    c.rect(x0 + so, yy, x1 - so, yy + lt, BLUE)
                    yy += step * 2

    # The shredder bar, drawn last so that it hides the paper's join.
    bx0, bx1 = X, X + W
    r = bar_h * 0.3
    c.rrect(bx0, bar_y, bx1, bar_y + bar_h, r, NAVY)
    c.rrect(bx0 + ow, bar_y + ow, bx1 - ow, bar_y + bar_h - ow, max(0, r - ow),
            vgrad(bar_y + ow, bar_y + bar_h - ow, RED_LIGHT, RED_DARK))
    if bar_h - 2 * ow >= 5:
        # the slot the paper goes into
        sy = bar_y + R(bar_h / 2.0) - 1
        c.rect(px0 - ow, sy, px1 + ow, sy + max(1, ow - 1) + (1 if bar_h > 9 else 0), (90, 10, 16))


# ---------------------------------------------------------------------------
# Icons
# ---------------------------------------------------------------------------
PIX = {
    '#': NAVY, 'W': WHITE, 'b': BLUE, 'S': PAPER_SHADE, 'l': RED_LIGHT,
    'r': RED, 'd': RED_DARK, 's': STEEL, 'L': STEEL_LIGHT, 'D': STEEL_DARK,
}


def logo_icon(size):
    c = Canvas(size, size)
    if size == 16:
        c.set_pixels(LOGO16_GRID, PIX)
    elif size == 32:
        draw_logo(c, 1, 1, 30, 30)
    else:
        draw_logo(c, 2, 1, 44, 46)
    return c


LOGO16_GRID = [
    "................",
    "...#######......",
    "...#WWWWW##.....",
    "...#WbbbWSS#....",
    "...#WWWWWWW#....",
    "...#WbbbbbW#....",
    "...#WWWWWWW#....",
    ".##############.",
    "#llllllllllllll#",
    "#rrrrrrrrrrrrrr#",
    "#dddddddddddddd#",
    ".##############.",
    "...#W#W#W#W#....",
    "...#W#W#W###....",
    "...#W###W#......",
    "...###.###......",
]


def draw_bin(c, X, Y, W, H):
    """A waste bin (lid, tapered body, ribs) inside the box (X, Y, W, H).

    Returns the box of its front face, where the logo goes."""
    R = lambda v: int(round(v))
    ow = max(1, R(W / 24.0))
    lid_h = max(3, R(H * 0.12))
    handle_h = max(1, R(H * 0.06))
    top_y = Y + handle_h + lid_h - ow
    inset = max(1, R(W * 0.1))           # taper at the bottom
    bx0, bx1 = X + R(W * 0.06), X + W - R(W * 0.06)
    body = [(bx0, top_y), (bx1, top_y), (bx1 - inset, Y + H), (bx0 + inset, Y + H)]
    c.fill(body, NAVY)
    inner = [(bx0 + ow, top_y), (bx1 - ow, top_y),
             (bx1 - inset - ow, Y + H - ow), (bx0 + inset + ow, Y + H - ow)]
    c.fill(inner, hgrad(bx0, bx1, STEEL_LIGHT, STEEL_DARK))
    # ribs
    n = 6
    for i in range(1, n):
        t = i / float(n)
        xt = bx0 + (bx1 - bx0) * t
        xb = bx0 + inset + (bx1 - bx0 - 2 * inset) * t
        c.line(xt, top_y + lid_h * 0.5, xb, Y + H - ow - lid_h * 0.4,
               max(1.0, ow * 0.8), STEEL_DARK, alpha=0.55)
    # lid and handle
    hw = R(W * 0.3)
    hx0 = X + (W - hw) // 2
    outer = rrect_pts(hx0, Y, hx0 + hw, Y + handle_h + lid_h // 2, max(1, handle_h * 0.8))
    if handle_h > 2 * ow:
        hole = rrect_pts(hx0 + ow, Y + ow, hx0 + hw - ow, Y + handle_h + lid_h // 2,
                         max(0.5, handle_h * 0.8 - ow))
        c.fill([outer, hole], NAVY)
    else:
        c.fill(outer, NAVY)
    ly0 = Y + handle_h
    c.rrect(X, ly0, X + W, ly0 + lid_h, max(1, lid_h * 0.3), NAVY)
    c.rrect(X + ow, ly0 + ow, X + W - ow, ly0 + lid_h - ow, max(0.5, lid_h * 0.3 - ow),
            vgrad(ly0, ly0 + lid_h, STEEL_LIGHT, STEEL))
    face_y0 = top_y + max(1, R(H * 0.06))
    return bx0 + inset, face_y0, (bx1 - inset) - (bx0 + inset), Y + H - ow - face_y0 - max(1, R(H * 0.04))


def can_icon(size):
    c = Canvas(size, size)
    if size == 16:
        c.set_pixels(CAN16_GRID, PIX)
        return c
    if size == 32:
        fx, fy, fw, fh = draw_bin(c, 1, 0, 30, 32)
        draw_logo(c, fx - 1, fy + 1, fw + 2, fh - 1)
    else:
        fx, fy, fw, fh = draw_bin(c, 2, 0, 44, 48)
        draw_logo(c, fx - 2, fy + 1, fw + 4, fh - 2)
    return c


CAN16_GRID = [
    ".....######.....",
    ".##############.",
    "#LLLLLLLLLLLLLs#",
    ".##############.",
    "..#LL######sD#..",
    "..#LL#WbbW#sD#..",
    "..#LL#WWWW#sD#..",
    "..############..",
    "..#llllllllll#..",
    "..#rrrrrrrrrr#..",
    "..############..",
    "..#L#W#W#W#sD#..",
    "..#L#W#W#W#sD#..",
    "..#L#W###W#sD#..",
    "..#L###s###sD#..",
    "...##########...",
]


# ---------------------------------------------------------------------------
# The shredder animation
# ---------------------------------------------------------------------------
AVI_W, AVI_H = 272, 60
FRAMES = 16
BG = (240, 240, 240)
SHEET_W, SHEET_H = 56, 35
SHEET_Y = 12
STRIP_H = 5
PERIOD = 96                       # distance between two sheets
SPEED = PERIOD // FRAMES          # pixels per frame
SHRED_X0, SHRED_X1 = 118, 150     # the shredder's body
SHRED_MID = (SHRED_X0 + SHRED_X1) / 2.0
FOLD = 9
TEXT = [(1, 12, 44), (2, 6, 50), (3, 6, 42), (4, 6, 50), (5, 6, 32)]


def strip_offset(k, d, t):
    """Vertical displacement of strip k, d pixels after the shredder exit."""
    n = SHEET_H // STRIP_H
    d = max(0.0, d)
    e = min(d, 70.0) / 70.0
    spread = (k - (n - 1) / 2.0) * 3.2 * e * e * (3 - 2 * e)
    e2 = min(d, 30.0) / 30.0
    wave = math.sin(d * 2 * math.pi / 48.0 - 2 * math.pi * t * 3 / FRAMES + k * 1.3) * 1.8 * e2
    return spread + wave


def draw_frame(t):
    c = Canvas(AVI_W, AVI_H, BG)
    exit_x = SHRED_X1 + 1
    sheets = []
    first = -SHEET_W - PERIOD
    for n in range(6):
        sx = first + n * PERIOD + t * SPEED
        if sx > AVI_W:
            break
        sheets.append(sx)

    # Strips: the parts of each sheet beyond the shredder's middle.
    clip_r = (SHRED_MID, 0, AVI_W, AVI_H)
    for sx in sheets:
        if sx + SHEET_W <= SHRED_MID:
            continue
        for k in range(SHEET_H // STRIP_H):
            v0, v1 = k * STRIP_H, (k + 1) * STRIP_H

            def left_u(v):
                return max(0.0, FOLD - v)
            u_start = max(left_u(v0), left_u(v1))
            us = []                       # sample points along the strip
            u = max(0.0, SHRED_MID - sx - 4)
            while u < SHEET_W:
                us.append(u)
                u += 3.0
            us.append(float(SHEET_W))
            us = [x for x in us if x >= u_start] or [float(SHEET_W)]

            def pt(u, v):
                X = sx + u
                return (X, SHEET_Y + v + strip_offset(k, X - exit_x, t))
            outline = [pt(u, v0) for u in us] + [pt(u, v1) for u in reversed(us)]
            if left_u(v1) < left_u(v0):
                # the trailing end follows the fold's diagonal (top strips)
                outline.append(pt(left_u(v1), v1))
            c.fill(outline, NAVY, clip=clip_r)
            ins = [u for u in us if u < SHEET_W - 1] + [SHEET_W - 1.0]
            ins[0] += 1.0
            c.fill([pt(u, v0 + 1) for u in ins] + [pt(u, v1 - 1) for u in reversed(ins)],
                   WHITE, clip=clip_r)
            for (line_k, a, b) in TEXT:
                if line_k != k:
                    continue
                seg = [float(a)] + [u for u in us if a < u < b] + [float(b)]
                vm = v0 + 2.0
                c.fill([pt(u, vm) for u in seg] + [pt(u, vm + 1.0) for u in reversed(seg)],
                       BLUE, clip=clip_r)

    # Whole sheets before the shredder.
    clip_l = (0, 0, SHRED_MID, AVI_H)
    for sx in sheets:
        if sx >= SHRED_MID:
            continue
        x0, y0, x1, y1 = sx, SHEET_Y, sx + SHEET_W, SHEET_Y + SHEET_H
        c.fill([(x0 + FOLD, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0 + FOLD)], NAVY, clip=clip_l)
        c.fill([(x0 + FOLD + 0.41, y0 + 1), (x1 - 1, y0 + 1), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1),
                (x0 + 1, y0 + FOLD + 0.41)], WHITE, clip=clip_l)
        c.fill([(x0 + FOLD, y0), (x0 + FOLD, y0 + FOLD), (x0, y0 + FOLD)], NAVY, clip=clip_l)
        c.fill([(x0 + FOLD - 1, y0 + 2.41), (x0 + FOLD - 1, y0 + FOLD - 1), (x0 + 2.41, y0 + FOLD - 1)],
               PAPER_SHADE, clip=clip_l)
        for (k, a, b) in TEXT:
            vm = k * STRIP_H + 2.0
            c.rect(x0 + a, y0 + vm, x0 + b, y0 + vm + 1, BLUE, clip=clip_l)

    # The shredder: a red block with slots, a gear and a lamp.
    X0, X1 = SHRED_X0, SHRED_X1
    c.rrect(X0, 2, X1, 58, 5, NAVY)
    c.rrect(X0 + 1, 3, X1 - 1, 57, 4, hgrad(X0, X1, RED_LIGHT, RED_DARK))
    c.rrect(X0 + 3, 5, X1 - 3, 55, 3, hgrad(X0, X1, (236, 72, 70), (176, 24, 30)))
    # slots where the paper goes in and comes out
    c.rect(X0 - 2, SHEET_Y - 2, X0 + 3, SHEET_Y + SHEET_H + 2, NAVY)
    c.rect(X0 + 2, SHEET_Y - 1, X0 + 3, SHEET_Y + SHEET_H + 1, (70, 8, 14))
    c.rect(X1 - 3, SHEET_Y - 2, X1 + 2, SHEET_Y + SHEET_H + 2, NAVY)
    # the turning gear
    gx, gy = SHRED_MID, 31.0
    ang = 2 * math.pi * (t * 11.25) / 360.0
    teeth = 8
    pts = []
    for i in range(teeth * 4):
        a = ang + 2 * math.pi * i / (teeth * 4)
        rr = 9.5 if (i % 4) in (1, 2) else 7.0
        pts.append((gx + rr * math.cos(a), gy + rr * math.sin(a)))
    c.fill(pts, NAVY)
    pts2 = []
    for i in range(teeth * 4):
        a = ang + 2 * math.pi * i / (teeth * 4)
        rr = 8.5 if (i % 4) in (1, 2) else 6.0
        pts2.append((gx + rr * math.cos(a), gy + rr * math.sin(a)))
    c.fill([pts2, ellipse_pts(gx, gy, 2.6, 2.6, 24)], (236, 238, 244))
    # lamp blinking
    on = (t // 4) % 2 == 0
    c.ellipse(gx, 12.0, 2.4, 2.4, NAVY)
    c.ellipse(gx, 12.0, 1.6, 1.6, GREEN if on else (30, 90, 40))
    # vents
    for i in range(3):
        y = 46 + i * 3
        c.rect(gx - 6, y, gx + 6, y + 1, RED_DARK)
    return c


def quantize(frames):
    """Shared 256-colour palette and index frames.

    Starts from the 256 most used colours and refines them with a few rounds
    of k-means (weighted by use), all deterministic."""
    counts = {}
    pix_frames = []
    for c in frames:
        pix = [(clamp8(r), clamp8(g), clamp8(b)) for r, g, b in zip(c.r, c.g, c.b)]
        pix_frames.append(pix)
        for p in pix:
            counts[p] = counts.get(p, 0) + 1
    order = sorted(counts.items(), key=lambda kv: (-kv[1], kv[0]))
    palette = [kv[0] for kv in order[:256]]

    def nearest(p):
        best, bd = 0, None
        for i, q in enumerate(palette):
            d = (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 + (p[2] - q[2]) ** 2
            if bd is None or d < bd:
                best, bd = i, d
                if d == 0:
                    break
        return best

    if len(order) > 256:
        for _ in range(4):
            sums = [[0, 0, 0, 0] for _ in palette]
            for p, n in order:
                s = sums[nearest(p)]
                s[0] += p[0] * n
                s[1] += p[1] * n
                s[2] += p[2] * n
                s[3] += n
            palette = [tuple(int(round(v / float(s[3]))) for v in s[:3]) if s[3] else q
                       for s, q in zip(sums, palette)]
    index = {p: nearest(p) for p, _ in order}
    out = [bytes(index[p] for p in pix) for pix in pix_frames]
    while len(palette) < 256:
        palette.append((0, 0, 0))
    return palette, out


def rle8_encode(data, w, h):
    """BI_RLE8 encoding of 8-bit rows (top-down input, bottom-up output)."""
    out = bytearray()
    for y in range(h - 1, -1, -1):
        row = data[y * w:(y + 1) * w]
        i = 0
        lit = bytearray()

        def flush_lit():
            j = 0
            while j < len(lit):
                chunk = lit[j:j + 255]
                if len(chunk) >= 3:
                    out.extend((0, len(chunk)))
                    out.extend(chunk)
                    if len(chunk) % 2:
                        out.append(0)
                else:
                    for v in chunk:
                        out.extend((1, v))
                j += 255
            del lit[:]
        while i < w:
            v = row[i]
            n = 1
            while i + n < w and row[i + n] == v and n < 255:
                n += 1
            if n >= 3:
                flush_lit()
                out.extend((n, v))
            else:
                lit.extend(row[i:i + n])
            i += n
        flush_lit()
        out.extend((0, 0))          # end of line
    out[-2:] = bytes((0, 1))        # end of bitmap replaces the last end of line
    return bytes(out)


def chunk(fourcc, data):
    b = fourcc + struct.pack('<I', len(data)) + data
    if len(data) % 2:
        b += b'\0'
    return b


def riff_list(kind, fourcc, data):
    return kind + struct.pack('<I', len(data) + 4) + fourcc + data


def make_avi(frames_idx, palette, w, h, fps=10):
    frames = [rle8_encode(f, w, h) for f in frames_idx]
    maxsize = max(len(f) for f in frames)
    n = len(frames)
    BI_RLE8 = 1
    avih = struct.pack('<14I', 1000000 // fps, maxsize * fps, 0, 0x10, n, 0, 1,
                       maxsize, w, h, 0, 0, 0, 0)
    strh = b'vids' + b'\0\0\0\0' + struct.pack(
        '<IHHIIIIIIIIhhhh', 0, 0, 0, 0, 1, fps, 0, n, maxsize, 0xFFFFFFFF, 0, 0, 0, w, h)
    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, BI_RLE8, maxsize, 0, 0, 256, 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    strl = riff_list(b'LIST', b'strl', chunk(b'strh', strh) + chunk(b'strf', bih + pal))
    hdrl = riff_list(b'LIST', b'hdrl', chunk(b'avih', avih) + strl)
    movi_data = b''
    idx = b''
    for f in frames:
        offset = 4 + len(movi_data)         # relative to the 'movi' fourcc
        idx += b'00dc' + struct.pack('<III', 0x10, offset, len(f))
        movi_data += chunk(b'00dc', f)
    movi = riff_list(b'LIST', b'movi', movi_data)
    body = hdrl + movi + chunk(b'idx1', idx)
    return riff_list(b'RIFF', b'AVI ', body)


# ---------------------------------------------------------------------------
# File writers
# ---------------------------------------------------------------------------
def ico_bytes(canvases):
    images = []
    for c in canvases:
        w, h = c.w, c.h
        rows = c.rgba()
        xor = bytearray()
        mask = bytearray()
        mask_stride = ((w + 31) // 32) * 4
        for y in range(h - 1, -1, -1):
            m = bytearray(mask_stride)
            for x, (r, g, b, a) in enumerate(rows[y]):
                xor.extend((b, g, r, a))
                if a == 0:
                    m[x // 8] |= 0x80 >> (x % 8)
            mask.extend(m)
        bih = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((w, h, bih + bytes(xor) + bytes(mask)))
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for w, h, img in images:
        out += struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
        data += img
    return out + data


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def bmp4_bytes(grid, colours):
    """A 4-bit BMP from a character grid; colours maps characters to VGA16 indexes."""
    h, w = len(grid), len(grid[0])
    stride = ((w * 4 + 31) // 32) * 4
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x, ch in enumerate(grid[y]):
            v = colours[ch]
            row[x // 2] |= v << 4 if x % 2 == 0 else v
        pixels.extend(row)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in VGA16)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    offset = 14 + len(info) + len(pal)
    head = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
    return head + info + pal + bytes(pixels)


TICK = [
    "GGGGGGGGGGG",
    "GWWWWWWWWWG",
    "GWWWWWWWKWG",
    "GWWWWWWKKWG",
    "GWKWWWKKKWG",
    "GWKKWKKKWWG",
    "GWKKKKKWWWG",
    "GWWKKKWWWWG",
    "GWWWKWWWWWG",
    "GWWWWWWWWWG",
    "GGGGGGGGGGG",
]
EMPTY = ["GGGGGGGGGGG"] + ["GWWWWWWWWWG"] * 9 + ["GGGGGGGGGGG"]
BMP_COLOURS = {'G': 8, 'W': 15, 'K': 0}


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
    print('%-12s %7d bytes' % (name, len(data)))


def main():
    write('tick.bmp', bmp4_bytes(TICK, BMP_COLOURS))
    write('empty.bmp', bmp4_bytes(EMPTY, BMP_COLOURS))
    write('shredix.ico', ico_bytes([logo_icon(s) for s in (16, 32, 48)]))
    write('can.ico', ico_bytes([can_icon(s) for s in (16, 32, 48)]))
    palette, frames = quantize([draw_frame(t) for t in range(FRAMES)])
    write('shred.avi', make_avi(frames, palette, AVI_W, AVI_H))


if __name__ == '__main__':
    main()
