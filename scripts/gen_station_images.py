#!/usr/bin/python3
"""Draws the station pages' pictures (resources/images/<name>@2x.png) with cairo: the mirror check's
triangle and circle (black on white, filling the square, so the mirror station's camera sees sharp
edges).

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_station_images.py
"""
import math

from drawing import picture

BLACK = (0, 0, 0)
WHITE = (1, 1, 1)


def triangle(cr, w, h):
    cr.set_source_rgb(*WHITE)
    cr.paint()
    cr.set_source_rgb(*BLACK)
    cr.move_to(w / 2, h * 0.08)
    cr.line_to(w * 0.94, h * 0.9)
    cr.line_to(w * 0.06, h * 0.9)
    cr.close_path()
    cr.fill()


def round_(cr, w, h):
    cr.set_source_rgb(*WHITE)
    cr.paint()
    cr.set_source_rgb(*BLACK)
    cr.arc(w / 2, h / 2, min(w, h) * 0.42, 0, 2 * math.pi)
    cr.fill()


picture("triangle", 140, 140, triangle)
picture("round", 140, 140, round_)
