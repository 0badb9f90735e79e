#!/usr/bin/python3
"""Draws the report screens' pictures (resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_identity_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math

from drawing import picture, rounded_rect


BLUE = (0x57 / 255, 0x72 / 255, 0xFF / 255)
LIGHT = (0xE8 / 255, 0xEB / 255, 0xF2 / 255)
DARK = (0x45 / 255, 0x45 / 255, 0x45 / 255)
SKIN = (0xF6 / 255, 0xD2 / 255, 0xB4 / 255)
WHITE = (1, 1, 1)


def press_hint(cr, w, h):
    """A finger pressing firmly on a phone's screen: rings spread from the point of the press."""
    cx = w / 2
    # The phone.
    px, py, pw, ph = cx - 62, 30, 124, 220
    rounded_rect(cr, px, py, pw, ph, 18)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(5)
    cr.stroke()
    rounded_rect(cr, px + 10, py + 26, pw - 20, ph - 52, 6)
    cr.set_source_rgb(*LIGHT)
    cr.fill()
    cr.set_source_rgb(*DARK)
    cr.move_to(cx - 12, py + 13)
    cr.line_to(cx + 12, py + 13)
    cr.stroke()
    # The press: rings fading outwards from the touch point.
    tx, ty = cx, py + ph * 0.48
    for k, r in enumerate((14, 26, 38)):
        cr.set_source_rgba(*BLUE, 0.9 - 0.25 * k)
        cr.set_line_width(4)
        cr.arc(tx, ty, r, 0, 2 * math.pi)
        cr.stroke()
    cr.set_source_rgb(*BLUE)
    cr.arc(tx, ty, 6, 0, 2 * math.pi)
    cr.fill()
    # The finger, coming in from below right.
    cr.save()
    cr.translate(tx + 4, ty + 4)
    cr.rotate(-math.pi / 6)
    rounded_rect(cr, -13, 0, 26, 150, 13)
    cr.set_source_rgb(*SKIN)
    cr.fill_preserve()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(3)
    cr.stroke()
    rounded_rect(cr, -8, 6, 16, 20, 6)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(2)
    cr.stroke()
    cr.restore()


def check_box(selected):
    """The mark of a value in the missing-property picker: an empty circle, or a filled one with a tick."""
    def draw(cr, w, h):
        cx, cy, r = w / 2, h / 2, w / 2 - 1.5
        cr.arc(cx, cy, r, 0, 2 * math.pi)
        if selected:
            cr.set_source_rgb(*BLUE)
            cr.fill()
            cr.set_source_rgb(*WHITE)
            cr.set_line_width(2)
            cr.move_to(cx - 4.5, cy + 0.5)
            cr.line_to(cx - 1, cy + 4)
            cr.line_to(cx + 5, cy - 3.5)
            cr.stroke()
        else:
            cr.set_source_rgb(0xC3 / 255, 0xC3 / 255, 0xC3 / 255)
            cr.set_line_width(1.5)
            cr.stroke()
    return draw


def device_icon(pad):
    """The IMEI overlay's picture: a phone (or a tablet) with a row of digits on its screen."""
    def draw(cr, w, h):
        bw, bh = (60, 64) if pad else (36, 64)
        x, y = (w - bw) / 2, (h - bh) / 2
        rounded_rect(cr, x, y, bw, bh, 8)
        cr.set_source_rgb(*WHITE)
        cr.fill_preserve()
        cr.set_source_rgb(*DARK)
        cr.set_line_width(3)
        cr.stroke()
        rounded_rect(cr, x + 5, y + 10, bw - 10, bh - 22, 3)
        cr.set_source_rgb(*LIGHT)
        cr.fill()
        # The number: short bars standing for digits, as the About page lists it.
        cr.set_source_rgb(*BLUE)
        cr.set_line_width(2.5)
        for row in range(3):
            yy = y + 26 + row * 12
            cr.move_to(x + 11, yy)
            cr.line_to(x + bw - 11 - (row % 2) * 8, yy)
            cr.stroke()
        cr.set_source_rgb(*DARK)
        cr.arc(x + bw / 2, y + bh - 6, 2.5, 0, 2 * math.pi)
        cr.fill()
    return draw


def chevron(cr, w, h):
    """The disclosure mark of a list row: a thin grey chevron pointing right."""
    cr.set_source_rgb(0xA0 / 255, 0xA5 / 255, 0xC1 / 255)
    cr.set_line_width(2)
    cr.move_to(w / 2 - 3, h / 2 - 6)
    cr.line_to(w / 2 + 3, h / 2)
    cr.line_to(w / 2 - 3, h / 2 + 6)
    cr.stroke()


def main():
    picture("按压提示2", 240, 280, press_hint)
    picture("duoxuan", 20, 20, check_box(False))
    picture("duoxuan_sel", 20, 20, check_box(True))
    picture("imei_icon", 70, 70, device_icon(False))
    picture("imei_ipad", 70, 70, device_icon(True))
    picture("youjiantou", 20, 20, chevron)


if __name__ == "__main__":
    main()
