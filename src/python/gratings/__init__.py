"""The exact grating illusion figure, for experiment scripts.

A grating illusion figure is a disk of fine grating (the inset) in a surround of
coarser grating: plaid, vertical or horizontal, on a 500 x 500 picture. This module
draws the very figure that the gratings window shows and gratings-render writes, bit
for bit, from the same code.

    draw(...)         the picture as a NumPy array: (500, 500, 3) RGB, or (500, 500) grey
    save(path, ...)   the picture file gratings-render writes (BMP, or PNG with the texts)
    read_params(path) the nine texts kept in such a PNG file, as a dict (a Params)
    DEFAULTS          the window's initial texts
    PATTERNS          the pattern names, in the order of their numbers

save() and read_params() need no NumPy; draw() does (Debian: python3-numpy).

Example::

    import gratings
    from PIL import Image
    Image.fromarray(gratings.draw(pattern="plaid", inset_period=8)).show()
"""

import os
import sys
from typing import TYPE_CHECKING, Any, Literal, TypedDict, Union, cast

from gratings import _gratings as _core

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt
    from typing import TypeAlias

    # A picture: a uint8 array of shape (500, 500, 3) or (500, 500). Annotations name it in
    # quotes, so that the module and its signatures need no NumPy at run time.
    Picture: TypeAlias = npt.NDArray[np.uint8]

__version__: str = _core.__version__

#: The pattern names, in the order of their numbers (0, 1, 2).
PatternName = Literal["plaid", "vertical", "horizontal"]
#: The file formats of save().
Format = Literal["bmp", "png"]
#: The pictures of draw(): "RGB" (500, 500, 3) or "L" (500, 500), 8-bit grey (Pillow's names).
Mode = Literal["RGB", "L"]
#: A path as open() takes it.
Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]


class Params(TypedDict):
    """The nine texts kept in a PNG file, as read_params() gives them (draw(**params) and
    save(path, **params) make the figure again)."""

    pattern: PatternName
    inset_low: str
    inset_high: str
    surround_low: str
    surround_high: str
    inset_period: str
    surround_period: str
    radius: str
    background: str


#: The window's initial texts, by keyword.
DEFAULTS: dict[str, str] = dict(_core.DEFAULTS)
#: The pattern names, in the order of their numbers.
PATTERNS: tuple[str, ...] = tuple(_core.PATTERNS)


class FigureError(ArithmeticError):
    """The drawing of a figure stopped with an error.

    The message says where the figure stopped and ends in the program's own message.
    `picture` holds the picture as painted until then, as gratings-render --keep-partial
    writes it (None when NumPy is not there to hold it).
    """

    picture: "Picture | None"

    def __init__(self, message: str, picture: "Picture | None" = None) -> None:
        super().__init__(message)
        self.picture = picture


class InvalidOperationError(FigureError):
    """The drawing stopped at an invalid floating-point operation (0 / 0, or the square root
    of a negative number)."""


class ZeroDivideError(FigureError, ZeroDivisionError):
    """The drawing stopped at a floating-point division by zero."""


# So that tracebacks show the classes where users find them.
for _error in (FigureError, InvalidOperationError, ZeroDivideError):
    _error.__module__ = "gratings"
del _error


def _numpy() -> Any:
    """NumPy, or ModuleNotFoundError saying how to get it."""
    try:
        import numpy
    except ModuleNotFoundError as e:
        if e.name != "numpy":
            raise
        raise ModuleNotFoundError(
            "gratings.draw() makes NumPy arrays and needs NumPy, which this Python does not "
            "have: install it (Debian: apt install python3-numpy; with pip: pip install numpy)",
            name="numpy",
        ) from None
    return numpy


def _stop(stop: tuple[str, str], picture: "Picture | None") -> FigureError:
    kind, message = stop
    error_class = ZeroDivideError if kind == "zero" else InvalidOperationError
    return error_class(message, picture)


def _draw_figure(figure: _core.Figure, out: object, mode: str) -> "Picture":
    if mode == "RGB":
        shape: tuple[int, ...] = (500, 500, 3)
    elif mode == "L":
        shape = (500, 500)
    else:
        raise ValueError(f"mode takes 'RGB' or 'L', not {mode!r}")
    np = _numpy()
    if out is None:
        picture = np.empty(shape, np.uint8)
    else:
        if not isinstance(out, np.ndarray):
            raise TypeError(f"out takes a numpy.ndarray, not {type(out).__name__}")
        if out.shape != shape:
            raise ValueError(f"out must have the shape {shape} for mode {mode!r}, not {out.shape}")
        if out.dtype != np.uint8:
            raise ValueError(f"out must have the dtype uint8, not {out.dtype}")
        if not out.flags.c_contiguous:
            raise ValueError("out must be C-contiguous")
        if not out.flags.writeable:
            raise ValueError("out must be writeable")
        picture = out
    stop = figure.draw_into(picture, mode == "L")
    if stop is not None:
        raise _stop(stop, picture)
    return cast("Picture", picture)


def _path_bytes(path: Path) -> tuple[bytes, str | bytes]:
    """The path's bytes, as open() would use them, and the path as the caller gave it."""
    shown = os.fspath(path)
    return os.fsencode(shown), shown


def draw(
    pattern: PatternName | int = "vertical",
    inset_low: int | str = 0,
    inset_high: int | str = 255,
    surround_low: int | str = 0,
    surround_high: int | str = 255,
    inset_period: int | str = 4,
    surround_period: int | str = 32,
    radius: int | str = 100,
    background: int | str = 255,
    *,
    out: "Picture | None" = None,
    mode: Mode = "RGB",
) -> "Picture":
    """Draw the figure and return it as a NumPy array.

    The picture is the one the window shows and the files hold, bit for bit: 500 x 500
    pixels, rows top to bottom; with mode "RGB" (the default) of shape (500, 500, 3),
    channels red, green, blue; with mode "L" the grey level of each pixel, shape
    (500, 500), for a figure whose levels all lie in 0 to 255.

    Each value may be an int (a 32-bit value; OverflowError outside -2147483648 to
    2147483647) or a str converted exactly as the window converts its fields ("255",
    " 12", "$1F", "0x1F", ...).

    Parameters
    ----------
    {parameters}out : numpy.ndarray, optional
        A C-contiguous uint8 array of the mode's shape to draw into instead of a new one.
    mode : {{'RGB', 'L'}}, default 'RGB'
        'RGB' for red, green and blue; 'L' for 8-bit grey.

    Returns
    -------
    numpy.ndarray
        The picture, dtype uint8 (`out` when given).

    Raises
    ------
    ValueError
        A text that does not convert (the message names the keyword and ends in the
        window's message), an unknown pattern, mode 'L' for levels outside 0 to 255, or an
        `out` of the wrong shape, dtype or layout (then nothing is drawn).
    TypeError
        A value that is neither an int nor a str, or an `out` that is not an array.
    OverflowError
        An int outside the 32-bit range.
    FigureError
        The drawing stopped: InvalidOperationError or ZeroDivideError. The message says
        where; the exception's `picture` holds the picture as painted until then.
    ModuleNotFoundError
        NumPy is not installed.

    Examples
    --------
    >>> import gratings
    >>> picture = gratings.draw(pattern="plaid", radius=150)
    >>> picture.shape
    (500, 500, 3)
    >>> gratings.draw(mode="L").shape
    (500, 500)
    """
    figure = _core.Figure(
        (pattern, inset_low, inset_high, surround_low, surround_high, inset_period,
         surround_period, radius, background))
    return _draw_figure(figure, out, mode)


def save(
    path: Path,
    *,
    format: Format | None = None,
    keep_partial: bool = False,
    pattern: PatternName | int = "vertical",
    inset_low: int | str = 0,
    inset_high: int | str = 255,
    surround_low: int | str = 0,
    surround_high: int | str = 255,
    inset_period: int | str = 4,
    surround_period: int | str = 32,
    radius: int | str = 100,
    background: int | str = 255,
) -> None:
    """Draw the figure and write its picture file.

    Writes exactly the file gratings-render writes for the same texts: a 24-bit BMP file,
    or a PNG file that keeps the nine texts (read_params gives them back) and the
    program's version. The file is written the way the programs write it: an existing
    file keeps its owner, mode and links and is never left half-written. Needs no NumPy.

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file to write; the name is used byte for byte, as open() uses it.
    format : {{'bmp', 'png'}}, optional
        The file format, for a path that ends in neither .bmp nor .png (BMP when not
        given). A path ending in .png or .bmp (in any case) is written in that format, and
        `format` may not say otherwise.
    keep_partial : bool, default False
        When the drawing stops, write the picture as painted until then (as
        gratings-render --keep-partial does), then raise the FigureError.
    {parameters}
    Raises
    ------
    OSError
        The file cannot be written (a subclass such as PermissionError or
        FileNotFoundError, with the path and the reason).
    ValueError
        A NUL byte in the path, an unknown format or one the path's suffix contradicts, or
        a value as for draw(); then no file is written.
    TypeError, OverflowError
        As for draw(); then no file is written.
    FigureError
        As for draw(); no file is written unless keep_partial is set.

    Examples
    --------
    >>> gratings.save("figure.png", inset_period=8)
    """
    figure = _core.Figure(
        (pattern, inset_low, inset_high, surround_low, surround_high, inset_period,
         surround_period, radius, background))
    file, shown = _path_bytes(path)
    stop = figure.save(file, shown, format, bool(keep_partial))
    if stop is not None:
        try:
            picture: "Picture | None" = _draw_figure(figure, None, "RGB")
        except FigureError as e:
            picture = e.picture
        except ImportError:
            picture = None
        raise _stop(stop, picture)


def read_params(path: Path) -> Params:
    """Return the nine texts kept in a PNG file that gratings-render or save() wrote.

    The result is a dict from keyword to text, in the order of draw()'s parameters, so
    ``gratings.save("copy.png", **gratings.read_params("figure.png"))`` makes the same
    figure again. Needs no NumPy.

    Parameters
    ----------
    path : str, bytes or os.PathLike

    Raises
    ------
    OSError
        The file cannot be opened (IsADirectoryError for a folder).
    ValueError
        A NUL byte in the path; or the file is not a PNG file, is damaged (a checksum of
        any of its chunks does not match), holds no parameter text, two of them, one of
        more than 1 MiB or one whose pattern is not a pattern name (the message names the
        file).
    """
    file, shown = _path_bytes(path)
    return cast(Params, dict(zip(_core.KEYWORDS, _core.read_params(file, shown))))


def _parameter_docs() -> str:
    """The parameter list of draw() and save(), from the program's table of parameters."""
    lines = []
    for keyword, default, help_line in zip(_core.KEYWORDS, _core.DEFAULT_VALUES, _core.HELP):
        kind = "int or str"
        if keyword == "pattern":
            kind = "str or int"
            help_line += f": {', '.join(PATTERNS)}, or its number 0, 1 or 2"
        lines.append(f"{keyword} : {kind}, default {default!r}\n        {help_line}.\n    ")
    return "".join(lines)


if sys.flags.optimize < 2:  # (docstrings are gone under -OO)
    _docs = _parameter_docs()
    draw.__doc__ = cast(str, draw.__doc__).format(parameters=_docs)
    save.__doc__ = cast(str, save.__doc__).format(parameters=_docs)
    del _docs

__all__ = [
    "DEFAULTS",
    "PATTERNS",
    "FigureError",
    "Format",
    "InvalidOperationError",
    "Mode",
    "Params",
    "Path",
    "PatternName",
    "ZeroDivideError",
    "__version__",
    "draw",
    "read_params",
    "save",
]
