#!/usr/bin/python3
"""Draws the application icon (icon.png, 256 x 256 RGBA) used by the page's rail.

Run with Debian's python3 (it has pycairo): /usr/bin/python3 tools/make_icon.py icon.png
"""
import math
import sys

import cairo

SIZE = 256


def rounded_square(ctx, x, y, size, radius):
    ctx.new_sub_path()
    ctx.arc(x + size - radius, y + radius, radius, -math.pi / 2, 0)
    ctx.arc(x + size - radius, y + size - radius, radius, 0, math.pi / 2)
    ctx.arc(x + radius, y + size - radius, radius, math.pi / 2, math.pi)
    ctx.arc(x + radius, y + radius, radius, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def main(path):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, SIZE, SIZE)
    ctx = cairo.Context(surface)

    # Tile: indigo to violet, lighter at the top left.
    rounded_square(ctx, 8, 8, SIZE - 16, 56)
    gradient = cairo.LinearGradient(0, 0, SIZE, SIZE)
    gradient.add_color_stop_rgb(0, 0x63 / 255, 0x66 / 255, 0xf1 / 255)
    gradient.add_color_stop_rgb(1, 0x6d / 255, 0x28 / 255, 0xd9 / 255)
    ctx.set_source(gradient)
    ctx.fill_preserve()
    ctx.set_source_rgba(1, 1, 1, 0.18)
    ctx.set_line_width(3)
    ctx.stroke()

    # A soft highlight across the upper half.
    rounded_square(ctx, 8, 8, SIZE - 16, 56)
    ctx.clip()
    shine = cairo.LinearGradient(0, 8, 0, SIZE / 2)
    shine.add_color_stop_rgba(0, 1, 1, 1, 0.16)
    shine.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(shine)
    ctx.paint()
    ctx.reset_clip()

    # The mark: a bold white V with a small spark at its upper right.
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_source_rgb(1, 1, 1)
    ctx.set_line_width(30)
    ctx.move_to(76, 84)
    ctx.line_to(128, 186)
    ctx.line_to(180, 84)
    ctx.stroke()

    ctx.set_source_rgb(0xfd / 255, 0xe6 / 255, 0x8a / 255)
    ctx.arc(204, 54, 13, 0, 2 * math.pi)
    ctx.fill()

    surface.write_to_png(path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "icon.png")
