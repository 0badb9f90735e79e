#!/usr/bin/python3
"""Builds the application's icon font (resources/fonts/iconfont.ttf, family "iconfont").

Each test item's pictogram is one glyph in the Private Use Area, drawn here from simple polygons.
Run it again after changing a drawing and commit the font:  /usr/bin/python3 scripts/gen_iconfont.py
Needs python3-fonttools.
"""
import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UPM = 1024
ASCENT = 896
DESCENT = -128
ADVANCE = 1024
CX, CY = 512, 384  # the middle of the em box
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "fonts", "iconfont.ttf")


def area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def oriented(points, outer):
    # TrueType fills outer contours drawn clockwise; holes run the other way.
    clockwise = area(points) < 0
    return points if clockwise == outer else list(reversed(points))


class Glyph:
    def __init__(self):
        self.contours = []

    def poly(self, points, outer=True):
        self.contours.append(oriented([(round(x), round(y)) for x, y in points], outer))
        return self

    def rect(self, x, y, w, h, outer=True):
        return self.poly([(x, y), (x + w, y), (x + w, y + h), (x, y + h)], outer)

    def circle_points(self, cx, cy, r, n=48):
        return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]

    def disc(self, cx, cy, r, outer=True):
        return self.poly(self.circle_points(cx, cy, r), outer)

    def ring(self, cx, cy, r_out, r_in):
        self.disc(cx, cy, r_out, True)
        return self.disc(cx, cy, r_in, False)

    def rounded_points(self, x, y, w, h, r, n=8):
        pts = []
        corners = [(x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90), (x + r, y + r, 180)]
        for cx, cy, start in corners:
            for i in range(n + 1):
                a = math.radians(start + 90 * i / n)
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        return pts

    def rounded(self, x, y, w, h, r, outer=True):
        return self.poly(self.rounded_points(x, y, w, h, r), outer)

    def frame(self, x, y, w, h, r, t):
        self.rounded(x, y, w, h, r, True)
        return self.rounded(x + t, y + t, w - 2 * t, h - 2 * t, max(r - t, 1), False)

    def line(self, x0, y0, x1, y1, width):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        ex, ey = dx / length * width / 2, dy / length * width / 2
        return self.poly([(x0 + nx - ex, y0 + ny - ey), (x1 + nx + ex, y1 + ny + ey),
                          (x1 - nx + ex, y1 - ny + ey), (x0 - nx - ex, y0 - ny - ey)])

    def band(self, cx, cy, r_in, r_out, a0, a1, n=24):
        outer = [(cx + r_out * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
                  cy + r_out * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]
        inner = [(cx + r_in * math.cos(math.radians(a1 - (a1 - a0) * i / n)),
                  cy + r_in * math.sin(math.radians(a1 - (a1 - a0) * i / n))) for i in range(n + 1)]
        return self.poly(outer + inner)

    def draw(self):
        pen = TTGlyphPen(None)
        for contour in self.contours:
            pen.moveTo(contour[0])
            for point in contour[1:]:
                pen.lineTo(point)
            pen.closePath()
        return pen.glyph()


def phone(g, x=332, y=-46, w=360, h=860, t=56):
    return g.frame(x, y, w, h, 70, t)


def compass():  # U+E644
    g = Glyph().ring(CX, CY, 440, 370)
    g.poly([(CX, CY + 300), (CX + 90, CY), (CX, CY - 300), (CX - 90, CY)])
    return g


def keys():  # U+E646
    g = phone(Glyph())
    g.rect(692, 520, 60, 150)
    g.rect(272, 560, 60, 100)
    g.rect(272, 400, 60, 100)
    return g


def light_sensor():  # U+E648
    g = Glyph().disc(CX, CY, 190)
    for i in range(8):
        a = math.radians(45 * i)
        g.line(CX + 270 * math.cos(a), CY + 270 * math.sin(a), CX + 420 * math.cos(a), CY + 420 * math.sin(a), 70)
    return g


def motion():  # U+E64C, also the default glyph
    g = Glyph().ring(CX, CY, 300, 240)
    g.disc(CX, CY, 110)
    g.poly([(CX + 330, CY + 80), (CX + 450, CY - 60), (CX + 210, CY - 60)])
    g.poly([(CX - 330, CY - 80), (CX - 450, CY + 60), (CX - 210, CY + 60)])
    return g


def fingerprint():  # U+E656
    g = Glyph()
    for r in (120, 230, 340, 440):
        g.band(CX, CY, r - 45, r + 15, -50, 230)
    g.rect(CX - 30, CY - 120, 60, 140)
    return g


def proximity():  # U+E657
    g = Glyph().disc(300, CY, 130)
    for r in (260, 420):
        g.band(300, CY, r - 55, r, -45, 45)
    return g


def main_camera():  # U+E658
    g = Glyph().frame(72, 24, 880, 640, 90, 60)
    g.ring(CX, 344, 220, 160)
    g.disc(CX, 344, 80)
    g.rounded(330, 664, 364, 110, 30)
    return g


def screen_display():  # U+E659
    g = Glyph().frame(72, 184, 880, 660, 50, 60)
    g.rect(CX - 40, 54, 80, 130)
    g.rounded(292, -36, 440, 80, 30)
    return g


def front_camera():  # U+E65A
    g = phone(Glyph())
    g.ring(CX, 700, 56, 26)
    g.disc(CX, 330, 110)
    g.band(CX, 100, 130, 190, 20, 160)
    return g


def touch3d():  # U+E65D
    g = Glyph().disc(CX, CY, 120)
    g.ring(CX, CY, 300, 250)
    g.ring(CX, CY, 450, 410)
    return g


def bolt():  # U+E65F
    return Glyph().poly([(600, 860), (250, 330), (480, 330), (400, -100), (780, 480), (540, 480)])


def recorder():  # U+E660
    g = Glyph().rounded(CX - 140, 330, 280, 520, 140)
    g.band(CX, 480, 230, 290, 180, 360)
    g.rect(CX - 30, 0, 60, 200)
    g.rounded(CX - 190, -80, 380, 80, 30)
    return g


def flashlight():  # U+E661
    g = Glyph().poly([(262, 600), (762, 600), (652, 380), (372, 380)])
    g.rounded(392, -80, 240, 460, 30)
    for x0, x1 in ((300, 220), (CX, CX), (724, 804)):
        g.line(x0, 690, x1, 860, 60)
    return g


def bluetooth():  # U+E662
    g = Glyph()
    pts = [(332, 584), (672, 234), (CX, 54), (CX, 714), (672, 534), (332, 184)]
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        g.line(x0, y0, x1, y1, 80)
    return g


def sim():  # U+E663
    outline = [(262, -60), (762, -60), (762, 660), (602, 820), (262, 820)]
    inner = [(322, 0), (702, 0), (702, 635), (577, 760), (322, 760)]
    g = Glyph().poly(outline, True).poly(inner, False)
    g.rounded(372, 120, 280, 300, 30)
    return g


def cellular():  # U+E665
    g = Glyph()
    for i, height in enumerate((220, 420, 620, 820)):
        g.rounded(112 + i * 220, -40, 140, height, 20)
    return g


def touch():  # U+E666
    g = Glyph().rounded(CX - 90, -80, 180, 660, 90)
    g.band(CX, 560, 170, 230, 20, 160)
    g.band(CX, 560, 300, 360, 30, 150)
    return g


def wifi():  # U+E667
    g = Glyph().disc(CX, 60, 80)
    for r in (260, 460, 660):
        g.band(CX, -20, r - 90, r, 45, 135)
    return g


GLYPHS = [
    (0xE644, "compass", compass),
    (0xE646, "keys", keys),
    (0xE648, "light", light_sensor),
    (0xE64C, "motion", motion),
    (0xE656, "fingerprint", fingerprint),
    (0xE657, "proximity", proximity),
    (0xE658, "camera", main_camera),
    (0xE659, "display", screen_display),
    (0xE65A, "frontcamera", front_camera),
    (0xE65D, "touch3d", touch3d),
    (0xE65F, "bolt", bolt),
    (0xE660, "recorder", recorder),
    (0xE661, "flashlight", flashlight),
    (0xE662, "bluetooth", bluetooth),
    (0xE663, "sim", sim),
    (0xE665, "cellular", cellular),
    (0xE666, "touch", touch),
    (0xE667, "wifi", wifi),
]


def main():
    order = [".notdef", "space"] + [name for _, name, _ in GLYPHS]
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    cmap = {0x20: "space"}
    cmap.update({code: name for code, name, _ in GLYPHS})
    fb.setupCharacterMap(cmap)
    glyphs = {".notdef": Glyph().frame(112, 0, 800, 800, 10, 60).draw(), "space": TTGlyphPen(None).glyph()}
    glyphs.update({name: draw().draw() for _, name, draw in GLYPHS})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ADVANCE, glyphs[name].xMin if hasattr(glyphs[name], "xMin") else 0)
                               for name in order})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": "iconfont", "styleName": "Regular", "uniqueFontIdentifier": "iconfont-1.0",
                       "fullName": "iconfont", "psName": "iconfont", "version": "Version 1.0"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    fb.save(OUT)
    print("wrote %d glyphs to %s" % (len(GLYPHS), os.path.normpath(OUT)), file=sys.stderr)


if __name__ == "__main__":
    main()
