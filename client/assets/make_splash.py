#!/usr/bin/env python3
"""Draws the client's splash picture, splash-screen.png (480 x 337), next to this script.

Standard library only; the output is the same at every run. Run it again after changing the
drawing: python3 client/assets/make_splash.py
"""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 480, 337

# 5 x 7 pixel letters, one text row per pixel row ("#" is ink).
GLYPHS = {
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill_gradient(self, top, bottom):
        for y in range(self.height):
            t = y / (self.height - 1)
            colour = [a + (b - a) * t for a, b in zip(top, bottom)]
            for x in range(self.width):
                self.pixels[y * self.width + x] = list(colour)

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        alpha = min(alpha, 1.0)
        pixel = self.pixels[y * self.width + x]
        for i in range(3):
            pixel[i] += (colour[i] - pixel[i]) * alpha

    def shade(self, box, distance, colour, opacity=1.0):
        """Paints every pixel in box whose centre lies inside the shape given by its signed
        distance function, with one pixel of edge smoothing."""
        x0, y0, x1, y1 = (int(math.floor(v)) for v in box)
        for y in range(max(y0 - 1, 0), min(y1 + 2, self.height)):
            for x in range(max(x0 - 1, 0), min(x1 + 2, self.width)):
                coverage = 0.5 - distance(x + 0.5, y + 0.5)
                self.blend(x, y, colour, max(0.0, min(1.0, coverage)) * opacity)

    def disc(self, cx, cy, radius, colour, opacity=1.0):
        self.shade((cx - radius, cy - radius, cx + radius, cy + radius),
                   lambda x, y: math.hypot(x - cx, y - cy) - radius, colour, opacity)

    def ring(self, cx, cy, radius, width, colour, opacity=1.0):
        self.shade((cx - radius - width, cy - radius - width, cx + radius + width, cy + radius + width),
                   lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) - width / 2, colour, opacity)

    def segment(self, ax, ay, bx, by, width, colour, opacity=1.0):
        dx, dy = bx - ax, by - ay
        length_squared = dx * dx + dy * dy

        def distance(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length_squared))
            return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2

        pad = width
        self.shade((min(ax, bx) - pad, min(ay, by) - pad, max(ax, bx) + pad, max(ay, by) + pad),
                   distance, colour, opacity)

    def rounded_box(self, x0, y0, x1, y1, radius, colour, opacity=1.0):
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

        def distance(x, y):
            qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
            outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
            return outside + min(max(qx, qy), 0.0) - radius

        self.shade((x0, y0, x1, y1), distance, colour, opacity)

    def text(self, left, top, message, cell, colour, opacity=1.0):
        """Writes message in the pixel letters, each letter pixel a rounded square of cell
        pixels; returns the x after the last letter."""
        x = left
        for letter in message:
            rows = GLYPHS[letter]
            for row, bits in enumerate(rows):
                for column, bit in enumerate(bits):
                    if bit == "#":
                        bx, by = x + column * cell, top + row * cell
                        self.rounded_box(bx - 0.4, by - 0.4, bx + cell + 0.4, by + cell + 0.4, cell * 0.12, colour,
                                         opacity)
            x += 6 * cell
        return x

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(round(max(0.0, min(1.0, c)) * 255) for c in self.pixels[y * self.width + x])

        def chunk(kind, payload):
            body = kind + payload
            return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def draw():
    canvas = Canvas(WIDTH, HEIGHT)
    canvas.fill_gradient(hex_colour("#fff4f4"), hex_colour("#ffc4d2"))

    maroon = hex_colour("#800000")
    red = hex_colour("#e0303a")
    rose = hex_colour("#ff8fa6")
    white = hex_colour("#ffffff")

    # A small discussion: topics as nodes, the relations between them as links.
    nodes = [(330, 205, 15, red), (395, 160, 11, rose), (430, 240, 13, maroon),
             (270, 262, 10, rose), (360, 290, 9, red), (445, 95, 8, rose),
             (220, 215, 7, maroon), (300, 160, 6, red)]
    links = [(0, 1), (0, 2), (0, 3), (2, 4), (1, 5), (3, 6), (0, 7), (1, 2), (3, 4)]
    for a, b in links:
        ax, ay = nodes[a][:2]
        bx, by = nodes[b][:2]
        canvas.segment(ax, ay, bx, by, 3.0, maroon, 0.45)
    for x, y, radius, colour in nodes:
        canvas.disc(x, y, radius + 4, white, 0.9)
        canvas.disc(x, y, radius, colour)
    canvas.ring(330, 205, 27, 2.0, red, 0.5)

    # Title, rule and subtitle.
    canvas.text(36, 40, "SOVEL", 10, hex_colour("#ffffff"), 0.8)
    canvas.text(32, 36, "SOVEL", 10, maroon)
    canvas.rounded_box(32, 122, 322, 127, 2.5, red)
    canvas.text(33, 140, "STRUCTURED", 3, maroon)
    canvas.text(33, 166, "DISCUSSION", 3, maroon)
    canvas.text(33, 300, "CLIENT 1.2.0", 2, maroon, 0.85)

    # A thin frame, since the window itself has none.
    canvas.shade((0, 0, WIDTH, HEIGHT),
                 lambda x, y: min(x, y, WIDTH - x, HEIGHT - y) - 1.5, maroon, 0.8)
    return canvas


def main():
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "splash-screen.png")
    with open(target, "wb") as output:
        output.write(draw().png())


if __name__ == "__main__":
    main()
