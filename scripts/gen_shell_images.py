#!/usr/bin/python3
"""Draws the start-up and home screens' pictures (resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_shell_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math

import cairo

from drawing import picture, rounded_rect


BLUE = (0x53 / 255, 0x5B / 255, 0xF5 / 255)
LIGHT_BLUE = (0x69 / 255, 0x97 / 255, 0xFF / 255)
GREEN = (0x2D / 255, 0xBE / 255, 0x60 / 255)
GREY = (0x99 / 255, 0x99 / 255, 0x99 / 255)
DARK = (0x45 / 255, 0x45 / 255, 0x45 / 255)
WHITE = (1, 1, 1)
ORANGE = (0xFF / 255, 0xAB / 255, 0x26 / 255)


def phone(cr, x, y, w, h, color, width=3):
    cr.set_source_rgb(*color)
    cr.set_line_width(width)
    rounded_rect(cr, x, y, w, h, w * 0.18)
    cr.stroke()
    cr.move_to(x + w * 0.4, y + h - h * 0.08)
    cr.line_to(x + w * 0.6, y + h - h * 0.08)
    cr.stroke()


def quality_check(cr, w, h):
    phone(cr, 16, 6, 32, 52, BLUE)
    cr.set_source_rgb(*GREEN)
    cr.set_line_width(4)
    cr.move_to(24, 32)
    cr.line_to(30, 38)
    cr.line_to(41, 25)
    cr.stroke()


def roboter(cr, w, h):
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(3)
    rounded_rect(cr, 12, 18, 40, 30, 6)
    cr.stroke()
    for cx in (24, 40):
        cr.arc(cx, 32, 4, 0, 2 * math.pi)
        cr.fill()
    cr.move_to(32, 18)
    cr.line_to(32, 9)
    cr.stroke()
    cr.arc(32, 8, 3, 0, 2 * math.pi)
    cr.fill()
    cr.move_to(20, 48)
    cr.line_to(20, 56)
    cr.move_to(44, 48)
    cr.line_to(44, 56)
    cr.stroke()


def screendisplay(cr, w, h):
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(3)
    rounded_rect(cr, 8, 12, 48, 32, 4)
    cr.stroke()
    for i, color in enumerate(((1, 0.3, 0.3), (0.3, 0.8, 0.3), (0.3, 0.5, 1))):
        cr.set_source_rgb(*color)
        cr.rectangle(14 + i * 12.5, 18, 11, 20)
        cr.fill()
    cr.set_source_rgb(*BLUE)
    cr.move_to(24, 54)
    cr.line_to(40, 54)
    cr.move_to(32, 44)
    cr.line_to(32, 54)
    cr.stroke()


def item_lumora(cr, w, h):
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(3)
    cr.arc(32, 30, 20, 0, 2 * math.pi)
    cr.stroke()
    cr.set_source_rgb(*LIGHT_BLUE)
    cr.move_to(22, 20)
    cr.line_to(30, 14)
    cr.move_to(20, 28)
    cr.line_to(36, 16)
    cr.stroke()


def no_network(cr, w, h):
    cr.set_source_rgb(*GREY)
    cr.set_line_width(6)
    for r in (46, 32, 18):
        cr.arc(60, 70, r, math.radians(220), math.radians(320))
        cr.stroke()
    cr.arc(60, 70, 6, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.95, 0.35, 0.35)
    cr.set_line_width(6)
    cr.move_to(24, 18)
    cr.line_to(96, 90)
    cr.stroke()


def not_support(cr, w, h):
    phone(cr, 38, 12, 44, 80, GREY, 5)
    cr.set_source_rgb(0.95, 0.35, 0.35)
    cr.set_line_width(5)
    cr.arc(60, 50, 16, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(49, 61)
    cr.line_to(71, 39)
    cr.stroke()


def logo_zq(cr, w, h):
    pattern = cairo.LinearGradient(0, 0, 0, h)
    pattern.add_color_stop_rgb(0, *BLUE)
    pattern.add_color_stop_rgb(1, *LIGHT_BLUE)
    cr.set_source(pattern)
    cr.rectangle(0, 0, w, h)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(4)
    cr.arc(25, 25, 12, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(33, 33)
    cr.line_to(40, 40)
    cr.stroke()


def more(cr, w, h):
    cr.set_source_rgb(*DARK)
    for cx in (6, 12, 18):
        cr.arc(cx, h / 2, 2, 0, 2 * math.pi)
        cr.fill()


def last_check(cr, w, h):
    cr.set_source_rgb(*BLUE)
    cr.set_line_width(2)
    rounded_rect(cr, 3, 2, 16, 20, 2)
    cr.stroke()
    for y in (8, 12, 16):
        cr.move_to(7, y)
        cr.line_to(15, y)
    cr.stroke()


def arrow_right(cr, w, h):
    cr.set_source_rgb(*GREY)
    cr.set_line_width(2)
    cr.move_to(4, 3)
    cr.line_to(10, 8)
    cr.line_to(4, 13)
    cr.stroke()


def display_menu(cr, w, h):
    cr.set_source_rgb(*DARK)
    cr.set_line_width(1.6)
    rounded_rect(cr, 2, 4, 16, 11, 2)
    cr.stroke()
    cr.move_to(7, 18)
    cr.line_to(13, 18)
    cr.stroke()


def icon_roboter(cr, w, h):
    cr.set_source_rgb(*DARK)
    cr.set_line_width(1.6)
    rounded_rect(cr, 3, 6, 14, 10, 2)
    cr.stroke()
    cr.arc(7.5, 11, 1.4, 0, 2 * math.pi)
    cr.fill()
    cr.arc(12.5, 11, 1.4, 0, 2 * math.pi)
    cr.fill()
    cr.move_to(10, 6)
    cr.line_to(10, 2.5)
    cr.stroke()


picture("quality_check", 64, 64, quality_check)
picture("roboter", 64, 64, roboter)
picture("screendisplay", 64, 64, screendisplay)
picture("item_lumora", 64, 64, item_lumora)
picture("no_network", 120, 100, no_network)
picture("not_support", 120, 100, not_support)
picture("logo_zq", 50, 50, logo_zq)
picture("more", 24, 24, more)
picture("last_check", 22, 24, last_check)
picture("arrow_right", 14, 16, arrow_right)
picture("display_menu", 20, 20, display_menu)
picture("icon_roboter", 20, 20, icon_roboter)
