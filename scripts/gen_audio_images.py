#!/usr/bin/python3
"""Draws the pictures of the audio tests (resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_audio_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
import math

from drawing import picture, rounded_rect

GREEN = (0x10 / 255, 0xCE / 255, 0x6F / 255)
BLUE = (0x57 / 255, 0x72 / 255, 0xFF / 255)
DARK = (0x45 / 255, 0x45 / 255, 0x45 / 255)
GREY = (0xA0 / 255, 0xA5 / 255, 0xC1 / 255)
LIGHT = (0xE8 / 255, 0xEB / 255, 0xF2 / 255)
WHITE = (1, 1, 1)


def bg_graphique(cr, w, h):
    # The oscilloscope's screen: a dark field with a grid of ten by eight and a brighter centre line.
    cr.set_source_rgb(0.08, 0.10, 0.14)
    cr.rectangle(0, 0, w, h)
    cr.fill()
    cr.set_line_width(0.5)
    cr.set_source_rgba(0.55, 0.60, 0.70, 0.35)
    for i in range(1, 10):
        x = w * i / 10
        cr.move_to(x, 0)
        cr.line_to(x, h)
    for j in range(1, 8):
        y = h * j / 8
        cr.move_to(0, y)
        cr.line_to(w, y)
    cr.stroke()
    cr.set_line_width(1)
    cr.set_source_rgba(0.70, 0.75, 0.85, 0.6)
    cr.move_to(0, h / 2)
    cr.line_to(w, h / 2)
    cr.stroke()


def backdrop(cr, w, h):
    cr.set_source_rgb(*LIGHT)
    cr.arc(w / 2, h / 2, w * 0.46, 0, 2 * math.pi)
    cr.fill()


def waves(cr, x, cy, colour, count=3, direction=1):
    """Sound leaving a source at x towards direction, in count arcs."""
    cr.set_source_rgb(*colour)
    cr.set_line_width(5)
    for k in range(count):
        r = 16 + 14 * k
        start, end = (-math.pi / 4, math.pi / 4) if direction > 0 else (3 * math.pi / 4, 5 * math.pi / 4)
        cr.new_sub_path()
        cr.arc(x, cy, r, start, end)
        cr.stroke()


def luyin(cr, w, h):
    """A microphone on its stand, with the sound of a voice reaching it."""
    backdrop(cr, w, h)
    cx = w / 2
    rounded_rect(cr, cx - 20, 44, 40, 70, 20)
    cr.set_source_rgb(*BLUE)
    cr.fill()
    cr.set_source_rgb(*WHITE)
    cr.set_line_width(3)
    for y in (66, 78, 90):
        cr.move_to(cx - 10, y)
        cr.line_to(cx + 10, y)
    cr.stroke()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(5)
    cr.new_sub_path()
    cr.arc(cx, 92, 32, 0, math.pi)
    cr.stroke()
    cr.move_to(cx, 124)
    cr.line_to(cx, 148)
    cr.move_to(cx - 22, 150)
    cr.line_to(cx + 22, 150)
    cr.stroke()


def loudspeaker(cr, w, h, playing):
    """The loudspeaker: a cone, with green waves while it plays."""
    backdrop(cr, w, h)
    cy = h / 2
    cr.set_source_rgb(*DARK)
    cr.move_to(52, cy - 18)
    cr.line_to(74, cy - 18)
    cr.line_to(104, cy - 44)
    cr.line_to(104, cy + 44)
    cr.line_to(74, cy + 18)
    cr.line_to(52, cy + 18)
    cr.close_path()
    cr.fill()
    waves(cr, 108, cy, GREEN if playing else GREY, 3 if playing else 1)


def receiver(cr, w, h, playing):
    """The top of a phone with its earpiece, and the sound coming out of it above."""
    backdrop(cr, w, h)
    cx = w / 2
    rounded_rect(cr, cx - 44, 84, 88, 100, 18)
    cr.set_source_rgb(*WHITE)
    cr.fill_preserve()
    cr.set_source_rgb(*DARK)
    cr.set_line_width(5)
    cr.stroke()
    rounded_rect(cr, cx - 16, 96, 32, 8, 4)
    cr.fill()
    cr.save()
    cr.translate(cx, 74)
    cr.rotate(-math.pi / 2)
    waves(cr, 0, 0, GREEN if playing else GREY, 3 if playing else 1)
    cr.restore()


def main():
    picture("IMG_BgGraphique", 320, 256, bg_graphique)
    picture("luyin", 200, 200, luyin)
    picture("speaker_play", 200, 200, lambda cr, w, h: loudspeaker(cr, w, h, True))
    picture("speaker_normal", 200, 200, lambda cr, w, h: loudspeaker(cr, w, h, False))
    picture("receiver_play", 200, 200, lambda cr, w, h: receiver(cr, w, h, True))
    picture("receiver_normal", 200, 200, lambda cr, w, h: receiver(cr, w, h, False))


if __name__ == "__main__":
    main()
