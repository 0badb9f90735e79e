#!/usr/bin/python3
"""Draws the certify screens' pictures (resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_certify_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math

from drawing import picture, rounded_rect

BLUE = (0x57 / 255, 0x72 / 255, 0xFF / 255)
LIGHT = (0xE8 / 255, 0xEB / 255, 0xF2 / 255)
GREY = (0xB8 / 255, 0xBE / 255, 0xCC / 255)
DARK = (0x33 / 255, 0x33 / 255, 0x33 / 255)
WHITE = (1, 1, 1)


def certify_empty(cr, w, h):
    """The empty archive: a blank document with a magnifier over it."""
    rounded_rect(cr, 18, 6, 44, 58, 5)
    cr.set_source_rgb(*LIGHT)
    cr.fill_preserve()
    cr.set_source_rgb(*GREY)
    cr.set_line_width(2.5)
    cr.stroke()
    cr.set_line_width(2.5)
    for k, length in enumerate((28, 22, 16)):
        cr.move_to(26, 20 + k * 10)
        cr.line_to(26 + length, 20 + k * 10)
        cr.stroke()
    cr.set_source_rgb(*WHITE)
    cr.arc(60, 52, 13, 0, 2 * math.pi)
    cr.fill_preserve()
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(3.5)
    cr.stroke()
    cr.move_to(69.5, 61.5)
    cr.line_to(79, 71)
    cr.set_line_width(5)
    cr.stroke()


def back_arrow(cr, w, h):
    """A thin black chevron pointing left, the back button of a white bar."""
    cr.set_source_rgb(*DARK)
    cr.set_line_width(2.2)
    cr.move_to(w / 2 + 4, h / 2 - 8)
    cr.line_to(w / 2 - 4, h / 2)
    cr.line_to(w / 2 + 4, h / 2 + 8)
    cr.stroke()


def preview_holder(cr, w, h):
    """A screenshot that is not there: a grey frame with a mountain-and-sun picture mark."""
    rounded_rect(cr, 2, 2, w - 4, h - 4, 6)
    cr.set_source_rgb(*LIGHT)
    cr.fill_preserve()
    cr.set_source_rgb(*GREY)
    cr.set_line_width(2)
    cr.stroke()
    cx, cy = w / 2, h / 2
    cr.set_source_rgb(*GREY)
    cr.arc(cx + 12, cy - 14, 6, 0, 2 * math.pi)
    cr.fill()
    cr.move_to(cx - 26, cy + 18)
    cr.line_to(cx - 8, cy - 6)
    cr.line_to(cx + 4, cy + 8)
    cr.line_to(cx + 12, cy)
    cr.line_to(cx + 26, cy + 18)
    cr.close_path()
    cr.fill()


def round_button(mark):
    """The play and pause buttons of a recording row: a blue disc with a white mark."""
    def draw(cr, w, h):
        cx, cy, r = w / 2, h / 2, w / 2 - 2
        cr.set_source_rgb(*BLUE)
        cr.arc(cx, cy, r, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*WHITE)
        if mark == "play":
            cr.move_to(cx - r * 0.28, cy - r * 0.42)
            cr.line_to(cx + r * 0.45, cy)
            cr.line_to(cx - r * 0.28, cy + r * 0.42)
            cr.close_path()
            cr.fill()
        else:
            bw, bh = r * 0.18, r * 0.8
            rounded_rect(cr, cx - r * 0.3, cy - bh / 2, bw, bh, 2)
            cr.fill()
            rounded_rect(cr, cx + r * 0.3 - bw, cy - bh / 2, bw, bh, 2)
            cr.fill()
    return draw


def main():
    picture("certify_empty", 90, 80, certify_empty)
    picture("nav_black_back", 24, 24, back_arrow)
    picture("preview_holder", 120, 160, preview_holder)
    picture("recorder_play", 60, 60, round_button("play"))
    picture("recorder_pause1", 60, 60, round_button("pause"))


if __name__ == "__main__":
    main()
