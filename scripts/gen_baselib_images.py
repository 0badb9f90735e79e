#!/usr/bin/python3
"""Draws the base library's own pictures (resources/KelvoBasic.bundle/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_baselib_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import os

import cairo

SCALE = 2
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "KelvoBasic.bundle")


def picture(name, w, h, draw):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w * SCALE), int(h * SCALE))
    cr = cairo.Context(surface)
    cr.scale(SCALE, SCALE)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    draw(cr, w, h)
    surface.write_to_png(os.path.join(OUT, name + "@2x.png"))


def back(cr, w, h):
    # A white chevron for the coloured bars of the library's screens.
    cr.set_source_rgb(1, 1, 1)
    cr.set_line_width(2.2)
    cr.move_to(w * 0.62, h * 0.22)
    cr.line_to(w * 0.32, h * 0.5)
    cr.line_to(w * 0.62, h * 0.78)
    cr.stroke()


def main():
    os.makedirs(OUT, exist_ok=True)
    picture("back", 22, 22, back)


if __name__ == "__main__":
    main()
