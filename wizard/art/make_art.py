#!/usr/bin/env python3
"""Draws the wizard's artwork from scratch and writes the resource files.

Python 3 standard library only, no randomness: every run writes the same
bytes.  The drawing primitives (the anti-aliasing polygon rasteriser and the
logo) are the main program's, from shredix/ui/art/make_art.py.  Files are
written next to this script:

  side.bmp       122x285, 24-bit: the pages' side picture (bitmap 129)
  netscape.bmp   20x18, 4-bit (16 colours): an "N" glyph (bitmap 131)
  firefox.bmp    18x18, 24-bit: an "M" glyph (bitmap 132)
  opera.bmp      18x18, 24-bit: an "O" glyph (bitmap 134)
  sxwizard.ico   the wizard's icon (icon 128): the logo with a magic wand;
                 16, 32, 48 px, 32-bit
"""

import importlib.util
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

def _main_program_art():
    path = os.path.join(HERE, '..', '..', 'shredix', 'ui', 'art', 'make_art.py')
    found = importlib.util.spec_from_file_location('shredix_art', path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


_art = _main_program_art()
Canvas, NAVY, WHITE, RED = _art.Canvas, _art.NAVY, _art.WHITE, _art.RED
PIX, LOGO16_GRID = _art.PIX, _art.LOGO16_GRID
draw_logo, ico_bytes, bmp4_bytes = _art.draw_logo, _art.ico_bytes, _art.bmp4_bytes
ellipse_pts, line_pts, vgrad = _art.ellipse_pts, _art.line_pts, _art.vgrad

GOLD = (250, 196, 40)
GOLD_DARK = (196, 128, 16)
SKY = (86, 150, 232)


def bmp24_bytes(c, background):
    """A 24-bit BMP of the canvas laid over a background colour."""
    w, h = c.w, c.h
    rows = c.rgba()
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for (r, g, b, a) in rows[y]:
            k = a / 255.0
            row.extend(int(round(v * k + bg * (1 - k))) for v, bg in ((b, background[2]), (g, background[1]), (r, background[0])))
        row.extend(b'\0' * (stride - len(row)))
        pixels.extend(row)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = b'BM' + struct.pack('<IHHI', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + bytes(pixels)


def star_pts(cx, cy, outer, inner, points=5, turn=-90.0):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + 180.0 * i / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def draw_wand(c, x0, y0, x1, y1, width, star):
    """A wand from (x0, y0) to its star at (x1, y1)."""
    c.fill(line_pts(x0, y0, x1, y1, width + 1.0), NAVY)
    c.fill(line_pts(x0, y0, x1, y1, width), WHITE)
    c.fill(star_pts(x1, y1, star + 1.0, star * 0.45 + 0.6), NAVY)
    c.fill(star_pts(x1, y1, star, star * 0.45), GOLD)


# ---------------------------------------------------------------------------
# The side picture: a night-blue panel, the logo on a white card, a wand
# sprinkling stars, and strips of paper falling to the bottom.
# ---------------------------------------------------------------------------
def side_picture():
    W, H = 122, 285
    c = Canvas(W, H, (0, 0, 0))
    c.rect(0, 0, W, H, vgrad(0, H, (18, 30, 58), (52, 104, 196)))
    # Faint diagonal bands.
    for k in range(-H, W, 18):
        c.fill([(k, 0), (k + 7, 0), (k + 7 + H * 0.6, H), (k + H * 0.6, H)], WHITE, alpha=0.04)
    # The card with the logo.
    c.rrect(16, 30, 106, 128, 10, (10, 18, 36), alpha=0.35)
    c.rrect(13, 26, 103, 124, 10, WHITE)
    draw_logo(c, 24, 36, 68, 78)
    # The wand and its stars.
    draw_wand(c, 70, 176, 96, 146, 3.0, 9.0)
    for (x, y, r) in ((30, 150, 4.0), (52, 140, 2.5), (104, 176, 3.0), (84, 118 + 52, 2.0),
                      (22, 190, 2.5), (108, 132, 2.0)):
        c.fill(star_pts(x, y, r, r * 0.45), GOLD, alpha=0.9)
    # Strips falling from the card to a pile at the bottom.
    strips = ((18, 206, 6, 30, -8), (34, 222, 5, 26, 10), (52, 212, 6, 34, -4),
              (70, 230, 5, 22, 14), (88, 208, 6, 30, -12), (100, 238, 5, 20, 6))
    for (x, y, w, h, tilt) in strips:
        a = math.radians(tilt)
        dx, dy = math.sin(a) * h, math.cos(a) * h
        ex, ey = math.cos(a) * w, -math.sin(a) * w
        pts = [(x, y), (x + ex, y + ey), (x + ex + dx, y + ey + dy), (x + dx, y + dy)]
        c.fill(pts, WHITE, alpha=0.92)
        c.fill(line_pts(x + ex * 0.5 + dx * 0.3, y + ey * 0.5 + dy * 0.3,
                        x + ex * 0.5 + dx * 0.7, y + ey * 0.5 + dy * 0.7, 1.2), SKY)
    c.rect(0, 268, W, H, (14, 24, 48), alpha=0.5)
    c.rect(0, 266, W, 268, RED)
    return c


# ---------------------------------------------------------------------------
# Browser glyphs: a letter on a small badge.
# ---------------------------------------------------------------------------
NETSCAPE_GRID = [
    "KKKKKKKKKKKKKKKKKKKK",
    "KTTTTTTTTTTTTTTTTTTK",
    "KTTTTTTTTTTTTTTTTTTK",
    "KTTTWWTTTTTTTTWWTTTK",
    "KTTTWWWTTTTTTTWWTTTK",
    "KTTTWWWWTTTTTTWWTTTK",
    "KTTTWWTWWTTTTTWWTTTK",
    "KTTTWWTTWWTTTTWWTTTK",
    "KTTTWWTTTWWTTTWWTTTK",
    "KTTTWWTTTTWWTTWWTTTK",
    "KTTTWWTTTTTWWTWWTTTK",
    "KTTTWWTTTTTTWWWWTTTK",
    "KTTTWWTTTTTTTWWWTTTK",
    "KTTTWWTTTTTTTTWWTTTK",
    "KTTTTTTTTTTTTTTTTTTK",
    "KTTTTTTTTTTTTTTTTTTK",
    "KYYYYYYYYYYYYYYYYYYK",
    "KKKKKKKKKKKKKKKKKKKK",
]
NETSCAPE_COLOURS = {'K': 0, 'T': 6, 'W': 15, 'Y': 11}


def firefox_glyph():
    c = Canvas(18, 18)
    c.ellipse(9, 9, 8.6, 8.6, (120, 40, 10))
    c.ellipse(9, 9, 7.8, 7.8, vgrad(1, 17, (255, 170, 40), (216, 60, 20)))
    # "M": two posts and a V between them.
    for (x0, y0, x1, y1) in ((5.0, 13.0, 5.0, 5.0), (13.0, 13.0, 13.0, 5.0),
                             (5.0, 5.0, 9.0, 10.0), (13.0, 5.0, 9.0, 10.0)):
        c.fill(line_pts(x0, y0, x1, y1, 2.0), WHITE)
    return c


def opera_glyph():
    c = Canvas(18, 18)
    c.ellipse(9, 9, 8.6, 8.6, (110, 0, 10))
    c.ellipse(9, 9, 7.8, 7.8, vgrad(1, 17, (240, 60, 60), (170, 10, 20)))
    # "O": a white ring.
    c.fill([ellipse_pts(9, 9, 4.3, 5.6), ellipse_pts(9, 9, 2.3, 3.6)], WHITE)
    return c


# ---------------------------------------------------------------------------
# The icon: the logo with a wand over its corner.
# ---------------------------------------------------------------------------
def wizard_icon(size):
    c = Canvas(size, size)
    if size == 16:
        c.set_pixels(LOGO16_GRID, PIX)
        c.set_pixels(["....Y", "...YY", "..W..", ".W...", "W...."],
                     {'Y': GOLD, 'W': (250, 250, 250)}, 11, 0)
        return c
    pad = 1 if size == 32 else 2
    draw_logo(c, pad, pad + size // 10, size - 2 * pad - size // 6, size - 2 * pad - size // 10)
    s = size / 32.0
    draw_wand(c, size - 13 * s, 14 * s, size - 4.5 * s, 4.5 * s, 2.0 * s, 4.2 * s)
    return c


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
    print('%-13s %7d bytes' % (name, len(data)))


def main():
    face = (212, 208, 200)   # a button face, under the glyphs' anti-aliased rims
    write('side.bmp', bmp24_bytes(side_picture(), (0, 0, 0)))
    write('netscape.bmp', bmp4_bytes(NETSCAPE_GRID, NETSCAPE_COLOURS))
    write('firefox.bmp', bmp24_bytes(firefox_glyph(), face))
    write('opera.bmp', bmp24_bytes(opera_glyph(), face))
    write('sxwizard.ico', ico_bytes([wizard_icon(s) for s in (16, 32, 48)]))


if __name__ == '__main__':
    main()
