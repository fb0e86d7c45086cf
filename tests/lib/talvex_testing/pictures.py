"""The board's pictures, as arrays of RGB, and how screenshots are compared
with them: pixels that differ, and the ink of a board."""

import hashlib
import os
from pathlib import Path

import numpy
from PIL import Image

from .processes import run


def load(path):
    """A picture file as a height x width x 3 array of RGB."""
    with Image.open(path) as image:
        return numpy.asarray(image.convert("RGB"))


def save(pixels, path):
    Image.fromarray(pixels).save(path)


def signature(pixels):
    """A hash of the pixels alone, as 8-bit RGB."""
    return hashlib.sha256(numpy.ascontiguousarray(pixels, numpy.uint8).tobytes()).hexdigest()


def differing(a, b):
    """The number of pixels in which two pictures differ; None where their
    sizes differ."""
    if a.shape != b.shape:
        return None
    return int(numpy.count_nonzero(numpy.any(a != b, axis=2)))


def dark_pixels(pixels):
    """The pixels darker than 8 % grey: the grid, the texts and the digits,
    and where a compositor paints black, its background."""
    grey = pixels[:, :, 0] * 0.2126 + pixels[:, :, 1] * 0.7152 + pixels[:, :, 2] * 0.0722
    return int(numpy.count_nonzero(grey <= 0.08 * 255))


def colours(pixels):
    return {tuple(c) for c in numpy.unique(pixels.reshape(-1, 3), axis=0)}


WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def render_board(out, *what, ratio=None):
    """The board as the program draws it (render_board): "start", "play",
    "stimuli" into a folder, at the device pixel ratio given."""
    ratio_options = ["--ratio", str(ratio)] if ratio is not None else []
    run([os.environ["TALVEX_RENDER_BOARD"], *ratio_options, *what, str(out)], seconds=60)
    return Path(out)
