#!/usr/bin/python3
"""Draws the pictures of the audio tests (resources/images/<name>@2x.png) with cairo.

Run it again after changing a drawing and commit the PNGs:  /usr/bin/python3 scripts/gen_audio_images.py
Needs python3-cairo. Sizes are in points; every picture is written at scale 2.
"""
from drawing import picture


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


def main():
    picture("IMG_BgGraphique", 320, 256, bg_graphique)


if __name__ == "__main__":
    main()
