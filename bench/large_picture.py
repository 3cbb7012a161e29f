#!/usr/bin/python3
"""Writes a large photo-like RGBA PNG strip by strip, never holding it whole:
colour waves across the picture under Gaussian noise (sigma 4), and a soft
alpha wave, with the Sub filter and zlib level 6 (a fixed seed, so the same
file every time).

Usage: large_picture.py OUT.png SIDE
"""
import struct
import sys
import zlib

import numpy as np


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    path, side = sys.argv[1], int(sys.argv[2])
    rng = np.random.default_rng(27)
    deflate = zlib.compressobj(6)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)))
        x = np.arange(side, dtype=np.float32)[None, :]
        for top in range(0, side, 256):
            y = np.arange(top, min(side, top + 256), dtype=np.float32)[:, None]
            fx, fy = x / side * 12, y / side * 12
            r = 127.5 + 110 * np.sin(fx + 0.7 * np.sin(fy * 1.3))
            g = 127.5 + 110 * np.sin(fy * 1.1 + fx * 0.4)
            b = 127.5 + 110 * np.cos((fx + fy) * 0.6)
            a = 127.5 + 127.5 * np.sin(fx * 0.3 - fy * 0.2)
            noise = rng.normal(0, 4, (y.shape[0], side, 4)).astype(np.float32)
            pixels = np.clip(np.stack([r, g, b, a], axis=-1) + noise, 0, 255).astype(np.uint8)
            flat = pixels.reshape(pixels.shape[0], side * 4)
            rows = np.zeros((pixels.shape[0], 1 + side * 4), np.uint8)
            rows[:, 0] = 1  # Sub: each byte less the one a pixel before
            rows[:, 1:5] = flat[:, :4]
            rows[:, 5:] = flat[:, 4:] - flat[:, :-4]
            data = deflate.compress(rows.tobytes())
            if data:
                f.write(chunk(b"IDAT", data))
        f.write(chunk(b"IDAT", deflate.flush()) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
