"""The HTML that shows figures in a notebook pixel for pixel (gratings.Figure, gratings.Grid).

Each figure is an <img> of its PNG file, drawn with `image-rendering: pixelated`, that a small
script sizes and places so that every figure pixel covers a k x k square of device pixels,
never resampled, at any device-pixel ratio r (k is the whole part of r, and at least 1, so a
figure keeps about the size it has at a ratio of 1):

- Chromium and WebKit lay out in units of 1/64 page pixel. The image's width and height are
  500 k / r page pixels rounded up to a layout unit: k times 500 device pixels, or at most one
  layout unit more (only the sliver past the far edges is blended).
- Its corner is moved (position: relative, left and top) to the nearest place at or after its
  own where both of its device coordinates are whole.
- It is fitted again whenever the ratio changes (zoom, another screen), the page is resized or
  scrolled, fonts load, or the figures' element changes its size or is shown again (a notebook
  may take an output out of the page while it is scrolled away, and put it back). The script
  keeps listening for as long as the page lives, since an output taken out may come back.

Without the script (an output that a notebook shows without running its scripts, or a static
HTML export viewed as such), each image is 500 x 500 page pixels, which is exact at every whole
ratio (1, 2, 3, ...). Texts are shown as text: every caption is HTML-escaped.
"""

import base64 as _base64
import html as _html
import uuid as _uuid
from typing import Sequence as _Sequence

_SIDE = 500  # the figure's width and height, in pixels

# Fits every <img> inside the element with the id given, as the module comment says.
_FIT_SCRIPT = """\
(function (id) {
  'use strict';
  var unit = 1 / 64;
  var root = document.getElementById(id);
  if (!root || !window.ResizeObserver) return;
  var images = Array.prototype.slice.call(root.getElementsByTagName('img'));
  function grid(ratio) {
    for (var units = 1; units <= 64 * 64; ++units) {
      var device = units * unit * ratio;
      if (Math.abs(device - Math.round(device)) < 1e-6) return units * unit;
    }
    return 1;
  }
  function toUnits(pixels) { return Math.ceil(pixels / unit - 1e-6) * unit; }
  function fit() {
    if (!root.isConnected) return;
    var ratio = window.devicePixelRatio || 1;
    var k = Math.max(1, Math.floor(ratio));
    var side = toUnits(@SIDE@ * k / ratio) + 'px';
    images.forEach(function (img) {
      img.style.width = side;
      img.style.height = side;
      img.style.left = img.style.top = '0px';
    });
    var step = grid(ratio);
    images.forEach(function (img) {
      var corner = img.getBoundingClientRect();
      function shift(at) { return toUnits(Math.ceil(at / step - 1e-6) * step - at); }
      img.style.left = shift(corner.left + window.scrollX) + 'px';
      img.style.top = shift(corner.top + window.scrollY) + 'px';
    });
  }
  function watchRatio() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
        .addEventListener('change', ratioChanged, {once: true});
  }
  function ratioChanged() { watchRatio(); fit(); }
  var resized = new ResizeObserver(fit);
  watchRatio();
  resized.observe(document.documentElement);
  resized.observe(root);
  window.addEventListener('resize', fit);
  document.addEventListener('scroll', fit, true);
  if (document.fonts) document.fonts.addEventListener('loadingdone', fit);
  fit();
})(@ID@);
""".replace("@SIDE@", str(_SIDE))


def _image(png: bytes, alt: str) -> str:
    source = "data:image/png;base64," + _base64.b64encode(png).decode("ascii")
    # Every size is given inline, so that a notebook's own rules for images (max-width: 100%,
    # height: auto) never scale the figure.
    return (f'<img src="{source}" alt="{_html.escape(alt)}" width="{_SIDE}" height="{_SIDE}" '
            f'style="display: block; position: relative; width: {_SIDE}px; '
            f'height: {_SIDE}px; max-width: none; max-height: none; margin: 0; padding: 0; '
            f'border: 0; image-rendering: pixelated">')


def figures_html(figures: _Sequence[tuple[bytes, str]], columns: int) -> str:
    """The HTML of the figures (each its PNG file and its caption), `columns` to a row."""
    element_id = "gratings-" + _uuid.uuid4().hex
    cells = []
    for png, caption in figures:
        cells.append(
            '<figure style="margin: 0; padding: 0">' + _image(png, caption) +
            '<figcaption style="font-family: monospace; font-size: 12px; margin-top: 4px; '
            f'white-space: pre-wrap; overflow-wrap: anywhere">{_html.escape(caption)}'
            '</figcaption></figure>')
    return (f'<div id="{element_id}" style="display: grid; grid-template-columns: '
            f'repeat({columns}, max-content); gap: 16px; align-items: start">' +
            "".join(cells) + "</div><script>" +
            _FIT_SCRIPT.replace("@ID@", repr(element_id)) + "</script>")
