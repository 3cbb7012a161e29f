#!/usr/bin/python3
"""Images for bench/soak.sh, and the check of what it converted.

make CORPUS SMALL LARGE WIDTHxHEIGHT SEED
    writes img-NNNNN.png: SMALL small images of every colour type the soak
    covers (RGBA with partial alpha, RGB, grey, grey with alpha, palette with
    transparent entries), LARGE large RGBA images spread evenly among them.
check CORPUS BMP_FOLDER #RRGGBB
    every PNG has its BMP, the BMP is complete (its size is the one its header
    gives) and shows the PNG composited over the colour, pixel for pixel, as
    Pillow decodes it: out = (src * a + bg * (255 - a) + 127) // 255.
"""
import os
import sys
from multiprocessing import Pool

import numpy as np
from PIL import Image


def large_positions(small, large):
    total = small + large
    return {total * (k + 1) // (large + 1) for k in range(large)}


def small_image(index, rng):
    width, height = int(rng.integers(1, 97)), int(rng.integers(1, 97))
    rgba = rng.integers(0, 256, size=(height, width, 4), dtype=np.uint8)
    kind = index % 5
    if kind == 0:
        return Image.fromarray(rgba, "RGBA")
    if kind == 1:
        return Image.fromarray(rgba[:, :, :3], "RGB")
    if kind == 2:
        return Image.fromarray(rgba[:, :, 0], "L")
    if kind == 3:
        return Image.fromarray(rgba[:, :, :2], "LA")
    palette = Image.fromarray(rgba[:, :, :3], "RGB").quantize(colors=16)
    palette.info["transparency"] = bytes(int(a) for a in rng.integers(0, 256, size=16))
    return palette


def large_image(index, width, height):
    y, x = np.mgrid[0:height, 0:width].astype(np.uint32)
    red = (x * 255 // max(width - 1, 1) + index * 7) % 256
    green = (y * 255 // max(height - 1, 1) + index * 13) % 256
    blue = ((x + y) // 8 + index) % 256
    radius = np.hypot(x - width / 2, y - height / 2) / np.hypot(width / 2, height / 2)
    alpha = np.clip(255 - radius * 255, 0, 255).astype(np.uint32)
    rgba = np.stack([red, green, blue, alpha], axis=-1).astype(np.uint8)
    return Image.fromarray(rgba, "RGBA")


def make_one(job):
    corpus, index, is_large, width, height, seed = job
    path = os.path.join(corpus, "img-%05d.png" % index)
    if os.path.exists(path):
        return
    if is_large:
        image = large_image(index, width, height)
    else:
        image = small_image(index, np.random.default_rng(seed * 1000003 + index))
    image.save(path + ".tmp", "PNG", compress_level=3)
    os.rename(path + ".tmp", path)


def make(corpus, small, large, size, seed):
    width, height = (int(v) for v in size.split("x"))
    os.makedirs(corpus, exist_ok=True)
    big = large_positions(small, large)
    jobs = [(corpus, i, i in big, width, height, seed) for i in range(small + large)]
    with Pool(os.cpu_count()) as pool:
        pool.map(make_one, jobs, chunksize=64)


def composite(png_path, background):
    rgba = np.asarray(Image.open(png_path).convert("RGBA"), dtype=np.uint32)
    alpha = rgba[:, :, 3:4]
    out = (rgba[:, :, :3] * alpha + np.array(background, dtype=np.uint32) * (255 - alpha) + 127) // 255
    return out.astype(np.uint8)


def check_one(job):
    png_path, bmp_path, background = job
    if not os.path.exists(bmp_path):
        return "missing: " + bmp_path
    with open(bmp_path, "rb") as f:
        header = f.read(54)
    size = os.path.getsize(bmp_path)
    if len(header) < 54 or header[:2] != b"BM" or int.from_bytes(header[2:6], "little") != size:
        return "incomplete: %s (%d bytes)" % (bmp_path, size)
    bmp = Image.open(bmp_path)
    if bmp.mode != "RGB":
        return "not 24-bit: %s (%s)" % (bmp_path, bmp.mode)
    expected = composite(png_path, background)
    actual = np.asarray(bmp, dtype=np.uint8)
    if actual.shape != expected.shape:
        return "wrong size: %s %s, expected %s" % (bmp_path, actual.shape, expected.shape)
    wrong = int(np.count_nonzero(np.any(actual != expected, axis=-1)))
    if wrong:
        return "wrong pixels: %s (%d of %d)" % (bmp_path, wrong, actual.shape[0] * actual.shape[1])
    return None


def check(corpus, bmp_folder, colour):
    background = tuple(int(colour.lstrip("#")[i:i + 2], 16) for i in (0, 2, 4))
    names = sorted(n for n in os.listdir(corpus) if n.endswith(".png"))
    jobs = [(os.path.join(corpus, n), os.path.join(bmp_folder, n[:-4] + ".bmp"), background) for n in names]
    with Pool(os.cpu_count()) as pool:
        problems = [p for p in pool.imap(check_one, jobs, chunksize=32) if p]
    for problem in problems[:20]:
        print(problem)
    print("checked %d BMP files against Pillow's composite: %d wrong" % (len(jobs), len(problems)))
    return 1 if problems else 0


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], int(sys.argv[6]))
        return 0
    if len(sys.argv) == 5 and sys.argv[1] == "check":
        return check(sys.argv[2], sys.argv[3], sys.argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
