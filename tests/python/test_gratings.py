"""The Python module against gratings-render: the same pictures, the same files."""

import io
import os
import pathlib
import signal
import struct
import subprocess
import sys
import textwrap
import threading
import time
import zlib

import numpy as np
import pytest
from PIL import Image

import gratings

RENDER = os.environ["GRATINGS_RENDER"]
INVALID_OP = "不正な浮動小数点数演算命令"
ZERO_DIVIDE = "0 による浮動小数点数除算"


def render(tmp_path, texts, fmt="bmp", *extra):
    """The file gratings-render writes for `texts` (option name -> text)."""
    out = tmp_path / f"render.{fmt}"
    args = [RENDER, "--format", fmt, "-o", str(out), *extra]
    for key, text in texts.items():
        args.append(f"--{key.replace('_', '-')}={text}")
    run = subprocess.run(args, capture_output=True, check=False)
    return run, out.read_bytes() if out.exists() else None


def bmp_pixels(data):
    """The RGB pixels of a 24-bit bottom-up 500 x 500 BMP file, read independently."""
    assert len(data) == 750054 and data[:2] == b"BM"
    rows = np.frombuffer(data, np.uint8, offset=54).reshape(500, 500, 3)
    return rows[::-1, :, ::-1]


def as_int(text):
    """The value of a number text of the cases below ("$C0", "0x1F", "x10", " 12", "-5")."""
    text = text.strip()
    for prefix in ("$", "0x", "x"):
        if text.startswith(prefix):
            return int(text[len(prefix):], 16)
    return int(text)


# Texts as they would be typed, with the values draw() takes for them.
CASES = {
    "defaults": {},
    "plaid": {"pattern": "plaid", "radius": "150", "inset_period": "7"},
    "horizontal": {"pattern": "horizontal", "surround_low": "-20", "background": "100",
                   "surround_period": "9"},
    "hex texts": {"inset_high": "$C0", "surround_high": "0x1F", "radius": " 12", "inset_low": "x10"},
    "colour levels": {"pattern": "plaid", "inset_low": "-20", "inset_high": "300",
                      "background": "256", "surround_high": "700"},
    "extreme values": {"pattern": "vertical", "inset_low": "-2147483648",
                       "inset_high": "2147483647", "radius": "2147483647",
                       "surround_period": "-2147483648"},
    "no disk": {"pattern": "horizontal", "radius": "-1"},
}


@pytest.mark.parametrize("texts", CASES.values(), ids=CASES.keys())
def test_draw_and_save_equal_the_renderers_files(tmp_path, texts):
    run, bmp = render(tmp_path, texts)
    assert run.returncode == 0, run.stderr
    picture = gratings.draw(**texts)
    assert picture.shape == (500, 500, 3) and picture.dtype == np.uint8
    assert picture.flags["C_CONTIGUOUS"]
    np.testing.assert_array_equal(picture, bmp_pixels(bmp))

    # The same figure from int values where the texts are numbers.
    values = {k: (v if k == "pattern" else as_int(v)) for k, v in texts.items()}
    np.testing.assert_array_equal(gratings.draw(**values), picture)

    for fmt in ("bmp", "png"):
        run, expected = render(tmp_path, texts, fmt)
        saved = tmp_path / f"saved.{fmt}"
        gratings.save(saved, **texts)
        assert saved.read_bytes() == expected, fmt


INSET_DISK = ("invalid operation in the inset disk: with radius {} the squares of the disk's "
              "distances wrap past the 32-bit range, and a square root is taken of a negative "
              f"number ({INVALID_OP})")


@pytest.mark.parametrize(
    "texts, error, message",
    [
        ({"inset_period": "0"}, gratings.ZeroDivideError,
         f"division by zero in the inset grating: inset_period is 0 ({ZERO_DIVIDE})"),
        # At the inset's first coordinate 250 - 250 = 0: 0 / 0.
        ({"inset_period": "0", "radius": "250"}, gratings.InvalidOperationError,
         f"invalid operation in the inset grating: inset_period is 0 ({INVALID_OP})"),
        ({"pattern": "plaid", "surround_period": "0"}, gratings.InvalidOperationError,
         f"invalid operation in the surround grating: surround_period is 0 ({INVALID_OP})"),
        # The surround stops first, before the inset's period 0 is reached.
        ({"pattern": "horizontal", "surround_period": "0", "inset_period": "0"},
         gratings.InvalidOperationError,
         f"invalid operation in the surround grating: surround_period is 0 ({INVALID_OP})"),
        ({"radius": "2147483397"}, gratings.InvalidOperationError, INSET_DISK.format(2147483397)),
        ({"pattern": "plaid", "radius": "32768"}, gratings.InvalidOperationError,
         INSET_DISK.format(32768)),
        ({"pattern": "plaid", "radius": "32768", "inset_high": "300"},
         gratings.InvalidOperationError, INSET_DISK.format(32768)),
    ],
)
def test_a_drawing_that_stops_raises_with_the_partial_picture(tmp_path, texts, error, message):
    with pytest.raises(error) as caught:
        gratings.draw(**texts)
    assert isinstance(caught.value, gratings.FigureError)
    assert isinstance(caught.value, ArithmeticError)
    assert str(caught.value) == message
    run, partial = render(tmp_path, texts, "bmp", "--keep-partial")
    assert run.returncode == 1
    np.testing.assert_array_equal(caught.value.picture, bmp_pixels(partial))

    # Into an array of the caller's: the same picture, in that array.
    out = np.zeros((500, 500, 3), np.uint8)
    with pytest.raises(error) as caught:
        gratings.draw(out=out, **texts)
    assert caught.value.picture is out
    np.testing.assert_array_equal(out, bmp_pixels(partial))

    # Nothing is saved; a file already there stays as it was.
    target = tmp_path / "kept.bmp"
    target.write_bytes(b"old")
    with pytest.raises(error) as caught:
        gratings.save(target, **texts)
    assert str(caught.value) == message
    np.testing.assert_array_equal(caught.value.picture, bmp_pixels(partial))
    assert target.read_bytes() == b"old"

    # keep_partial writes what gratings-render --keep-partial writes, then raises.
    for fmt in ("bmp", "png"):
        run, expected = render(tmp_path, texts, fmt, "--keep-partial")
        assert run.returncode == 1 and expected
        partial_file = tmp_path / ("partial." + fmt)
        with pytest.raises(error) as caught:
            gratings.save(partial_file, format=fmt, keep_partial=True, **texts)
        assert str(caught.value) == message
        assert partial_file.read_bytes() == expected, fmt


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({"radius": "12 "}, ValueError, "'12 ' は数値ではありません"),
        ({"radius": ""}, ValueError, "'' は数値ではありません"),
        # The first bad text in the window's reading order is the one reported.
        ({"radius": "r", "inset_period": "p"}, ValueError, "'p' は数値ではありません"),
        ({"pattern": "Plaid"}, ValueError, "unknown pattern 'Plaid' (plaid, vertical or horizontal)"),
        ({"pattern": 3}, ValueError, "pattern takes 0, 1, 2"),
        ({"radius": 2**31}, OverflowError, "outside the 32-bit range"),
        ({"radius": -(2**31) - 1}, OverflowError, "outside the 32-bit range"),
        ({"radius": 10**30}, OverflowError, "outside the 32-bit range"),
        ({"radius": 1.5}, TypeError, "radius takes an int or a str"),
        ({"radius": True}, TypeError, "radius takes an int or a str"),
        # NumPy's truth value, like bool; an array of several values, which has no index.
        ({"radius": np.bool_(True)}, TypeError, "radius takes an int or a str, not numpy.bool"),
        ({"inset_low": np.array([100])}, TypeError,
         "inset_low takes an int or a str, not numpy.ndarray"),
        ({"pattern": np.array([0, 1])}, TypeError, "pattern takes an int or a str, not numpy.ndarray"),
        ({"size": 3}, TypeError, "size"),
    ],
)
def test_values_that_do_not_convert(kwargs, error, message):
    with pytest.raises(error, match=None) as caught:
        gratings.draw(**kwargs)
    assert message in str(caught.value)
    with pytest.raises(error):
        gratings.save("never-written.bmp", **kwargs)
    assert not os.path.exists("never-written.bmp")


def test_ints_patterns_and_numpy_integers_take_the_same_values():
    reference = gratings.draw(pattern="plaid", radius=150)
    np.testing.assert_array_equal(gratings.draw(0, radius=np.int64(150)), reference)
    np.testing.assert_array_equal(gratings.draw(pattern=0, radius="$96"), reference)
    assert gratings.PATTERNS == ("plaid", "vertical", "horizontal")
    np.testing.assert_array_equal(
        gratings.draw(inset_low=-1), gratings.draw(inset_low="$FFFFFFFF"))


@pytest.mark.parametrize(
    "out, says",
    [
        (np.zeros((500, 500, 4), np.uint8), "shape"),
        (np.zeros((500, 500), np.uint8), "shape"),
        (np.zeros((500, 500, 3), np.int16), "dtype"),
        (np.zeros((500, 500, 3), np.float32), "dtype"),
        (np.zeros((500, 1000, 3), np.uint8)[:, ::2], "C-contiguous"),
        (np.zeros((3, 500, 500), np.uint8).transpose(1, 2, 0), "C-contiguous"),
    ],
)
def test_out_must_be_a_picture_array(out, says):
    before = np.array(out, copy=True)
    with pytest.raises(ValueError, match=says):
        gratings.draw(out=out)
    np.testing.assert_array_equal(np.asarray(out), before)


@pytest.mark.parametrize(
    "out",
    [[[0] * 3] * 500, bytearray(750000), memoryview(bytearray(750000)), b"\0" * 750000, 0],
    ids=["list", "bytearray", "memoryview", "bytes", "int"])
def test_out_that_is_not_an_array_is_a_type_error(out):
    with pytest.raises(TypeError, match=f"out takes a numpy.ndarray, not {type(out).__name__}$"):
        gratings.draw(out=out)
    if isinstance(out, (bytearray, memoryview)):
        assert not any(out)


def test_out_read_only_is_refused_and_out_is_returned():
    frozen = np.zeros((500, 500, 3), np.uint8)
    frozen.flags.writeable = False
    with pytest.raises(ValueError, match="writeable"):
        gratings.draw(out=frozen)
    assert not frozen.any()
    out = np.full((500, 500, 3), 7, np.uint8)
    assert gratings.draw(out=out, pattern="plaid") is out
    np.testing.assert_array_equal(out, gratings.draw(pattern="plaid"))


def test_pillow_reads_the_saved_png_as_the_array(tmp_path):
    for texts in ({}, CASES["colour levels"]):
        path = tmp_path / "figure.png"
        gratings.save(path, **texts)
        with Image.open(path) as saved:
            np.testing.assert_array_equal(np.asarray(saved.convert("RGB")),
                                          np.asarray(Image.fromarray(gratings.draw(**texts))))


def test_read_params_gives_back_the_texts(tmp_path):
    texts = {"pattern": "plaid", "radius": " $40", "inset_low": "-5", "background": "0x1f"}
    path = tmp_path / "figure.png"
    gratings.save(path, **texts)
    params = gratings.read_params(path)
    assert list(params) == list(gratings.DEFAULTS)
    assert params == {**gratings.DEFAULTS, **texts}
    # The texts make the same file again, and gratings-render reads them the same way.
    again = tmp_path / "again.png"
    gratings.save(again, **params)
    assert again.read_bytes() == path.read_bytes()
    run = subprocess.run([RENDER, "--from", str(path), "--format", "png", "-o",
                          str(tmp_path / "r.png")],
                         capture_output=True, check=False)
    assert run.returncode == 0, run.stderr
    assert (tmp_path / "r.png").read_bytes() == path.read_bytes()


def test_read_params_errors_name_the_file(tmp_path):
    bmp = tmp_path / "figure.bmp"
    gratings.save(bmp)
    plain = tmp_path / "plain.png"
    Image.new("RGB", (4, 4)).save(plain)
    # The parameter chunk twice in a row: chunks 3 and 4 (after IHDR and Software).
    saved = tmp_path / "saved.png"
    gratings.save(saved)
    data = saved.read_bytes()
    start = data.index(b"tEXtgratings-parameters") - 4
    end = start + 12 + struct.unpack(">I", data[start:start + 4])[0]
    twice = tmp_path / "twice.png"
    twice.write_bytes(data[:start] + data[start:end] + data[start:])
    # A bit of the image data changed, its checksum kept.
    idat = data.index(b"IDAT") + 6
    damaged = tmp_path / "damaged.png"
    damaged.write_bytes(data[:idat] + bytes([data[idat] ^ 1]) + data[idat + 1:])
    # A parameter text that lacks a line.
    lacking = tmp_path / "lacking.png"
    text = b"gratings-parameters\0pattern=plaid\n"
    chunk = struct.pack(">I", len(text)) + b"tEXt" + text + \
        struct.pack(">I", zlib.crc32(b"tEXt" + text))
    lacking.write_bytes(data[:start] + chunk + data[end:])
    for path, says in ((bmp, "is not a readable PNG file"), (plain, "holds no gratings-parameters"),
                       (lacking, "gratings-parameters has no 'inset-low' line"),
                       (twice, "holds two gratings-parameters texts (chunks 3 and 4)"),
                       (damaged, "is a damaged PNG file")):
        with pytest.raises(ValueError) as caught:
            gratings.read_params(path)
        assert str(path) in str(caught.value) and says in str(caught.value)
    with pytest.raises(FileNotFoundError) as caught:
        gratings.read_params(tmp_path / "missing.png")
    assert caught.value.filename == str(tmp_path / "missing.png")


def test_save_takes_every_kind_of_path_and_the_format(tmp_path):
    png = gratings.draw()  # the figure every file below holds
    gratings.save(str(tmp_path / "a.png"))
    gratings.save(os.fsencode(tmp_path / "b.PNG"))
    gratings.save(pathlib.Path(tmp_path / "c.data"), format="png")
    gratings.save(tmp_path / "d.bmp", format="bmp")
    assert (tmp_path / "a.png").read_bytes() == (tmp_path / "b.PNG").read_bytes()
    assert (tmp_path / "a.png").read_bytes() == (tmp_path / "c.data").read_bytes()
    np.testing.assert_array_equal(bmp_pixels((tmp_path / "d.bmp").read_bytes()), png)
    # A name that is not UTF-8 is used byte for byte.
    odd = os.fsencode(tmp_path) + b"/\xff\xfe.bmp"
    gratings.save(odd)
    assert os.path.exists(odd)
    with pytest.raises(ValueError, match="unknown format 'gif'"):
        gratings.save(tmp_path / "e.png", format="gif")
    assert not (tmp_path / "e.png").exists()


# The renderer's rule for a file's format: the name's suffix (in any case) decides; format=
# decides where the name says neither .bmp nor .png; a suffix and a format= that disagree are
# a ValueError naming both, with nothing written; BMP where nothing says otherwise.
@pytest.mark.parametrize("name, fmt, written", [
    ("a.png", None, "png"), ("b.PNG", None, "png"), ("c.bmp", None, "bmp"),
    ("d.Bmp", None, "bmp"), ("e", None, "bmp"), ("f.jpg", None, "bmp"),
    ("g.img", "png", "png"), ("h", "png", "png"), ("i.png", "png", "png"),
    ("j.bmp", "BMP", "bmp"), ("k.png", "bmp", None), ("l.BMP", "png", None),
])
def test_the_names_suffix_decides_the_format(tmp_path, name, fmt, written):
    target = tmp_path / name
    if written is None:
        with pytest.raises(ValueError, match=r"ends in \.\w+ but format= asks for"):
            gratings.save(target, format=fmt)
        assert not target.exists()
        return
    gratings.save(target, format=fmt)
    data = target.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n") == (written == "png")
    assert data.startswith(b"BM") == (written == "bmp")


def test_a_file_that_cannot_be_written_is_an_oserror_with_the_path(tmp_path):
    missing = tmp_path / "no" / "such" / "folder.bmp"
    with pytest.raises(FileNotFoundError) as caught:
        gratings.save(missing)
    assert caught.value.filename == str(missing)
    assert str(missing) in str(caught.value)
    with pytest.raises(IsADirectoryError):
        gratings.save(str(tmp_path) + "/", format="bmp")
    if os.geteuid() != 0:
        locked = tmp_path / "locked"
        locked.mkdir(mode=0o500)
        with pytest.raises(PermissionError):
            gratings.save(locked / "f.bmp")
    # An existing file keeps its mode when it is replaced.
    kept = tmp_path / "kept.bmp"
    kept.write_bytes(b"old")
    kept.chmod(0o640)
    gratings.save(kept)
    assert kept.stat().st_mode & 0o777 == 0o640 and len(kept.read_bytes()) == 750054


def test_threads_drawing_at_once_each_get_their_own_picture():
    figures = [{"pattern": p, "radius": r, "inset_period": q}
               for p in range(3) for r, q in ((60, 3), (140, 6), (220, 11))]
    expected = [gratings.draw(**f) for f in figures]
    failures = []

    def work(i):
        out = np.empty((500, 500, 3), np.uint8)
        for _ in range(20):
            for j in range(len(figures)):
                k = (i + j) % len(figures)
                gratings.draw(out=out, **figures[k])
                if not np.array_equal(out, expected[k]):
                    failures.append(k)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_the_module_describes_itself():
    assert gratings.DEFAULTS == {
        "pattern": "vertical", "inset_low": "0", "inset_high": "255", "surround_low": "0",
        "surround_high": "255", "inset_period": "4", "surround_period": "32", "radius": "100",
        "background": "255"}
    version = subprocess.run([RENDER, "--version"], capture_output=True, text=True, check=True)
    assert version.stdout == f"gratings-render {gratings.__version__}\n"
    doc = gratings.draw.__doc__
    for keyword in gratings.DEFAULTS:
        assert f"\n    {keyword} : " in doc and f"\n    {keyword} : " in gratings.save.__doc__
    package = pathlib.Path(gratings.__file__).parent
    assert (package / "py.typed").exists()


# ---- file objects and bytes ------------------------------------------------------------------

class ShortWrites(io.RawIOBase):
    """A raw file that takes at most 1000 bytes a write, as a pipe or a socket may."""

    def __init__(self):
        super().__init__()
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        taken = bytes(b[:1000])
        self.data += taken
        return len(taken)


@pytest.mark.parametrize("fmt", ["bmp", "png"])
def test_save_writes_the_renderers_file_to_a_file_object(tmp_path, fmt):
    texts = CASES["hex texts"]
    run, expected = render(tmp_path, texts, fmt)
    assert run.returncode == 0, run.stderr
    # At the object's position, after what it holds.
    memory = io.BytesIO()
    memory.write(b"before")
    gratings.save(memory, format=fmt, **texts)
    assert memory.getvalue() == b"before" + expected
    # An open file: its name's suffix decides, as a path's does.
    with open(tmp_path / f"open.{fmt}", "wb") as file:
        gratings.save(file, **texts)
    assert (tmp_path / f"open.{fmt}").read_bytes() == expected
    with open(tmp_path / f"unbuffered.{fmt}", "wb", buffering=0) as file:
        gratings.save(file, **texts)
    assert (tmp_path / f"unbuffered.{fmt}").read_bytes() == expected
    short = ShortWrites()
    gratings.save(short, format=fmt, **texts)
    assert bytes(short.data) == expected


def test_save_to_a_file_object_refuses_as_a_path_does(tmp_path):
    memory = io.BytesIO()
    gratings.save(memory)  # no name, no format: the window's BMP
    assert memory.getvalue()[:2] == b"BM" and len(memory.getvalue()) == 750054
    with open(tmp_path / "a.png", "wb") as file:
        with pytest.raises(ValueError, match=r"ends in \.png but format= asks for"):
            gratings.save(file, format="bmp")
    assert (tmp_path / "a.png").read_bytes() == b""
    with open(tmp_path / "text.bmp", "w") as text:
        with pytest.raises(TypeError, match="binary mode"):
            gratings.save(text)
    assert (tmp_path / "text.bmp").read_bytes() == b""
    memory = io.BytesIO()
    for kwargs, error in (({"radius": "r"}, ValueError), ({"inset_period": 0}, ZeroDivisionError),
                          ({"format": "gif"}, ValueError)):
        with pytest.raises(error):
            gratings.save(memory, **kwargs)
        assert memory.getvalue() == b""
    # keep_partial writes what --keep-partial writes, then raises.
    run, expected = render(tmp_path, {"inset_period": "0"}, "png", "--keep-partial")
    with pytest.raises(gratings.ZeroDivideError) as caught:
        gratings.save(memory, format="png", keep_partial=True, inset_period=0)
    assert memory.getvalue() == expected
    assert caught.value.picture.shape == (500, 500, 3)


def test_read_params_reads_file_objects_and_bytes(tmp_path):
    texts = {"pattern": "horizontal", "radius": "$40", "background": " 9"}
    path = tmp_path / "figure.png"
    gratings.save(path, **texts)
    data = path.read_bytes()
    expected = {**gratings.DEFAULTS, **texts}
    with open(path, "rb") as file:
        assert gratings.read_params(file) == expected
    for source in (io.BytesIO(data), data, bytearray(data), memoryview(data)):
        assert gratings.read_params(source) == expected
    # bytes without a NUL are a path, as open() takes it.
    assert gratings.read_params(os.fsencode(path)) == expected
    with pytest.raises(FileNotFoundError):
        gratings.read_params(b"\x89PNG\r\n\x1a\n-missing")
    # The messages name the file object's file, or the bytes.
    cut = data[:len(data) // 2]
    damaged = tmp_path / "cut.png"
    damaged.write_bytes(cut)
    with open(damaged, "rb") as file:
        with pytest.raises(ValueError, match=f"'{damaged}' is a damaged PNG file"):
            gratings.read_params(file)
    for source, name in ((cut, "<bytes>"), (io.BytesIO(cut), "<file object>"),
                         (bytearray(b""), "<bytes>")):
        with pytest.raises(ValueError, match=f"'{name}' is (a damaged|not a readable) PNG file"):
            gratings.read_params(source)
    with open(path, "r", encoding="latin-1") as text:
        with pytest.raises(TypeError, match="binary mode"):
            gratings.read_params(text)


def test_read_params_of_bytes_agrees_with_the_file_of_those_bytes(tmp_path):
    """Damaged copies of a PNG file, read from memory and from a file: the same texts, or the
    same error with the file's name in place of <bytes>."""
    gratings.save(tmp_path / "figure.png", pattern="plaid", radius="$40")
    data = (tmp_path / "figure.png").read_bytes()
    random = np.random.default_rng(40)
    path = tmp_path / "copy.png"
    for case in range(300):
        copy = bytearray(data)
        if case % 3 == 0:
            copy = copy[:int(random.integers(0, len(copy)))]
        for _ in range(int(random.integers(0, 4))):
            if copy:
                copy[int(random.integers(0, len(copy)))] = int(random.integers(0, 256))
        path.write_bytes(copy)
        try:
            from_file = gratings.read_params(path)
        except ValueError as e:
            with pytest.raises(ValueError) as caught:
                gratings.read_params(memoryview(copy))
            assert str(caught.value) == str(e).replace(f"'{path}'", "'<bytes>'"), case
        else:
            assert gratings.read_params(bytes(copy)) == from_file, case


# ---- Ctrl-C while a save waits --------------------------------------------------------------

INTERRUPTED = r"""
import os, sys
import gratings

print(len(os.listdir("/proc/self/task")), flush=True)
try:
    gratings.save(sys.argv[1], format="bmp")
except KeyboardInterrupt:
    print("interrupted", flush=True)
else:
    print("saved", flush=True)
"""


def threads_of(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


@pytest.mark.parametrize("reader", ["no reader", "a reader that does not read"])
def test_ctrl_c_stops_a_save_that_waits_for_a_pipe(tmp_path, reader):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    held = None
    if reader != "no reader":
        held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        script = subprocess.Popen([sys.executable, "-c", INTERRUPTED, str(fifo)],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        before = int(script.stdout.readline())  # the script's threads before it saves
        # The save writes on a thread of its own: once that thread is there, the save is
        # waiting for a reader, or for room in the pipe (750,054 bytes do not fit).
        deadline = time.monotonic() + 60
        while threads_of(script.pid) <= before and time.monotonic() < deadline:
            time.sleep(0.01)
        assert threads_of(script.pid) > before
        sent = time.monotonic()
        script.send_signal(signal.SIGINT)
        out, err = script.communicate(timeout=60)
        took = time.monotonic() - sent
        assert script.returncode == 0, err
        assert out == "interrupted\n", (out, err)
        print(f"KeyboardInterrupt after {took:.3f} s ({reader})")
    finally:
        if held is not None:
            os.close(held)
    # Nothing was left behind: no file beside the pipe, and no writer holding it open.
    assert os.listdir(tmp_path) == ["fifo"]
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        assert os.read(fd, 1) == b""
    finally:
        os.close(fd)


def test_self_test_draws_every_reference_figure_as_the_reference_unit():
    result = gratings.self_test()
    assert result.figures == len(gratings._gratings.REFERENCE_FIGURES) > 60
    assert result.differ == [] and result.ok
    # The same table as gratings-render's, in the same order.
    listed = subprocess.run([RENDER, "--reference-figures"], check=True, capture_output=True,
                            text=True).stdout.splitlines()
    assert listed == [f"{name}\t{options}"
                      for name, options, *_ in gratings._gratings.REFERENCE_FIGURES]


def test_self_test_names_a_figure_that_differs(monkeypatch):
    figures = list(gratings._gratings.REFERENCE_FIGURES)
    name, options, texts, keep_partial, stop, digest = figures[0]
    figures[0] = (name, options, texts, keep_partial, stop, digest[::-1])
    stopped = next(i for i, f in enumerate(figures) if f[4] == "EZeroDivide")
    figures[stopped] = figures[stopped][:4] + ("EInvalidOp",) + figures[stopped][5:]
    monkeypatch.setattr(gratings._gratings, "REFERENCE_FIGURES", tuple(figures))
    result = gratings.self_test()
    assert result.differ == [name, figures[stopped][0]]
    assert not result.ok
