#!/usr/bin/python3
"""Pillow peer: composite each PNG over #808080 and save a 24-bit BMP, one process per core."""
import os
import sys
from multiprocessing import Pool

from PIL import Image

BACKGROUND = (128, 128, 128)


def convert(job):
    source, out_dir = job
    image = Image.open(source)
    image.load()
    if image.mode in ("RGBA", "LA", "PA") or "transparency" in image.info:
        rgba = image.convert("RGBA")
        canvas = Image.new("RGB", rgba.size, BACKGROUND)
        canvas.paste(rgba, mask=rgba.getchannel("A"))
        image = canvas
    else:
        image = image.convert("RGB")
    name = os.path.splitext(os.path.basename(source))[0] + ".bmp"
    image.save(os.path.join(out_dir, name), "BMP")


def main():
    out_dir, files = sys.argv[1], sys.argv[2:]
    with Pool(os.cpu_count()) as pool:
        pool.map(convert, [(f, out_dir) for f in files], chunksize=1)


if __name__ == "__main__":
    main()
