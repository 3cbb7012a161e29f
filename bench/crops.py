#!/usr/bin/python3
"""Side-by-side crops for looking at dithering by eye.

Usage: crops.py OUT.png X Y WIDTH HEIGHT SCALE [xSTRETCH] PICTURE...
Cuts the same WIDTH x HEIGHT box at (X, Y) out of every picture, enlarges it
SCALE times with nearest-neighbour, and puts the crops side by side. With
xSTRETCH (for example x4) each pixel's difference from the first crop's
mean colour is multiplied, so grain and bands in a smooth area show.
"""
import sys

import numpy as np
from PIL import Image


def main():
    out, x, y, w, h, scale = sys.argv[1], *map(int, sys.argv[2:7])
    pictures = sys.argv[7:]
    stretch = 1.0
    if pictures and pictures[0].startswith("x"):
        stretch, pictures = float(pictures[0][1:]), pictures[1:]
    crops = [np.asarray(Image.open(p).convert("RGB").crop((x, y, x + w, y + h)), dtype=np.float64) for p in pictures]
    mean = crops[0].mean(axis=(0, 1))
    gap = 8
    canvas = Image.new("RGB", (len(crops) * (w * scale + gap) - gap, h * scale), (255, 255, 255))
    for i, crop in enumerate(crops):
        crop = np.clip(mean + (crop - mean) * stretch, 0, 255).astype(np.uint8)
        canvas.paste(Image.fromarray(crop).resize((w * scale, h * scale), Image.NEAREST), (i * (w * scale + gap), 0))
    canvas.save(out)


if __name__ == "__main__":
    main()
