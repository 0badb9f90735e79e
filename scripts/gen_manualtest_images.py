#!/usr/bin/python3
"""Draws the content pictures of the manual test screens (resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_manualtest_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math

import cairo

from drawing import picture, rounded_rect


GREEN = (0x10 / 255, 0xCE / 255, 0x6F / 255)
DARK = (0x45 / 255, 0x45 / 255, 0x45 / 255)
LIGHT = (0xE8 / 255, 0xEB / 255, 0xF2 / 255)
YELLOW = (0xFF / 255, 0xC9 / 255, 0x3C / 255)
WHITE = (1, 1, 1)


def backdrop(cr, w, h):
    cr.set_source_rgb(*LIGHT)
    cr.arc(w / 2, h / 2, w * 0.46, 0, 2 * math.pi)
    cr.fill()


def phone(cr, cx, cy, pw, ph):
    rounded_rect(cr, cx - pw / 2, cy - ph / 2, pw, ph, 12)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(4)
    cr.stroke()
    cr.move_to(cx - 8, cy - ph / 2 + 10)
    cr.line_to(cx + 8, cy - ph / 2 + 10)
    cr.stroke()


def zhendong(cr, w, h):
    """A phone shaking: the phone with wave marks on both sides."""
    backdrop(cr, w, h)
    phone(cr, w / 2, h / 2, 64, 110)
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(4)
    for side in (-1, 1):
        for k, r in enumerate((14, 26)):
            x = w / 2 + side * (32 + 6 + 8 * k)
            cr.move_to(x, h / 2 - r)
            cr.curve_to(x + side * 8, h / 2 - r / 2, x + side * 8, h / 2 + r / 2, x, h / 2 + r)
            cr.stroke()


def shanguangdeng(cr, w, h):
    """A torch casting its beam upwards."""
    backdrop(cr, w, h)
    cx = w / 2
    cr.set_source_rgba(*YELLOW, 0.85)
    cr.move_to(cx - 22, 92)
    cr.line_to(cx - 52, 34)
    cr.line_to(cx + 52, 34)
    cr.line_to(cx + 22, 92)
    cr.close_path()
    cr.fill()
    rounded_rect(cr, cx - 26, 92, 52, 18, 4)
    cr.set_source_rgb(*DARK)
    cr.fill()
    rounded_rect(cr, cx - 16, 108, 32, 60, 6)
    cr.fill()
    cr.set_source_rgb(*GREEN)
    rounded_rect(cr, cx - 5, 122, 10, 16, 3)
    cr.fill()


def charge(cr, w, h):
    """A battery with a lightning bolt and a cable."""
    backdrop(cr, w, h)
    cx, cy = w / 2, h / 2 - 10
    rounded_rect(cr, cx - 34, cy - 56, 68, 112, 10)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(4)
    cr.stroke()
    rounded_rect(cr, cx - 12, cy - 66, 24, 10, 3)
    cr.fill()
    cr.set_source_rgb(*GREEN)
    cr.move_to(cx + 6, cy - 40)
    cr.line_to(cx - 16, cy + 6)
    cr.line_to(cx - 2, cy + 6)
    cr.line_to(cx - 8, cy + 40)
    cr.line_to(cx + 16, cy - 8)
    cr.line_to(cx + 2, cy - 8)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(4)
    cr.move_to(cx, cy + 56)
    cr.curve_to(cx, cy + 80, cx + 40, cy + 70, cx + 40, cy + 96)
    cr.stroke()


def faceid(cr, w, h):
    """Face ID: the corner brackets round a smiling face."""
    backdrop(cr, w, h)
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(6)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    m, l = 46, 26
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        x = w / 2 - sx * (w / 2 - m)
        y = h / 2 - sy * (h / 2 - m)
        cr.move_to(x, y + sy * l)
        cr.line_to(x, y)
        cr.line_to(x + sx * l, y)
        cr.stroke()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(5)
    for ex in (-18, 18):
        cr.move_to(w / 2 + ex, h / 2 - 20)
        cr.line_to(w / 2 + ex, h / 2 - 8)
        cr.stroke()
    cr.move_to(w / 2, h / 2 - 12)
    cr.line_to(w / 2 - 6, h / 2 + 8)
    cr.line_to(w / 2, h / 2 + 8)
    cr.stroke()
    cr.arc(w / 2, h / 2 + 8, 24, math.pi * 0.2, math.pi * 0.8)
    cr.stroke()


def touchid(cr, w, h):
    """Touch ID: the ridges of a fingerprint."""
    backdrop(cr, w, h)
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(5)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for k, r in enumerate((10, 22, 34, 46, 58)):
        start = math.pi * (1.05 + 0.05 * k)
        end = math.pi * (2.0 + 0.08 * (k % 2))
        cr.arc(w / 2, h / 2 + 12, r, start, end)
        cr.stroke()


def scan_img_distance(cr, w, h):
    """A phone held a little above a table, camera down, with the gap marked."""
    backdrop(cr, w, h)
    cr.set_source_rgb(*DARK)
    cr.set_line_width(4)
    cr.move_to(30, 150)
    cr.line_to(170, 150)
    cr.stroke()
    phone(cr, w / 2, 82, 100, 44)
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(3)
    for y0, y1 in ((110, 140), (140, 110)):
        cr.move_to(150, y0)
        cr.line_to(150, y1)
        cr.stroke()
        cr.move_to(144, y1 + (6 if y1 < y0 else -6))
        cr.line_to(150, y1)
        cr.line_to(156, y1 + (6 if y1 < y0 else -6))
        cr.stroke()


def nfc_check(cr, w, h):
    """A phone and a tag card with the reader's waves between them."""
    backdrop(cr, w, h)
    phone(cr, 78, h / 2, 56, 100)
    rounded_rect(cr, 128, 70, 44, 60, 6)
    cr.set_source_rgb(*YELLOW)
    cr.fill()
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(4)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for r in (10, 20):
        cr.arc(108, h / 2, r, -0.6, 0.6)
        cr.stroke()


def tele(cr, w, h):
    """A telephone handset with sound waves."""
    backdrop(cr, w, h)
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(18)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(70, 62)
    cr.curve_to(52, 100, 90, 150, 132, 142)
    cr.stroke()
    cr.set_line_width(4)
    for r in (16, 30):
        cr.arc(120, 72, r, -math.pi / 2, 0)
        cr.stroke()


BLUE = (0x57 / 255, 0x72 / 255, 0xFF / 255)


def hand(cr, cx, cy, s):
    """A flat hand seen from the back, fingers up."""
    cr.set_source_rgb(*YELLOW)
    rounded_rect(cr, cx - 22 * s, cy - 4 * s, 44 * s, 40 * s, 12 * s)
    cr.fill()
    for k in range(4):
        rounded_rect(cr, cx - 22 * s + k * 11.5 * s, cy - 34 * s + abs(k - 1.5) * 4 * s, 9 * s, 36 * s, 4.5 * s)
        cr.fill()
    rounded_rect(cr, cx + 18 * s, cy + 2 * s, 22 * s, 9 * s, 4.5 * s)
    cr.fill()


def psensor(cr, w, h):
    """A hand held over the top of the phone."""
    backdrop(cr, w, h)
    phone(cr, w / 2, h / 2 + 18, 64, 110)
    cr.set_source_rgb(*GREEN)
    cr.arc(w / 2 + 16, h / 2 + 18 - 45, 4, 0, 2 * math.pi)
    cr.fill()
    hand(cr, w / 2, h / 2 - 52, 1.0)


def gsensor(cr, w, h):
    """A tilted phone with motion arcs."""
    backdrop(cr, w, h)
    cr.save()
    cr.translate(w / 2, h / 2)
    cr.rotate(-0.35)
    phone(cr, 0, 0, 64, 110)
    cr.restore()
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(5)
    cr.arc(w / 2, h / 2, 78, math.radians(200), math.radians(250))
    cr.stroke()
    cr.arc(w / 2, h / 2, 78, math.radians(20), math.radians(70))
    cr.stroke()


def touchscreen(cr, w, h):
    """A phone with a grid being traced by a finger."""
    backdrop(cr, w, h)
    phone(cr, w / 2, h / 2, 84, 140)
    cr.set_line_width(1.5)
    x0, y0 = w / 2 - 34, h / 2 - 56
    for r in range(7):
        for c in range(5):
            if r in (0, 3, 6) or c in (0, 2, 4):
                cr.rectangle(x0 + c * 13.6, y0 + r * 16, 13.6, 16)
                cr.set_source_rgb(*(BLUE if (r == 0 or (c == 4 and r < 4)) else WHITE))
                cr.fill_preserve()
                cr.set_source_rgb(0.6, 0.6, 0.6)
                cr.stroke()
    cr.set_source_rgb(*DARK)
    cr.arc(w / 2 + 34, h / 2 + 10, 9, 0, 2 * math.pi)
    cr.fill()


def dtouch(pressed):
    def draw(cr, w, h):
        """A finger pressing hard on a square: rings grow with the force."""
        cr.set_source_rgb(*(BLUE if pressed else LIGHT))
        rounded_rect(cr, 0, 0, w, h, 20)
        cr.fill()
        cr.set_line_width(5)
        cr.set_source_rgb(*WHITE)
        for k in range(3 if pressed else 1):
            cr.arc(w / 2, h / 2, 26 + 22 * k, 0, 2 * math.pi)
            cr.stroke()
        cr.set_source_rgb(*DARK)
        cr.arc(w / 2, h / 2, 16, 0, 2 * math.pi)
        cr.fill()
    return draw


def jieping(cr, w, h):
    """A phone with its side keys pressed together and a flash on the screen."""
    backdrop(cr, w, h)
    phone(cr, w / 2, h / 2, 72, 120)
    cr.set_source_rgb(*GREEN)
    rounded_rect(cr, w / 2 + 38, h / 2 - 40, 8, 24, 3)
    cr.fill()
    rounded_rect(cr, w / 2 - 46, h / 2 - 40, 8, 18, 3)
    cr.fill()
    cr.set_source_rgb(*YELLOW)
    cr.set_line_width(4)
    for a in range(0, 360, 45):
        cr.move_to(w / 2 + 12 * math.cos(math.radians(a)), h / 2 + 12 * math.sin(math.radians(a)))
        cr.line_to(w / 2 + 26 * math.cos(math.radians(a)), h / 2 + 26 * math.sin(math.radians(a)))
        cr.stroke()


def finger_hint(highlight):
    def draw(cr, w, h):
        """A fingertip that pulses where the path starts."""
        cr.set_source_rgba(*BLUE, 0.35 if highlight else 0.15)
        cr.arc(w / 2, h / 2, w / 2 - 2, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*BLUE)
        cr.arc(w / 2, h / 2, w / 4 if highlight else w / 5, 0, 2 * math.pi)
        cr.fill()
    return draw


def main():
    picture("zhendong", 200, 200, zhendong)
    picture("shanguangdeng", 200, 200, shanguangdeng)
    picture("charge", 200, 200, charge)
    picture("faceid", 200, 200, faceid)
    picture("touchid", 200, 200, touchid)
    picture("scan_img_distance", 200, 200, scan_img_distance)
    picture("nfc_check", 200, 200, nfc_check)
    picture("tele", 200, 200, tele)
    picture("psensor", 200, 200, psensor)
    picture("gsensor", 200, 200, gsensor)
    picture("touchscreen", 200, 200, touchscreen)
    picture("3dtouch1", 200, 200, dtouch(False))
    picture("3dtouch2", 200, 200, dtouch(True))
    picture("jieping", 200, 200, jieping)
    picture("touch_ani_highlight", 60, 60, finger_hint(True))
    picture("touch_ani_normal", 60, 60, finger_hint(False))


if __name__ == "__main__":
    main()
