// A canvas that shows a figure pixel for pixel on the screen: each figure pixel a k x k square
// of device pixels, never resampled, at any device-pixel ratio. k is the whole part of the
// ratio, and at least 1, so that the figure keeps about the size it has at a ratio of 1.
//
// Chromium (and WebKit) place and size elements in layout units of 1/64 page pixel, and draw
// a canvas's edges blended where they fall inside a device pixel. So the canvas is moved (by
// its left and top) to the nearest place at or after its own where both its corner's device
// coordinates are whole, and made as large as k times its width and height in device pixels,
// or at most one layout unit larger: every figure pixel then covers whole device pixels, and
// only the sliver past the far edges is blended.
//
// DevicePixels.fit(canvas) fits the canvas (whose width and height are the figure's) and
// returns its width in page pixels. DevicePixels.keepFitted(canvas, fitted) fits it now and
// again whenever the canvas may have moved or the ratio changed (zoom, another screen, the
// window or the page resized, fonts loaded), calling fitted(width) each time, until the canvas
// has left the page.
// A classic script, so that a page opened as a file can load it.
'use strict';

window.DevicePixels = (() => {
  const kLayoutUnit = 1 / 64;

  // The smallest step of page pixels, in layout units, that is a whole number of device
  // pixels (within a rounding error of the ratio); one page pixel where none up to 64 page
  // pixels is.
  function deviceGrid(ratio) {
    for (let units = 1; units <= 64 * 64; ++units) {
      const device = units * kLayoutUnit * ratio;
      if (Math.abs(device - Math.round(device)) < 1e-6) return units * kLayoutUnit;
    }
    return 1;
  }

  function fit(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const k = Math.max(1, Math.floor(ratio));
    const toUnits = (pixels) => Math.ceil(pixels / kLayoutUnit - 1e-6) * kLayoutUnit;
    const width = toUnits(canvas.width * k / ratio);
    canvas.style.width = `${width}px`;
    canvas.style.height = `${toUnits(canvas.height * k / ratio)}px`;
    canvas.style.imageRendering = 'pixelated';
    if (getComputedStyle(canvas).position === 'static') canvas.style.position = 'relative';
    canvas.style.left = canvas.style.top = '0px';
    const grid = deviceGrid(ratio);
    const corner = canvas.getBoundingClientRect();
    const shift = (at) => toUnits(Math.ceil(at / grid - 1e-6) * grid - at);
    canvas.style.left = `${shift(corner.left + window.scrollX)}px`;
    canvas.style.top = `${shift(corner.top + window.scrollY)}px`;
    return width;
  }

  function keepFitted(canvas, fitted = () => {}) {
    let ratioQuery = null;
    const resized = new ResizeObserver(() => refit());
    const stop = () => {
      ratioQuery.removeEventListener('change', ratioChanged);
      resized.disconnect();
      document.fonts.removeEventListener('loadingdone', refit);
      window.removeEventListener('resize', refit);
    };
    function refit() {
      if (canvas.isConnected) fitted(fit(canvas));
      else stop();
    }
    function watchRatio() {
      ratioQuery = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      ratioQuery.addEventListener('change', ratioChanged, {once: true});
    }
    function ratioChanged() {
      watchRatio();
      refit();
    }
    watchRatio();
    resized.observe(document.documentElement);
    document.fonts.addEventListener('loadingdone', refit);
    window.addEventListener('resize', refit);
    refit();
  }

  return {fit, keepFitted};
})();
