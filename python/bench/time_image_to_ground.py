#!/usr/bin/python3
"""Times Model.image_to_ground on a grid of chip pixels against the C++ batch
entry point (TAV::imageToGround, timed by vuziza_batch_timing) on the same
grid, and prints both per-point times and their ratio.

usage: PYTHONPATH=build/python python3 python/bench/time_image_to_ground.py \
           [--product data/sample/sample-product.ntf] [--count 1000000] [--repeats 3] \
           [--timing build/python/vuziza_batch_timing]
"""

import argparse
import math
import subprocess
import time

import numpy as np

import vuziza


def grid(model, count):
    """The grid of vuziza_batch_timing: a square of side ceil(sqrt(count))
    over the chip, row by row, cut to `count` points."""
    side = math.ceil(math.sqrt(count))
    i = np.arange(count)
    width, height = model.chip_corners[2]
    scale = 1.0 / (side - 1) if side > 1 else 0.0
    return (i % side) * scale * width, (i // side) * scale * height


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--product", default="data/sample/sample-product.ntf")
    parser.add_argument("--count", type=int, default=1_000_000)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--timing", default="build/python/vuziza_batch_timing")
    args = parser.parse_args()

    model = vuziza.Model(args.product)
    x, y = grid(model, args.count)
    best = math.inf
    for _ in range(args.repeats):
        start = time.perf_counter()
        result = model.image_to_ground(x, y)
        best = min(best, time.perf_counter() - start)
    failed = int(np.isnan(result.latitude).sum())
    python_ns = best * 1e9 / args.count

    out = subprocess.run([args.timing, args.product, str(args.count), str(args.repeats)],
                         capture_output=True, text=True, check=True).stdout.split()
    cpp_seconds, cpp_ns, cpp_failed = float(out[1]), float(out[2]), int(out[3])

    print(f"points: {args.count} (failed: python {failed}, C++ {cpp_failed}); best of {args.repeats}")
    print(f"C++ TAV::imageToGround(vector): {cpp_seconds:.3f} s, {cpp_ns:.1f} ns/point")
    print(f"Python Model.image_to_ground:   {best:.3f} s, {python_ns:.1f} ns/point")
    print(f"Python speed / C++ speed: {cpp_ns / python_ns:.3f}")


if __name__ == "__main__":
    main()
