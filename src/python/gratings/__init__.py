"""The exact grating illusion figure, for experiment scripts.

A grating illusion figure is a disk of fine grating (the inset) in a surround of
coarser grating: plaid, vertical or horizontal, on a 500 x 500 picture. This module
draws the very figure that the gratings window shows and gratings-render writes, bit
for bit, from the same code.

    draw(...)         the picture as a NumPy array: (500, 500, 3) RGB, or (500, 500) grey
    save(path, ...)   the picture file gratings-render writes (BMP, or PNG with the texts),
                      to a path or a binary file object
    read_params(path) the nine texts kept in such a PNG file (a path, a binary file object
                      or the file's bytes), as a dict (a Params)
    figure(...)       one figure for notebooks: its texts, picture and files, shown pixel for
                      pixel at any device-pixel ratio; grid(figures) shows several
    DEFAULTS          the window's initial texts (a Params)
    PATTERNS          the pattern names, in the order of their numbers; is_pattern(text)
    self_test()       the reference figures drawn here and held against the reference unit's

save(), read_params() and a figure's files need no NumPy; draw() and Figure.picture do
(Debian: python3-numpy).

Example::

    import gratings
    from PIL import Image
    Image.fromarray(gratings.draw(pattern="plaid", inset_period=8)).show()
"""

# Every name this module imports is private (a leading "_"), so that dir(gratings) and
# "from gratings import *" show only the module's own public names.
import errno as _errno
import io as _io
import os as _os
import sys as _sys
import typing as _t

from gratings import _display
from gratings import _gratings as _core

if _t.TYPE_CHECKING:
    import numpy as _np
    import numpy.typing as _npt

    # A picture: a uint8 array of shape (500, 500, 3) or (500, 500).
    Picture: _t.TypeAlias = _npt.NDArray[_np.uint8]
else:
    # The same at run time (numpy.typing.NDArray[numpy.uint8] is this alias), so that
    # typing.get_type_hints() resolves the annotations, which name it in quotes; without NumPy
    # (which saving and reading do not need), any value.
    try:
        import numpy as _np
    except ModuleNotFoundError as _e:
        if _e.name != "numpy":
            raise
        Picture = _t.Any
        del _e
    else:
        Picture = _np.ndarray[_t.Any, _np.dtype[_np.uint8]]
        del _np

__version__: str = _core.__version__

#: The pattern names, in the order of their numbers (0, 1, 2).
PatternName = _t.Literal["plaid", "vertical", "horizontal"]
#: The file formats of save().
Format = _t.Literal["bmp", "png"]
#: The pictures of draw(): "RGB" (500, 500, 3) or "L" (500, 500), 8-bit grey (Pillow's names).
Mode = _t.Literal["RGB", "L"]
#: A path as open() takes it. (Not exported by "from gratings import *", where it would hide
#: pathlib.Path.)
Path = _t.Union[str, bytes, _os.PathLike[str], _os.PathLike[bytes]]


class BinaryWriter(_t.Protocol):
    """What save() writes a file to besides a path: a binary file object (open(p, "wb"),
    io.BytesIO, a socket's makefile("wb"), ...)."""

    def write(self, data: bytes, /) -> _t.Any: ...


class BinaryReader(_t.Protocol):
    """What read_params() reads a file from besides a path: a binary file object
    (open(p, "rb"), io.BytesIO, an HTTP response, ...)."""

    def read(self) -> bytes: ...


class Params(_t.TypedDict):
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


#: The window's initial texts, by keyword (draw(**DEFAULTS) draws the window's first figure).
DEFAULTS: Params = _t.cast(Params, dict(_core.DEFAULTS))
#: The pattern names, in the order of their numbers.
PATTERNS: tuple[PatternName, ...] = _t.cast("tuple[PatternName, ...]", tuple(_core.PATTERNS))


def is_pattern(text: object) -> "_t.TypeGuard[PatternName]":
    """Whether `text` is a pattern name; type checkers then take it as a PatternName.

    >>> name = "plaid"
    >>> if gratings.is_pattern(name):
    ...     picture = gratings.draw(pattern=name)
    """
    return isinstance(text, str) and text in PATTERNS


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


def _numpy() -> _t.Any:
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
    return _t.cast("Picture", picture)


def _stop_with_picture(figure: _core.Figure, stop: tuple[str, str]) -> FigureError:
    """The error of a drawing that stopped while writing a file, with the picture as painted
    until then (None without NumPy)."""
    try:
        picture: "Picture | None" = _draw_figure(figure, None, "RGB")
    except FigureError as e:
        picture = e.picture
    except ImportError:
        picture = None
    return _stop(stop, picture)


def _path_bytes(path: Path) -> tuple[bytes, str | bytes]:
    """The path's bytes, as open() would use them, and the path as the caller gave it."""
    shown = _os.fspath(path)
    return _os.fsencode(shown), shown


def _name_of(file: object) -> str:
    """The name of an open file object (its path, as a str), or "" when it has none."""
    name = getattr(file, "name", None)
    if isinstance(name, bytes):
        return _os.fsdecode(name)
    return name if isinstance(name, str) else ""


def _write_all(file: BinaryWriter, data: bytes) -> None:
    """Writes all of `data` to `file`, going on after a raw file's short writes."""
    while data:
        written = file.write(data)
        if written is None:
            if isinstance(file, _io.RawIOBase):  # a non-blocking file that had no room
                raise BlockingIOError(_errno.EAGAIN,
                                      "the file object took no bytes (it does not block)")
            return  # a writer that returns nothing takes everything
        if not isinstance(written, int) or written < 0 or written > len(data):
            raise OSError(f"the file object's write() gave {written!r}")
        if written == 0:
            raise OSError("the file object's write() took no bytes")
        data = data[written:]


def _save(figure: _core.Figure, path: "Path | BinaryWriter", format: "Format | None",
          keep_partial: bool) -> None:
    """Writes the picture file of `figure` to a path or a file object (see save())."""
    if hasattr(path, "write"):
        if isinstance(path, _io.TextIOBase):
            raise TypeError("save() writes bytes: give a file opened in binary mode ('wb'), "
                            "not a text file")
        data, stop = figure.render(_name_of(path), format, bool(keep_partial))
        if data is not None:
            _write_all(_t.cast(BinaryWriter, path), data)
    else:
        file, shown = _path_bytes(_t.cast(Path, path))
        stop = figure.save(file, shown, format, bool(keep_partial))
    if stop is not None:
        raise _stop_with_picture(figure, stop)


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
    path: "Path | BinaryWriter",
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
    path : str, bytes, os.PathLike or a binary file object
        The file to write; the name is used byte for byte, as open() uses it. A file object
        (anything with a write() method that takes bytes: open(p, "wb"), io.BytesIO, ...)
        gets the file's bytes at its position, by write(); the writer's guarantees are then
        the object's own.
    format : {{'bmp', 'png'}}, optional
        The file format, for a path (or a file object's name) that ends in neither .bmp nor
        .png, or a file object without a name (BMP when not given). A name ending in .png or
        .bmp (in any case) is written in that format, and `format` may not say otherwise.
    keep_partial : bool, default False
        When the drawing stops, write the picture as painted until then (as
        gratings-render --keep-partial does), then raise the FigureError.
    {parameters}
    Raises
    ------
    OSError
        The file cannot be written (a subclass such as PermissionError or
        FileNotFoundError, with the path and the reason).
    KeyboardInterrupt
        Ctrl-C while the save waits (for a named pipe's reader, or a slow reader): the save
        stops at once (it looks at the signals every 50 ms); nothing is written and nothing
        is left behind.
    ValueError
        A NUL byte in the path, an unknown format or one the path's suffix contradicts, or
        a value as for draw(); then no file is written.
    TypeError, OverflowError
        As for draw(); then no file is written. TypeError also for a text file object.
    FigureError
        As for draw(); no file is written unless keep_partial is set.

    Examples
    --------
    >>> gratings.save("figure.png", inset_period=8)
    >>> memory = io.BytesIO()
    >>> gratings.save(memory, format="png", inset_period=8)
    """
    figure = _core.Figure(
        (pattern, inset_low, inset_high, surround_low, surround_high, inset_period,
         surround_period, radius, background))
    _save(figure, path, format, keep_partial)


# The PNG file signature: bytes that begin with it and hold a NUL byte, which no path holds,
# are a PNG file's bytes, not a path.
_PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_params(path: "Path | BinaryReader | bytearray | memoryview") -> Params:
    """Return the nine texts kept in a PNG file that gratings-render or save() wrote.

    The result is a dict from keyword to text, in the order of draw()'s parameters, so
    ``gratings.save("copy.png", **gratings.read_params("figure.png"))`` makes the same
    figure again. Needs no NumPy.

    Parameters
    ----------
    path : str, bytes, os.PathLike, a binary file object, or the file's bytes
        A path, used byte for byte as open() uses it; a binary file object (anything with a
        read() method: open(p, "rb"), io.BytesIO, ...), read to its end; or the PNG file's
        bytes: a bytearray or memoryview, or bytes that begin with the PNG signature (a
        whole PNG file holds NUL bytes, which no path does).

    Raises
    ------
    OSError
        The file cannot be opened (IsADirectoryError for a folder).
    TypeError
        A text file object (read() gives a str).
    ValueError
        A NUL byte in the path; or the file is not a PNG file, is damaged (a checksum of
        any of its chunks does not match), holds no parameter text, two of them, one of
        more than 1 MiB or one whose pattern is not a pattern name (the message names the
        file).
    """
    if hasattr(path, "read"):
        data = _t.cast(BinaryReader, path).read()
        if isinstance(data, str):
            raise TypeError("read_params() reads bytes: give a file opened in binary mode "
                            "('rb'), not a text file")
        texts = _core.read_params_from_bytes(data, _name_of(path) or "<file object>")
    elif isinstance(path, (bytearray, memoryview)) or (
            isinstance(path, bytes) and path.startswith(_PNG_SIGNATURE) and b"\0" in path):
        texts = _core.read_params_from_bytes(path, "<bytes>")
    else:
        file, shown = _path_bytes(_t.cast(Path, path))
        texts = _core.read_params(file, shown)
    return _t.cast(Params, dict(zip(_core.KEYWORDS, texts)))


class Figure:
    """One figure, made by figure(): its nine texts, its picture and its files.

    In a notebook (Jupyter, VS Code, ...) a Figure shows itself pixel for pixel: every
    figure pixel a whole square of device pixels (2 x 2 at a device-pixel ratio of 2, 1 x 1
    at 1.25 or 1.5), never smoothed (_repr_html_). Its PNG file (_repr_png_, png) is the
    file save() writes, texts included.
    """

    __slots__ = ("_figure", "_png", "_picture")

    def __init__(self, figure: _core.Figure, png: bytes) -> None:
        # (Made by figure(); the core figure and its PNG file.)
        self._figure = figure
        self._png = png
        self._picture: "Picture | None" = None

    @property
    def texts(self) -> Params:
        """The nine texts, as read_params() gives them from the figure's PNG file."""
        return _t.cast(Params, dict(zip(_core.KEYWORDS, self._figure.texts)))

    @property
    def picture(self) -> "Picture":
        """The picture, as draw() gives it: (500, 500, 3) uint8, RGB. It is drawn once and
        kept, read-only (copy() it to change it). Needs NumPy."""
        if self._picture is None:
            picture = _draw_figure(self._figure, None, "RGB")
            picture.flags.writeable = False
            self._picture = picture
        return self._picture

    @property
    def png(self) -> bytes:
        """The figure's PNG file, as save() writes it (with the nine texts)."""
        return self._png

    def save(self, path: "Path | BinaryWriter", *, format: "Format | None" = None) -> None:
        """Write the figure's file, as gratings.save(path, format=format, **self.texts)
        does."""
        _save(self._figure, path, format, False)

    def _repr_png_(self) -> bytes:
        return self._png

    def _repr_html_(self) -> str:
        return _display.figures_html([(self._png, self._caption())], 1)

    def _caption(self) -> str:
        """The texts that differ from the defaults, as keyword arguments."""
        return ", ".join(f"{k}={v!r}" for k, v in zip(_core.KEYWORDS, self._figure.texts)
                         if _core.DEFAULTS[k] != v)

    def __repr__(self) -> str:
        return f"gratings.figure({self._caption()})"

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Figure):
            return NotImplemented
        return self._figure.texts == other._figure.texts

    def __hash__(self) -> int:
        return hash(self._figure.texts)


def figure(
    pattern: PatternName | int = "vertical",
    inset_low: int | str = 0,
    inset_high: int | str = 255,
    surround_low: int | str = 0,
    surround_high: int | str = 255,
    inset_period: int | str = 4,
    surround_period: int | str = 32,
    radius: int | str = 100,
    background: int | str = 255,
) -> Figure:
    """Make a figure that shows itself exactly in a notebook.

    Takes the values draw() takes and raises what draw() raises (a text that does not
    convert, a drawing that stops); the figure is drawn at once. Needs no NumPy until its
    picture is asked for.

    Parameters
    ----------
    {parameters}
    Returns
    -------
    Figure
        With `texts` (the nine texts, a Params), `picture` (the NumPy array draw() gives),
        `png` (its PNG file), `save(path, format=None)`; in a notebook it shows itself
        pixel for pixel at any device-pixel ratio.

    Examples
    --------
    >>> gratings.figure(pattern="plaid", inset_period=8)
    gratings.figure(pattern='plaid', inset_period='8')
    """
    core = _core.Figure(
        (pattern, inset_low, inset_high, surround_low, surround_high, inset_period,
         surround_period, radius, background))
    png, stop = core.render("", "png", False)
    if stop is not None:
        raise _stop_with_picture(core, stop)
    return Figure(core, png)


class Grid:
    """Several figures shown side by side in a notebook, each pixel for pixel, with the
    texts that differ from the defaults under each. Made by grid()."""

    __slots__ = ("figures", "columns")

    def __init__(self, figures: tuple[Figure, ...], columns: int) -> None:
        self.figures = figures
        self.columns = columns

    def _repr_html_(self) -> str:
        return _display.figures_html(
            [(f.png, f._caption() or "the defaults") for f in self.figures], self.columns)

    def __repr__(self) -> str:
        return f"gratings.grid([{', '.join(map(repr, self.figures))}], columns={self.columns})"


def grid(figures: _t.Iterable[Figure], *, columns: int = 3) -> Grid:
    """Show several figures side by side in a notebook, `columns` to a row, each pixel for
    pixel at any device-pixel ratio.

    >>> gratings.grid(gratings.figure(inset_period=p) for p in (4, 8, 16))
    """
    figures = tuple(figures)
    for f in figures:
        if not isinstance(f, Figure):
            raise TypeError(f"grid() takes gratings.figure() values, not {type(f).__name__}")
    if isinstance(columns, bool) or not isinstance(columns, int) or columns < 1:
        raise ValueError(f"columns takes a whole number of at least 1, not {columns!r}")
    return Grid(figures, columns)


class SelfTest(_t.NamedTuple):
    """What self_test() found: the reference figures drawn, and the names of those whose BMP
    file or error differs from the reference unit's (none when this machine draws them all as
    the reference unit does)."""

    figures: int
    differ: list[str]

    @property
    def ok(self) -> bool:
        return not self.differ


def self_test() -> SelfTest:
    """Draws every reference figure (the table gratings-render --self-test draws) and holds
    the SHA-256 of each BMP file and the error its drawing stops with against what the reference
    unit recorded. ``gratings.self_test().ok`` is True when every figure agrees."""
    import hashlib

    stops = {"zero": "EZeroDivide", "invalid": "EInvalidOp"}
    differ = []
    for name, _options, texts, keep_partial, stop, digest in _core.REFERENCE_FIGURES:
        data, found = _core.Figure(texts).render("", "bmp", keep_partial)
        found_stop = stops[found[0]] if found is not None else ""
        found_digest = hashlib.sha256(data).hexdigest() if data is not None else ""
        if (found_stop, found_digest) != (stop, digest):
            differ.append(name)
    return SelfTest(len(_core.REFERENCE_FIGURES), differ)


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


if _sys.flags.optimize < 2:  # (docstrings are gone under -OO)
    _docs = _parameter_docs()
    draw.__doc__ = _t.cast(str, draw.__doc__).format(parameters=_docs)
    save.__doc__ = _t.cast(str, save.__doc__).format(parameters=_docs)
    figure.__doc__ = _t.cast(str, figure.__doc__).format(parameters=_docs)
    del _docs

# What "from gratings import *" gives: the public names, without Path (which would hide
# pathlib.Path) and without the type aliases' helpers.
__all__ = [
    "DEFAULTS",
    "PATTERNS",
    "BinaryReader",
    "BinaryWriter",
    "Figure",
    "FigureError",
    "Format",
    "Grid",
    "InvalidOperationError",
    "Mode",
    "Params",
    "PatternName",
    "Picture",
    "SelfTest",
    "ZeroDivideError",
    "__version__",
    "draw",
    "figure",
    "grid",
    "is_pattern",
    "read_params",
    "save",
    "self_test",
]
