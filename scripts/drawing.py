"""What the picture generators share: the output folder, the scale and a few cairo helpers.

Sizes are in points; every picture is written at scale 2 to resources/images/<name>@2x.png.
"""
import math
import os

import cairo

SCALE = 2
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")


def picture(name, w, h, draw):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w * SCALE), int(h * SCALE))
    cr = cairo.Context(surface)
    cr.scale(SCALE, SCALE)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    draw(cr, w, h)
    surface.write_to_png(os.path.join(OUT, name + "@2x.png"))


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()
