#!/usr/bin/python3
"""Draws the quality-check and identity screens' pictures (resources/images/<name>@2x.png) with cairo:
the row result marks, the white back arrow and the IMEI / serial tutorial sketches.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_qualitycheck_images.py
"""
import math

import cairo

from drawing import picture

GREEN = (0x10 / 255, 0xCE / 255, 0x6F / 255)
RED = (0xFF / 255, 0x6B / 255, 0x6B / 255)
BLUE = (0x57 / 255, 0x72 / 255, 0xFF / 255)
GREY = (0x99 / 255, 0x99 / 255, 0x99 / 255)
WHITE = (1, 1, 1)


def disc(cr, w, h, color):
    cr.set_source_rgb(*color)
    cr.arc(w / 2, h / 2, min(w, h) / 2, 0, 2 * math.pi)
    cr.fill()


def pass_new(cr, w, h):
    disc(cr, w, h, GREEN)
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.move_to(w * 0.28, h * 0.52)
    cr.line_to(w * 0.44, h * 0.68)
    cr.line_to(w * 0.74, h * 0.36)
    cr.stroke()


def error_new(cr, w, h):
    disc(cr, w, h, RED)
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.move_to(w * 0.34, h * 0.34)
    cr.line_to(w * 0.66, h * 0.66)
    cr.move_to(w * 0.66, h * 0.34)
    cr.line_to(w * 0.34, h * 0.66)
    cr.stroke()


def back(cr, w, h):
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2)
    cr.move_to(w * 0.6, h * 0.25)
    cr.line_to(w * 0.35, h * 0.5)
    cr.line_to(w * 0.6, h * 0.75)
    cr.stroke()


def tutorial(label):
    def draw(cr, w, h):
        # A phone outline with the settings row the operator copies from.
        cr.set_source_rgb(*GREY)
        cr.set_line_width(2)
        cr.rectangle(w * 0.3, h * 0.08, w * 0.5, h * 0.84)
        cr.stroke()
        for i in range(4):
            y = h * (0.2 + i * 0.14)
            cr.set_source_rgb(*(BLUE if i == 2 else GREY))
            cr.rectangle(w * 0.36, y, w * 0.38, h * 0.07)
            cr.fill()
        cr.set_source_rgb(*WHITE)
        cr.select_font_face("sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        cr.set_font_size(7)
        cr.move_to(w * 0.38, h * 0.2 + 2 * 0.14 * h + 7)
        cr.show_text(label)
    return draw


picture("pass_new", 20, 20, pass_new)
picture("error_new", 20, 20, error_new)
picture("back", 24, 24, back)
for name, label in (("getImei", "IMEI"), ("getImei_en", "IMEI"), ("getsn", "SN"), ("getsn_en", "SN")):
    picture(name, 161, 140, tutorial(label))
