"""Figures for notebooks: gratings.figure() and gratings.grid(), their texts, pictures and files,
and their HTML, which a headless Chromium shows pixel for pixel at several device-pixel ratios."""

import base64
import html.parser
import io
import math
import os
import shutil
import subprocess

import numpy as np
import pytest
from PIL import Image

import gratings

RENDER = os.environ["GRATINGS_RENDER"]

FIGURES = [
    {},
    {"pattern": "plaid", "inset_period": "3", "radius": "150"},
    {"pattern": 2, "inset_low": 40, "background": "$80", "surround_period": 7},
]


def rendered_png(tmp_path, texts):
    out = tmp_path / "render.png"
    args = [RENDER, "--format", "png", "-o", str(out)]
    args += [f"--{key.replace('_', '-')}={value}" for key, value in texts.items()]
    subprocess.run(args, check=True, capture_output=True)
    return out.read_bytes()


@pytest.mark.parametrize("values", FIGURES, ids=repr)
def test_a_figure_holds_its_texts_picture_and_file(tmp_path, values):
    figure = gratings.figure(**values)
    gratings.save(tmp_path / "saved.png", **values)
    saved = (tmp_path / "saved.png").read_bytes()
    assert figure.texts == gratings.read_params(saved)
    assert figure.png == saved == figure._repr_png_()
    np.testing.assert_array_equal(figure.picture, gratings.draw(**values))
    assert not figure.picture.flags.writeable
    with pytest.raises(ValueError):
        figure.picture[0, 0, 0] = 1
    # Its files are the renderer's, by path and to a file object.
    texts = figure.texts
    assert figure.png == rendered_png(tmp_path, texts)
    figure.save(tmp_path / "again.bmp")
    memory = io.BytesIO()
    figure.save(memory, format="bmp")
    assert memory.getvalue() == (tmp_path / "again.bmp").read_bytes()
    gratings.save(tmp_path / "direct.bmp", **values)
    assert memory.getvalue() == (tmp_path / "direct.bmp").read_bytes()
    # Its repr makes the same figure again.
    again = eval(repr(figure), {"gratings": gratings})
    assert again == figure and hash(again) == hash(figure) and again.png == figure.png


def test_a_figure_refuses_what_draw_refuses():
    with pytest.raises(ValueError, match="radius: 'r' is not a number"):
        gratings.figure(radius="r")
    with pytest.raises(TypeError, match="radius takes an int or a str"):
        gratings.figure(radius=1.5)
    with pytest.raises(gratings.ZeroDivideError) as caught:
        gratings.figure(inset_period=0)
    with pytest.raises(gratings.ZeroDivideError) as drawn:
        gratings.draw(inset_period=0)
    assert str(caught.value) == str(drawn.value)
    np.testing.assert_array_equal(caught.value.picture, drawn.value.picture)


class Images(html.parser.HTMLParser):
    """The <img> elements of an HTML text, with their attributes, and the captions' texts."""

    def __init__(self):
        super().__init__()
        self.images = []
        self.captions = []
        self._in_caption = False

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.images.append(dict(attrs))
        self._in_caption = tag == "figcaption"

    def handle_data(self, data):
        if self._in_caption:
            self.captions.append(data)

    def handle_endtag(self, tag):
        self._in_caption = False


def parse(text):
    parser = Images()
    parser.feed(text)
    return parser


def test_the_html_holds_each_figures_exact_file_unscaled():
    figures = [gratings.figure(**values) for values in FIGURES]
    shown = parse(gratings.grid(figures, columns=2)._repr_html_())
    assert len(shown.images) == len(figures)
    for image, figure in zip(shown.images, figures):
        prefix = "data:image/png;base64,"
        assert image["src"].startswith(prefix)
        assert base64.b64decode(image["src"][len(prefix):]) == figure.png
        style = image["style"]
        # Without the fitting script: 500 x 500 page pixels, never scaled by a page's rules
        # for images, never smoothed.
        for rule in ("width: 500px", "height: 500px", "max-width: none", "max-height: none",
                     "image-rendering: pixelated"):
            assert rule in style
    assert shown.captions == ["the defaults", "pattern='plaid', inset_period='3', radius='150'",
                              "pattern='horizontal', inset_low='40', surround_period='7', "
                              "background='$80'"]
    one = parse(figures[1]._repr_html_())
    assert len(one.images) == 1 and one.captions == [shown.captions[1]]


def test_a_grid_takes_figures_and_a_column_count():
    figures = [gratings.figure(inset_period=p) for p in (4, 8)]
    made = gratings.grid(iter(figures), columns=5)
    assert made.figures == tuple(figures) and made.columns == 5
    assert "repeat(5, max-content)" in made._repr_html_()
    with pytest.raises(TypeError, match="grid\\(\\) takes gratings.figure\\(\\) values, not dict"):
        gratings.grid([{"inset_period": 8}])
    for columns in (0, -1, 1.5, True):
        with pytest.raises(ValueError, match="columns takes a whole number"):
            gratings.grid(figures, columns=columns)


def find(shot, expected):
    """The place of `expected` in `shot`, pixel for pixel, or None."""
    h, w = expected.shape[:2]
    candidates = (shot[:shot.shape[0] - h + 1, :shot.shape[1] - w + 1] == expected[0, 0]).all(axis=2)
    for y, x in zip(*np.nonzero(candidates)):
        if np.array_equal(shot[y:y + h, x:x + w], expected):
            return y, x
    return None


CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")

# Ratios whose page pixels fall between device pixels (1.25, 1.5, 2.25) and whole ones.
RATIOS = ["1.25", "1.5", "2", "2.25", "3"]


@pytest.mark.skipif(CHROMIUM is None, reason="no Chromium to show the HTML in")
@pytest.mark.parametrize("ratio", RATIOS)
def test_chromium_shows_every_figure_of_a_grid_pixel_for_pixel(tmp_path, ratio):
    figures = [gratings.figure(pattern="plaid", inset_period=3, radius=150),
               gratings.figure(pattern="vertical", inset_period=5, surround_period=7,
                               inset_low=30)]
    # A margin of a fraction of a pixel, so that the figures start between device pixels.
    page = tmp_path / "page.html"
    page.write_text("<!doctype html><html><body style='margin: 13.3px'><p>A grid</p>" +
                    gratings.grid(figures, columns=2)._repr_html_() + "</body></html>")
    shot = tmp_path / "shot.png"
    run = subprocess.run(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
         f"--user-data-dir={tmp_path / 'profile'}", f"--force-device-scale-factor={ratio}",
         "--window-size=1200,700", f"--screenshot={shot}", page.as_uri()],
        capture_output=True, text=True, timeout=120, check=False)
    assert shot.exists(), run.stderr
    with Image.open(shot) as image:
        assert image.size == (round(1200 * float(ratio)), round(700 * float(ratio)))
        pixels = np.asarray(image.convert("RGB"))
    k = max(1, math.floor(float(ratio)))  # device pixels per figure pixel, each way
    places = [find(pixels, np.repeat(np.repeat(f.picture, k, 0), k, 1)) for f in figures]
    assert None not in places, places
    assert places[0][0] == places[1][0] and places[0][1] < places[1][1]  # side by side
