#!/usr/bin/python3
"""8-bit results against the 24-bit pictures they came from, for the
pngquant comparison of bench/compare-peers.sh.

Usage: quality8.py FOLDER
FOLDER holds composite/ (the opaque pictures both tools were given), one
folder per result: ours/ and ours-none/ (BMP), pngquant/ and pngquant-nofs/
(PNG), timing/ (the pictures timed) and time-ours, time-pngquant (lines of
"wall user system" seconds, one per run over timing/). Prints a Markdown
section: PSNR and SSIM per tool over the plasma corpus and over the
conformance pictures (names starting "conf-"), four plasma pictures one by
one, and the time per picture.

SSIM is scikit-image's structural_similarity with the settings of Wang et
al. (Gaussian window, sigma 1.5, population covariance), over the three
channels.
"""
import os
import sys

import numpy as np
from PIL import Image
from skimage.metrics import structural_similarity

TOOLS = [  # label, folder, extension
    ("vexelto, dithered", "ours", "bmp"),
    ("vexelto, --dither none", "ours-none", "bmp"),
    ("pngquant, default (dithered)", "pngquant", "png"),
    ("pngquant, --nofs", "pngquant-nofs", "png"),
]
SHOWN = ["rgb01", "rgba01", "rgb02", "rgba02"]


def load(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)


def psnr(reference, result):
    mse = np.mean((reference - result) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0**2 / mse)


def measure(reference, result):
    ssim = structural_similarity(reference, result, channel_axis=2, data_range=255, gaussian_weights=True,
                                 sigma=1.5, use_sample_covariance=False)
    return psnr(reference, result), ssim


def main():
    folder = sys.argv[1]
    names = sorted(f[:-4] for f in os.listdir(f"{folder}/composite") if f.endswith(".png"))
    scores = {}  # (tool folder, name) -> (psnr, ssim)
    for name in names:
        reference = load(f"{folder}/composite/{name}.png")
        for _, sub, ext in TOOLS:
            scores[sub, name] = measure(reference, load(f"{folder}/{sub}/{name}.{ext}"))

    groups = [("plasma corpus", [n for n in names if not n.startswith("conf-")]),
              ("conformance pictures with more than 256 colours", [n for n in names if n.startswith("conf-")])]
    print("\n8 bit against pngquant (Debian's; both given the same picture composited over #808080 by "
          "ImageMagick). PSNR and SSIM against that picture; \"worst\" is the largest shortfall of one picture "
          "against pngquant's default:\n")
    print("| pictures | tool | mean PSNR | worst vs pngquant | mean SSIM | pictures below pngquant's SSIM |")
    print("|---|---|---|---|---|---|")
    for title, group in groups:
        if not group:
            continue
        for label, sub, _ in TOOLS:
            psnr = np.mean([scores[sub, n][0] for n in group])
            ssim = np.mean([scores[sub, n][1] for n in group])
            worst = min(scores[sub, n][0] - scores["pngquant", n][0] for n in group)
            below = sum(scores[sub, n][1] < scores["pngquant", n][1] for n in group)
            print(f"| {title} ({len(group)}) | {label} | {psnr:.2f} dB | {worst:+.2f} dB | {ssim:.4f} | {below} |")

    shown = [n for n in SHOWN if n in names]
    print("\nThe four plasma pictures one by one, PSNR (SSIM):\n")
    print("| tool | " + " | ".join(shown) + " |")
    print("|---|" + "---|" * len(shown))
    for label, sub, _ in TOOLS:
        cells = [f"{scores[sub, n][0]:.1f} dB ({scores[sub, n][1]:.3f})" for n in shown]
        print(f"| {label} | " + " | ".join(cells) + " |")

    count = len([f for f in os.listdir(f"{folder}/timing") if f.endswith(".png")])
    def fastest(tool):  # the fastest run's wall time and processor time (user + system)
        runs = [list(map(float, line.split())) for line in open(f"{folder}/time-{tool}") if line.strip()]
        return min(r[0] for r in runs) / count, min(r[1] + r[2] for r in runs) / count, len(runs)
    ours, peer = fastest("ours"), fastest("pngquant")
    print(f"\nTime per picture, one thread each, {count} plasma pictures, whole run (decode, quantize, write), "
          f"fastest of {ours[2]} runs taken in turn: vexelto {ours[0] * 1000:.0f} ms, "
          f"pngquant {peer[0] * 1000:.0f} ms, "
          f"so 1/{peer[0] / ours[0]:.1f} of pngquant's time; processor time (user + system) {ours[1] * 1000:.0f} ms "
          f"against {peer[1] * 1000:.0f} ms, 1/{peer[1] / ours[1]:.1f}")

if __name__ == "__main__":
    main()
