"""The module as Python code expects it: signatures, paths, messages, grey pictures, types,
and the module without NumPy."""

import inspect
import os
import pathlib
import pydoc
import site
import subprocess
import sys
import textwrap
import typing

import numpy as np
import numpy.typing as npt
import pytest

import gratings
from gratings import _gratings as core

KEYWORDS = list(gratings.DEFAULTS)
NUMBER_KEYWORDS = KEYWORDS[1:]
LEVELS = ["inset_low", "inset_high", "surround_low", "surround_high", "background"]


# ---- signatures ------------------------------------------------------------------------------

def test_signatures_are_the_parameter_table():
    draw = inspect.signature(gratings.draw)
    assert list(draw.parameters) == [*KEYWORDS, "out", "mode"]
    assert list(draw.parameters)[:9] == list(core.KEYWORDS)
    assert [p.default for p in list(draw.parameters.values())[:9]] == list(core.DEFAULT_VALUES)
    for keyword in KEYWORDS:
        assert draw.parameters[keyword].kind is inspect.Parameter.POSITIONAL_OR_KEYWORD
    for keyword in ("out", "mode"):
        assert draw.parameters[keyword].kind is inspect.Parameter.KEYWORD_ONLY
    assert draw.parameters["mode"].default == "RGB" and draw.parameters["out"].default is None

    save = inspect.signature(gratings.save)
    assert list(save.parameters) == ["path", "format", "keep_partial", *KEYWORDS]
    assert all(p.kind is inspect.Parameter.KEYWORD_ONLY
               for name, p in save.parameters.items() if name != "path")
    for keyword in KEYWORDS:
        assert save.parameters[keyword].default == draw.parameters[keyword].default
        assert save.parameters[keyword].annotation == draw.parameters[keyword].annotation
    # A parameter not given is stored with its default text: the defaults convert to them.
    assert core.Figure(tuple(core.DEFAULT_VALUES)).texts == tuple(gratings.DEFAULTS.values())

    assert list(inspect.signature(gratings.read_params).parameters) == ["path"]
    # figure() takes draw()'s nine values, with the same defaults and types.
    figure = inspect.signature(gratings.figure)
    assert list(figure.parameters.values()) == list(draw.parameters.values())[:9]
    doc = gratings.figure.__doc__
    assert all(f"\n    {keyword} : " in doc for keyword in KEYWORDS)


def test_help_shows_the_types():
    text = pydoc.render_doc(gratings.draw, renderer=pydoc.plaintext)
    assert "inset_low: int | str = 0" in text
    assert "radius: int | str = 100" in text
    assert "Literal['plaid', 'vertical', 'horizontal']" in text
    assert "mode: Literal['RGB', 'L'] = 'RGB'" in text
    assert "object" not in text.split("\n")[2]  # the signature line


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: gratings.draw(size=3), "draw() got an unexpected keyword argument 'size'"),
        (lambda: gratings.save("never-written.bmp", raduis=3),
         "save() got an unexpected keyword argument 'raduis'"),
        (lambda: gratings.read_params("x.png", mode="L"),
         "read_params() got an unexpected keyword argument 'mode'"),
        (lambda: gratings.save("never-written.bmp", 0), "save() takes 1 positional argument"),
        (lambda: gratings.draw(*range(10)), "draw() takes from 0 to 9 positional arguments"),
        (lambda: gratings.draw(0, pattern=0), "draw() got multiple values for argument 'pattern'"),
        (lambda: gratings.save(None), "expected str, bytes or os.PathLike object, not NoneType"),
        (lambda: gratings.save("never-written.bmp", format=1), "format takes a str"),
    ],
)
def test_calls_python_refuses_are_type_errors(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert message in str(caught.value)
    assert not os.path.exists("never-written.bmp")


# ---- paths -----------------------------------------------------------------------------------

NUL_PATHS = ["n.bmp\x00.png", "\x00", "n\x00", b"n.bmp\x00.png", b"\x00n.png"]


@pytest.mark.parametrize("name", NUL_PATHS, ids=repr)
@pytest.mark.parametrize("kind", ["as given", "pathlib"])
def test_a_nul_in_a_path_is_refused_before_anything_is_written(tmp_path, monkeypatch, name, kind):
    monkeypatch.chdir(tmp_path)
    gratings.save("kept.png")
    kept = pathlib.Path("kept.png").read_bytes()
    path = name
    if kind == "pathlib":
        if isinstance(name, bytes):
            pytest.skip("pathlib takes no bytes")
        path = pathlib.Path(name)
    with pytest.raises(ValueError, match="embedded null byte") as caught:
        open(path, "rb")  # what open() says of it
    with pytest.raises(ValueError) as caught:
        gratings.save(path, format="png")
    assert str(caught.value) == f"embedded null byte in the path {os.fspath(path)!r}"
    with pytest.raises(ValueError) as caught:
        gratings.read_params(path)
    assert str(caught.value) == f"embedded null byte in the path {os.fspath(path)!r}"
    assert os.listdir(".") == ["kept.png"]
    assert pathlib.Path("kept.png").read_bytes() == kept


def test_read_params_of_a_folder_is_is_a_directory_error(tmp_path):
    for path in (tmp_path, os.fsencode(tmp_path), str(tmp_path) + "/"):
        with pytest.raises(IsADirectoryError) as caught:
            gratings.read_params(path)
        assert caught.value.filename == os.fspath(path)


# ---- messages --------------------------------------------------------------------------------

BAD_TEXTS = [
    # (text, how Python shows it, how the program's message shows it)
    ("100 ", "'100 '", "'100 '"),
    ("8.0", "'8.0'", "'8.0'"),
    ("", "''", "''"),
    ("1\x002", "'1\\x002'", "'1\\x002'"),
    ("\x00", "'\\x00'", "'\\x00'"),
    ("1\ud800", "'1\\ud800'", "'1\\xed\\xa0\\x80'"),
    ("\udcff", "'\\udcff'", "'\\xff'"),
    ("１", "'１'", "'１'"),
    ("1\u202e2", "'1\\u202e2'", "'1\\xe2\\x80\\xae2'"),
]


@pytest.mark.parametrize("keyword", NUMBER_KEYWORDS)
@pytest.mark.parametrize("text, shown, program", BAD_TEXTS, ids=repr)
def test_a_text_that_is_not_a_number_is_named_with_its_keyword(keyword, text, shown, program):
    expected = f"{keyword}: {shown} is not a number ({program} は数値ではありません)"
    with pytest.raises(ValueError) as caught:
        gratings.draw(**{keyword: text})
    assert str(caught.value) == expected
    with pytest.raises(ValueError) as caught:
        gratings.save("never-written.png", **{keyword: text})
    assert str(caught.value) == expected
    assert not os.path.exists("never-written.png")


@pytest.mark.parametrize(
    "text, shown",
    [("Plaid", "'Plaid'"), ("plaid\x00", "'plaid\\x00'"), ("\ud800", "'\\xed\\xa0\\x80'"),
     ("", "''"), ("0", "'0'")],
    ids=repr)
def test_an_unknown_pattern_is_named_with_its_keyword(text, shown):
    with pytest.raises(ValueError) as caught:
        gratings.draw(pattern=text)
    assert str(caught.value) == f"pattern: unknown pattern {shown} (plaid, vertical or horizontal)"


# ---- grey pictures -------------------------------------------------------------------------

GREY_FIGURES = [
    {},
    {"pattern": "plaid", "radius": 150, "inset_period": 7},
    {"pattern": "horizontal", "surround_low": 20, "background": 100, "surround_period": 9},
    {"pattern": "vertical", "inset_low": 255, "inset_high": 0, "radius": 400},
    {"pattern": "plaid", "radius": -1, "background": 0},
    {"pattern": "plaid", "inset_low": 17, "inset_high": 18, "surround_period": -5},
]


@pytest.mark.parametrize("figure", GREY_FIGURES)
def test_a_grey_picture_is_the_first_channel_of_the_rgb_one(figure):
    rgb = gratings.draw(**figure)
    assert (rgb[..., 0] == rgb[..., 1]).all() and (rgb[..., 0] == rgb[..., 2]).all()
    grey = gratings.draw(mode="L", **figure)
    assert grey.shape == (500, 500) and grey.dtype == np.uint8 and grey.flags["C_CONTIGUOUS"]
    np.testing.assert_array_equal(grey, rgb[..., 0])
    out = np.full((500, 500), 7, np.uint8)
    assert gratings.draw(out=out, mode="L", **figure) is out
    np.testing.assert_array_equal(out, grey)


def test_a_grey_picture_that_stops_holds_the_partial_picture():
    with pytest.raises(gratings.ZeroDivideError) as rgb:
        gratings.draw(inset_period=0)
    with pytest.raises(gratings.ZeroDivideError) as grey:
        gratings.draw(inset_period=0, mode="L")
    assert str(grey.value) == str(rgb.value)
    assert grey.value.picture.shape == (500, 500)
    np.testing.assert_array_equal(grey.value.picture, rgb.value.picture[..., 0])


@pytest.mark.parametrize(
    "figure, named",
    [
        ({"inset_high": 256}, "inset_high=256"),
        ({"background": -1}, "background=-1"),
        ({"surround_low": "$FFFFFFFF", "inset_low": 300},
         "inset_low=300, surround_low=-1"),
        ({k: 1000 for k in LEVELS}, ", ".join(f"{k}=1000" for k in LEVELS)),
    ],
)
def test_a_grey_picture_of_colour_levels_is_refused(figure, named):
    out = np.full((500, 500), 7, np.uint8)
    with pytest.raises(ValueError) as caught:
        gratings.draw(mode="L", out=out, **figure)
    assert str(caught.value) == (f"mode 'L' draws grey levels 0 to 255 only, and {named} would "
                                 "paint colours; draw this figure with mode 'RGB'")
    assert (out == 7).all()


@pytest.mark.parametrize(
    "mode, out, error, says",
    [
        ("LA", None, ValueError, "mode takes 'RGB' or 'L', not 'LA'"),
        ("rgb", None, ValueError, "mode takes 'RGB' or 'L', not 'rgb'"),
        ("L", np.zeros((500, 500, 3), np.uint8), ValueError, "shape (500, 500) for mode 'L'"),
        ("RGB", np.zeros((500, 500), np.uint8), ValueError, "shape (500, 500, 3) for mode 'RGB'"),
        ("L", np.zeros((500, 500), np.int8), ValueError, "dtype uint8"),
        ("L", np.zeros((500, 1000), np.uint8)[:, ::2], ValueError, "C-contiguous"),
        ("L", bytearray(250000), TypeError, "out takes a numpy.ndarray"),
    ],
)
def test_mode_and_out_must_agree(mode, out, error, says):
    with pytest.raises(error) as caught:
        gratings.draw(mode=mode, out=out)
    assert says in str(caught.value)


# ---- without NumPy -------------------------------------------------------------------------

WITHOUT_NUMPY = r"""
import importlib.abc, sys

class NoNumpy(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path=None, target=None):
        if name == "numpy" or name.startswith("numpy."):
            raise ModuleNotFoundError(f"No module named {name!r}", name=name)

sys.meta_path.insert(0, NoNumpy())
import gratings

gratings.save("plain.png", pattern="plaid", radius="150")
assert gratings.read_params("plain.png")["radius"] == "150"
for keyword, error in (("inset_period", gratings.ZeroDivideError),
                       ("surround_period", gratings.InvalidOperationError)):
    for keep_partial in (False, True):
        try:
            gratings.save(f"{keyword}{keep_partial}.bmp", keep_partial=keep_partial, **{keyword: 0})
        except error as e:
            assert isinstance(e, gratings.FigureError) and e.picture is None
            print(type(e).__name__, e)
        else:
            raise AssertionError("no error")
try:
    gratings.draw()
except ModuleNotFoundError as e:
    assert e.name == "numpy"
    print("draw:", e)
assert not [m for m in sys.modules if m.split(".")[0] == "numpy"]
import typing
assert typing.get_type_hints(gratings.draw)["return"] is typing.Any
import io
memory = io.BytesIO()
gratings.save(memory, format="png", inset_period=8)
shown = gratings.figure(inset_period=8)
assert shown.png == memory.getvalue() and "<img" in shown._repr_html_()
try:
    shown.picture
except ModuleNotFoundError as e:
    assert e.name == "numpy"
else:
    raise AssertionError("a picture without NumPy")
"""


def test_the_module_without_numpy(tmp_path):
    run = subprocess.run([sys.executable, "-c", WITHOUT_NUMPY], cwd=tmp_path,
                         capture_output=True, text=True, check=False)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].startswith("ZeroDivideError division by zero in the inset grating")
    assert lines[2].startswith("InvalidOperationError invalid operation in the surround grating")
    assert "python3-numpy" in lines[4] and lines[4].startswith("draw: gratings.draw()")
    # The files are those the module writes with NumPy there.
    gratings.save(tmp_path / "with.png", pattern="plaid", radius="150")
    assert (tmp_path / "plain.png").read_bytes() == (tmp_path / "with.png").read_bytes()
    assert sorted(os.listdir(tmp_path)) == ["inset_periodTrue.bmp", "plain.png",
                                            "surround_periodTrue.bmp", "with.png"]
    with pytest.raises(gratings.ZeroDivideError) as caught:
        gratings.draw(inset_period=0)
    assert (tmp_path / "inset_periodTrue.bmp").read_bytes()[54:] == \
        caught.value.picture[::-1, :, ::-1].tobytes()


# ---- types -----------------------------------------------------------------------------------

TYPED = """
import io
import pathlib

import numpy as np
import numpy.typing as npt

import gratings

gratings.save("figure.png", pattern="horizontal", surround_low="-20", background="$64")
params = gratings.read_params("figure.png")
assert params["background"] == "$64"
again: npt.NDArray[np.uint8] = gratings.draw(**params)
gratings.save("again.png", **params)
gratings.save(pathlib.Path("b.bmp"), format="bmp", keep_partial=True, **params)
grey = gratings.draw(mode="L", pattern=2, radius=150)
try:
    gratings.draw(inset_period=0)
except gratings.FigureError as e:
    partial: npt.NDArray[np.uint8] | None = e.picture
pattern: gratings.PatternName = params["pattern"]
first: npt.NDArray[np.uint8] = gratings.draw(**gratings.DEFAULTS)
gratings.save("defaults.bmp", **gratings.DEFAULTS)
word: str = "plaid"
if gratings.is_pattern(word):
    narrowed: gratings.PatternName = word
names: list[gratings.PatternName] = list(gratings.PATTERNS)
memory = io.BytesIO()
gratings.save(memory, format="png", **params)
from_bytes: gratings.Params = gratings.read_params(memory.getvalue())
with open("figure.png", "rb") as file:
    from_file: gratings.Params = gratings.read_params(file)
shown = gratings.figure(**params)
texts: gratings.Params = shown.texts
picture: npt.NDArray[np.uint8] = shown.picture
shown.save(memory, format="bmp")
page: str = gratings.grid([shown, gratings.figure()], columns=2)._repr_html_()
"""

MISTYPED = """
import io

import gratings

gratings.draw(pattern="Plaid")
gratings.save("f.tif", format="tiff")
gratings.draw(mode="LA")
gratings.draw(radius=1.5)
text: int = gratings.read_params("f.png")["radius"]
gratings.read_params("f.png")["size"]
word: str = "plaid"
narrowed: gratings.PatternName = word
gratings.save(io.StringIO())
"""


def test_mypy_strict_takes_the_typed_uses_and_refuses_the_mistyped(tmp_path):
    (tmp_path / "typed.py").write_text(TYPED)
    (tmp_path / "mistyped.py").write_text(MISTYPED)
    # An installed copy mypy finds where the interpreter finds it; a build tree's copy (on
    # PYTHONPATH, which mypy does not read) through MYPYPATH.
    package_parent = str(pathlib.Path(gratings.__file__).parent.parent)
    env = dict(os.environ)
    if package_parent not in site.getsitepackages():
        env["MYPYPATH"] = package_parent
    run = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir",
         str(tmp_path / "cache"), "typed.py", "mistyped.py"],
        cwd=tmp_path, env=env, capture_output=True, text=True, check=False)
    errors = [line for line in run.stdout.splitlines() if ": error:" in line]
    # Every line of the mistyped uses, and nothing else (the package's own code included).
    assert sorted({line.split(":")[0] + ":" + line.split(":")[1] for line in errors}) == \
        sorted(f"mistyped.py:{n}" for n in (6, 7, 8, 9, 10, 11, 13, 14)), run.stdout + run.stderr


def test_the_documented_round_trip_runs(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    names = {}
    exec(textwrap.dedent(TYPED), names)
    assert pathlib.Path("again.png").read_bytes() == pathlib.Path("figure.png").read_bytes()
    assert names["narrowed"] == "plaid" and names["from_bytes"] == names["params"]
    assert names["from_file"] == names["params"] == names["texts"]


def test_type_hints_resolve_at_run_time():
    picture = npt.NDArray[np.uint8]
    draw = typing.get_type_hints(gratings.draw)
    assert draw["return"] == picture and draw["out"] == picture | None
    assert draw["pattern"] == gratings.PatternName | int and draw["mode"] == gratings.Mode
    save = typing.get_type_hints(gratings.save)
    assert save["path"] == gratings.Path | gratings.BinaryWriter
    assert save["format"] == gratings.Format | None and save["return"] is type(None)
    assert typing.get_type_hints(gratings.read_params)["return"] is gratings.Params
    assert typing.get_type_hints(gratings.figure)["return"] is gratings.Figure
    assert typing.get_type_hints(gratings.Figure.save)["path"] == save["path"]
    assert typing.get_type_hints(gratings.is_pattern)["return"] == \
        typing.TypeGuard[gratings.PatternName]
    assert typing.get_type_hints(gratings.Params)["pattern"] == gratings.PatternName


def test_the_module_shows_only_its_own_names():
    shown = set(dir(gratings))
    for imported in ("os", "sys", "io", "errno", "cast", "Any", "Literal", "TypedDict", "Union",
                     "TYPE_CHECKING", "np", "npt"):
        assert imported not in shown
    public = {name for name in shown if not name.startswith("_")}
    # Everything public is exported but Path, which would hide pathlib.Path.
    assert public - set(gratings.__all__) == {"Path"}
    assert set(gratings.__all__) - public == {"__version__"}
    names = {"Path": pathlib.Path, "os": os}
    exec("from gratings import *", names)
    assert names["Path"] is pathlib.Path and names["os"] is os
    assert names["draw"] is gratings.draw and names["figure"] is gratings.figure


def test_defaults_and_patterns_are_typed_values():
    assert list(gratings.DEFAULTS) == list(core.KEYWORDS)
    np.testing.assert_array_equal(gratings.draw(**gratings.DEFAULTS), gratings.draw())
    assert [gratings.is_pattern(p) for p in gratings.PATTERNS] == [True, True, True]
    for other in ("Plaid", "", "plaid ", 0, None, b"plaid"):
        assert not gratings.is_pattern(other)
