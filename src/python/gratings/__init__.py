"""The exact grating illusion figure, for experiment scripts.

A grating illusion figure is a disk of fine grating (the inset) in a surround of
coarser grating: plaid, vertical or horizontal, on a 500 x 500 picture. This module
draws the very figure that the gratings window shows and gratings-render writes, bit
for bit, from the same code.

    draw(...)         the picture as a (500, 500, 3) uint8 NumPy array (RGB)
    save(path, ...)   the picture file gratings-render writes (BMP, or PNG with the texts)
    read_params(path) the nine texts kept in such a PNG file, as a dict
    DEFAULTS          the window's initial texts
    PATTERNS          the pattern names, in the order of their numbers

Example::

    import gratings
    from PIL import Image
    Image.fromarray(gratings.draw(pattern="plaid", inset_period=8)).show()
"""

from gratings._gratings import (
    DEFAULTS,
    PATTERNS,
    FigureError,
    InvalidOperationError,
    ZeroDivideError,
    __version__,
    draw,
    read_params,
    save,
)

__all__ = [
    "DEFAULTS",
    "PATTERNS",
    "FigureError",
    "InvalidOperationError",
    "ZeroDivideError",
    "__version__",
    "draw",
    "read_params",
    "save",
]
