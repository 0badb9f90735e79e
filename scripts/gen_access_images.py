#!/usr/bin/python3
"""Draws the operator-access screens' pictures (resources/images/<name>@2x.png) with cairo: the
authorisation's success mark, the assistant app's poster and logo, and the scanner's line and corners.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_access_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math

import cairo

from drawing import picture, rounded_rect


BLUE = (0x57 / 255, 0x72 / 255, 0xFF / 255)
LIGHT_BLUE = (0x69 / 255, 0x97 / 255, 0xFF / 255)
GREEN = (0x2D / 255, 0xBE / 255, 0x60 / 255)
WHITE = (1, 1, 1)
SCAN_GREEN = (0x1F / 255, 0xD1 / 255, 0x6B / 255)


def auth_success(cr, w, h):
    cr.set_source_rgb(*GREEN)
    cr.arc(w / 2, h / 2, w / 2 - 2, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(6)
    cr.move_to(w * 0.28, h * 0.52)
    cr.line_to(w * 0.44, h * 0.68)
    cr.line_to(w * 0.73, h * 0.36)
    cr.stroke()


def phone_outline(cr, x, y, pw, ph, color, width):
    cr.set_source_rgb(*color)
    cr.set_line_width(width)
    rounded_rect(cr, x, y, pw, ph, pw * 0.16)
    cr.stroke()


def pln_post(cr, w, h):
    gradient = cairo.LinearGradient(0, 0, w, h)
    gradient.add_color_stop_rgb(0, *BLUE)
    gradient.add_color_stop_rgb(1, *LIGHT_BLUE)
    rounded_rect(cr, 0, 0, w, h, 8)
    cr.set_source(gradient)
    cr.fill()
    # A phone with ticks beside it: the assistant checks the phone's functions.
    phone_outline(cr, w * 0.12, h * 0.16, w * 0.2, h * 0.7, WHITE, 3)
    for i in range(3):
        y = h * (0.3 + i * 0.2)
        cr.set_source_rgb(*WHITE)
        cr.set_line_width(3)
        cr.move_to(w * 0.42, y)
        cr.line_to(w * 0.46, y + 5)
        cr.line_to(w * 0.53, y - 5)
        cr.stroke()
        cr.set_source_rgba(1, 1, 1, 0.8)
        rounded_rect(cr, w * 0.58, y - 4, w * (0.3 - i * 0.05), 8, 4)
        cr.fill()


def pln_logo(cr, w, h):
    rounded_rect(cr, 0, 0, w, h, 12)
    cr.set_source_rgb(*BLUE)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(4)
    cr.arc(w * 0.45, h * 0.45, w * 0.2, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(w * 0.6, h * 0.6)
    cr.line_to(w * 0.76, h * 0.76)
    cr.stroke()


def qr_code_line(cr, w, h):
    gradient = cairo.LinearGradient(0, 0, w, 0)
    gradient.add_color_stop_rgba(0, *SCAN_GREEN, 0)
    gradient.add_color_stop_rgba(0.5, *SCAN_GREEN, 1)
    gradient.add_color_stop_rgba(1, *SCAN_GREEN, 0)
    cr.set_source(gradient)
    cr.rectangle(0, h / 2 - 1, w, 2)
    cr.fill()


def corner(flip_x, flip_y):
    def draw(cr, w, h):
        cr.set_source_rgb(*SCAN_GREEN)
        cr.set_line_width(4)
        cr.set_line_cap(cairo.LINE_CAP_SQUARE)
        x0 = w - 2 if flip_x else 2
        y0 = h - 2 if flip_y else 2
        cr.move_to(x0, 2 if flip_y else h - 2)
        cr.line_to(x0, y0)
        cr.line_to(2 if flip_x else w - 2, y0)
        cr.stroke()
    return draw


picture("auth_success", 60, 60, auth_success)
picture("pln_post", 300, 150, pln_post)
picture("pln_logo", 56, 56, pln_logo)
picture("QRCodeLine", 300, 12, qr_code_line)
picture("QRCodeTopLeft", 16, 16, corner(False, False))
picture("QRCodeTopRight", 16, 16, corner(True, False))
picture("QRCodebottomLeft", 16, 16, corner(False, True))
picture("QRCodebottomRight", 16, 16, corner(True, True))
