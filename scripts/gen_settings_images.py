#!/usr/bin/python3
"""Draws the pictures of settings, engineering mode, the log viewer and the model picker
(resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_settings_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math

from drawing import picture

BLUE = (0x57 / 255, 0x72 / 255, 0xFF / 255)
GREY = (0xA0 / 255, 0xA5 / 255, 0xC1 / 255)
RED = (0xFF / 255, 0x6B / 255, 0x6B / 255)


def duihao(cr, w, h):
    """The tick of a chosen row."""
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(2.5)
    cr.move_to(4, 10.5)
    cr.line_to(8.5, 15)
    cr.line_to(16.5, 5.5)
    cr.stroke()


def xunhuan(cr, w, h):
    """The wrap-around sign: a circular arrow."""
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(4)
    cr.arc(25, 25, 14, math.radians(-60), math.radians(250))
    cr.stroke()
    # Arrow head at the arc's end.
    end = math.radians(250)
    x, y = 25 + 14 * math.cos(end), 25 + 14 * math.sin(end)
    cr.move_to(x - 6, y - 3)
    cr.line_to(x + 1, y + 1)
    cr.line_to(x - 1, y + 8)
    cr.stroke()


def wen_hao(cr, w, h):
    """The help sign: a question mark in a circle."""
    cr.set_source_rgb(*GREY)
    cr.set_line_width(1.5)
    cr.arc(10, 10, 8, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_width(2)
    cr.arc(10, 8, 3, math.radians(200), math.radians(400))
    cr.line_to(10, 12)
    cr.stroke()
    cr.arc(10, 15, 1.1, 0, 2 * math.pi)
    cr.fill()


def error_icon(cr, w, h):
    """The feedback page's sign: a phone with a cross."""
    cr.set_source_rgb(*GREY)
    cr.set_line_width(4)
    cr.rectangle(34, 10, 52, 92)
    cr.stroke()
    cr.set_source_rgb(*RED)
    cr.arc(86, 86, 20, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(1, 1, 1)
    cr.set_line_width(4)
    cr.move_to(78, 78)
    cr.line_to(94, 94)
    cr.move_to(94, 78)
    cr.line_to(78, 94)
    cr.stroke()


picture("duihao", 20, 20, duihao)
picture("xunhuan", 50, 50, xunhuan)
picture("wen_hao", 20, 20, wen_hao)
picture("errorIcon", 120, 110, error_icon)
