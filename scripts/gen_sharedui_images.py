#!/usr/bin/python3
"""Draws the shared UI's pictograms (resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_sharedui_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math
import os
import sys

import cairo

from drawing import OUT, picture, rounded_rect


GREEN = (0x10 / 255, 0xCE / 255, 0x6F / 255)
RED = (0xFF / 255, 0x6B / 255, 0x6B / 255)
GREY = (0x99 / 255, 0x99 / 255, 0x99 / 255)
DARK = (0x45 / 255, 0x45 / 255, 0x45 / 255)
WHITE = (1, 1, 1)
ORANGE = (0xFF / 255, 0xAB / 255, 0x26 / 255)
BLUE = (0x2F / 255, 0x80 / 255, 0xED / 255)


def cross(cr, cx, cy, half, width, color):
    cr.set_source_rgb(*color)
    cr.set_line_width(width)
    cr.move_to(cx - half, cy - half)
    cr.line_to(cx + half, cy + half)
    cr.move_to(cx + half, cy - half)
    cr.line_to(cx - half, cy + half)
    cr.stroke()


def tick(cr, cx, cy, size, width, color):
    cr.set_source_rgb(*color)
    cr.set_line_width(width)
    cr.move_to(cx - size * 0.5, cy + size * 0.02)
    cr.line_to(cx - size * 0.12, cy + size * 0.38)
    cr.line_to(cx + size * 0.52, cy - size * 0.32)
    cr.stroke()


def disc(cr, cx, cy, r, color):
    cr.set_source_rgb(*color)
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.fill()


def glyph(cr, text, cx, cy, size, color, bold=True):
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    ext = cr.text_extents(text)
    cr.move_to(cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing)
    cr.set_source_rgb(*color)
    cr.show_text(text)


def cha(cr, w, h):
    cross(cr, w / 2, h / 2, 6, 2, DARK)


def close(cr, w, h):
    cross(cr, w / 2, h / 2, 7, 2, (0x33 / 255,) * 3)


def nav_more(cr, w, h):
    for dx in (-6, 0, 6):
        disc(cr, w / 2 + dx, h / 2, 2, WHITE)


def deviceinfo_menu(cr, w, h):
    cr.set_source_rgb(*DARK)
    cr.set_line_width(1.5)
    rounded_rect(cr, 5, 2, 10, 16, 2)
    cr.stroke()
    cr.move_to(8.5, 4.5)
    cr.line_to(11.5, 4.5)
    cr.stroke()
    disc(cr, 10, 15, 1, DARK)


def setting_menu(cr, w, h):
    cx, cy = w / 2, h / 2
    cr.set_source_rgb(*DARK)
    teeth = 8
    for i in range(teeth * 2):
        angle = i * math.pi / teeth
        r = 8 if i % 2 == 0 else 6.2
        x, y = cx + r * math.cos(angle), cy + r * math.sin(angle)
        if i == 0:
            cr.move_to(x, y)
        else:
            cr.line_to(x, y)
    cr.close_path()
    cr.set_line_width(1.5)
    cr.stroke()
    cr.arc(cx, cy, 2.6, 0, 2 * math.pi)
    cr.stroke()


def success(cr, w, h):
    tick(cr, w / 2, h / 2, 22, 3, WHITE)


def error(cr, w, h):
    cross(cr, w / 2, h / 2, 9, 3, WHITE)


def item_normal(cr, w, h):
    disc(cr, w / 2, h / 2, w / 2 - 1, GREEN)
    tick(cr, w / 2, h / 2, 20, 3, WHITE)


def item_abnormal(cr, w, h):
    disc(cr, w / 2, h / 2, w / 2 - 1, RED)
    cross(cr, w / 2, h / 2, 8, 3, WHITE)


def pass_mark(cr, w, h):
    disc(cr, w / 2, h / 2, w / 2 - 1, GREEN)
    tick(cr, w / 2, h / 2, 12, 2, WHITE)


def failed_mark(cr, w, h):
    disc(cr, w / 2, h / 2, w / 2 - 1, RED)
    cross(cr, w / 2, h / 2, 5, 2, WHITE)


def green_button(light, dark):
    def draw(cr, w, h):
        gradient = cairo.LinearGradient(0, 0, 0, h)
        gradient.add_color_stop_rgb(0, *light)
        gradient.add_color_stop_rgb(1, *dark)
        rounded_rect(cr, 1, 1, w - 2, h - 2, 12)
        cr.set_source(gradient)
        cr.fill_preserve()
        cr.set_source_rgb(*dark)
        cr.set_line_width(1)
        cr.stroke()
    return draw


def ic_question_grey(cr, w, h):
    cr.set_source_rgb(*GREY)
    cr.set_line_width(1.5)
    cr.arc(w / 2, h / 2, 11, 0, 2 * math.pi)
    cr.stroke()
    glyph(cr, "?", w / 2, h / 2, 15, GREY)


def no_img(cr, w, h):
    cr.set_source_rgb(0.93, 0.93, 0.93)
    rounded_rect(cr, 0, 0, w, h, 6)
    cr.fill()
    cr.set_source_rgb(0.75, 0.75, 0.75)
    cr.set_line_width(2)
    rounded_rect(cr, 12, 16, w - 24, h - 32, 3)
    cr.stroke()
    cr.move_to(16, h - 20)
    cr.line_to(26, h - 32)
    cr.line_to(33, h - 25)
    cr.line_to(38, h - 29)
    cr.line_to(w - 16, h - 20)
    cr.stroke()
    disc(cr, w - 21, 24, 3, (0.75, 0.75, 0.75))


def crushscreen_one_icon(cr, w, h):
    cr.set_source_rgb(*DARK)
    cr.set_line_width(2)
    rounded_rect(cr, w / 2 - 20, 3, 40, h - 6, 6)
    cr.stroke()
    cr.set_source_rgb(*RED)
    cr.set_line_width(1.2)
    cx, cy = w / 2 + 4, h / 2 - 6
    for angle, length in ((0.3, 16), (1.4, 22), (2.6, 14), (3.7, 20), (5.0, 18)):
        cr.move_to(cx, cy)
        cr.line_to(cx + length * math.cos(angle), cy + length * math.sin(angle))
    cr.stroke()


def tuozhuai(cr, w, h):
    for row in range(3):
        for col in range(2):
            disc(cr, w / 2 - 3 + col * 6, h / 2 - 6 + row * 6, 1.5, WHITE)


def mistake(cr, w, h):
    cr.set_source_rgb(*ORANGE)
    cr.move_to(w / 2, 1)
    cr.line_to(w - 0.5, h - 1.5)
    cr.line_to(0.5, h - 1.5)
    cr.close_path()
    cr.fill()
    glyph(cr, "!", w / 2, h / 2 + 1.5, 10, WHITE)


def ppn_default_icon(cr, w, h):
    cr.set_source_rgb(*GREY)
    cr.set_line_width(2)
    rounded_rect(cr, 5, 5, w - 10, h - 10, 5)
    cr.stroke()
    cr.move_to(11, 14)
    cr.line_to(w - 11, 14)
    cr.move_to(11, 19)
    cr.line_to(w - 11, 19)
    cr.move_to(11, 24)
    cr.line_to(w - 17, 24)
    cr.stroke()


def bluetooth(cr, w, h):
    disc(cr, w / 2, h / 2, w / 2 - 1, BLUE)
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(2.2)
    cx, cy = w / 2, h / 2
    cr.move_to(cx - 6, cy - 6)
    cr.line_to(cx + 6, cy + 6)
    cr.line_to(cx, cy + 12)
    cr.line_to(cx, cy - 12)
    cr.line_to(cx + 6, cy - 6)
    cr.line_to(cx - 6, cy + 6)
    cr.stroke()


PICTURES = [
    ("cha", 20, 20, cha),
    ("close", 20, 20, close),
    ("nav_more", 22, 22, nav_more),
    ("deviceinfo_menu", 20, 20, deviceinfo_menu),
    ("setting_menu", 20, 20, setting_menu),
    ("success", 28, 28, success),
    ("error", 28, 28, error),
    ("item_normal", 40, 40, item_normal),
    ("item_abnormal", 40, 40, item_abnormal),
    ("pass", 24, 24, pass_mark),
    ("failed", 24, 24, failed_mark),
    ("greenButton", 160, 44, green_button((0.36, 0.84, 0.52), (0.14, 0.62, 0.30))),
    ("greenButtonHighlight", 160, 44, green_button((0.22, 0.66, 0.38), (0.08, 0.46, 0.20))),
    ("ic_question_grey", 38, 38, ic_question_grey),
    ("noImg", 60, 60, no_img),
    ("crushscreen_one_icon", 78, 72, crushscreen_one_icon),
    ("tuozhuai", 22, 22, tuozhuai),
    ("mistake", 16, 16, mistake),
    ("ppn_default_icon", 36, 36, ppn_default_icon),
    ("bluetooth", 40, 40, bluetooth),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, w, h, draw in PICTURES:
        picture(name, w, h, draw)
    print("wrote %d pictures to %s" % (len(PICTURES), os.path.normpath(OUT)), file=sys.stderr)


if __name__ == "__main__":
    main()
