// The page's window, Form1: the figure drawn from the twelve fields and the pattern group,
// redrawn by "manual draw", Enter and a change of pattern, saved by "manual save" and the
// File menu, and every error shown in the error box.
//
// Keys: Enter (without Shift, Ctrl or Alt) in a field or on a pattern item draws, and on a
// button presses that button; Tab and Shift+Tab walk the controls in the window's order and
// wrap around; the arrow keys move within the pattern group and choose the item they reach;
// Alt+C, or C on a button or a pattern item, closes the page where the browser lets a script
// close it (a window that a script opened); Escape closes the error box and the save dialog.
//
// When the first figure has been painted, #Form1 gets the attribute data-ready; its attribute
// data-figures counts the figures painted, so that a script can wait for a redraw.
'use strict';

(async () => {
  // The twelve fields in the order a redraw reads them, with the parameter each sets; four
  // set nothing but are converted all the same, so that a text in them that is not a whole
  // number stops the redraw where it stands in this order.
  const kReadingOrder = [
    ['Edit7', 'insetLow'], ['Edit8', 'insetHigh'], ['Edit10', 'surroundLow'],
    ['Edit11', 'surroundHigh'], ['Edit9', 'insetPeriod'], ['Edit12', 'surroundPeriod'],
    ['Edit1', null], ['Edit3', null], ['Edit5', 'radius'], ['Edit6', 'background'],
    ['Edit2', null], ['Edit4', null],
  ];
  const kPatternNames = ['plaid', 'vertical', 'horizontal'];
  const kSide = 500;

  const byId = (id) => document.getElementById(id);
  const form = byId('Form1');
  const canvas = byId('figure');
  const context = canvas.getContext('2d', {alpha: false});
  const fields = kReadingOrder.map(([id]) => byId(id));
  const radios = [...document.querySelectorAll('#RadioGroup1 input[type=radio]')];
  const firstStop = byId('Button1');
  const lastStop = byId('Edit12');

  for (const field of fields) {
    field.type = 'text';
    field.spellcheck = false;
    field.autocomplete = 'off';
  }

  // A label is as wide as its word in Impact; in a wider face in its place, the word is
  // narrowed to that width.
  for (const label of document.querySelectorAll('.label')) {
    const room = parseFloat(label.style.width);
    if (label.scrollWidth > room) label.style.transform = `scaleX(${room / label.scrollWidth})`;
  }

  // The figure pixel for pixel on the screen (page/device-pixels.js). Below a device-pixel
  // ratio of 1 it is wider than its 500-pixel area, which then grows to it, and the panel
  // beside it moves right by the difference.
  window.DevicePixels.keepFitted(canvas, (width) => {
    const area = byId('Image1');
    area.style.width = area.style.height = `${Math.max(kSide, width)}px`;
    byId('client').style.setProperty('--picture-extra', `${Math.max(0, width - kSide)}px`);
  });

  // The page's own trouble (no package), in the error box too.
  let gratings;
  try {
    gratings = await window.gratingsPackage;
  } catch (error) {
    await window.ErrorBox.show(String(error && error.message || error));
    return;
  }

  // The parameters as texts, exactly as the fields hold them, and the pattern's name; throws
  // the conversion error of the first field in the reading order that does not convert (the
  // package converts each, also those that feed no parameter).
  function readFigureParams() {
    const params = {};
    for (const [index, [, parameter]] of kReadingOrder.entries()) {
      const text = fields[index].value;
      gratings.convert(text);
      if (parameter !== null) params[parameter] = text;
    }
    params.pattern = kPatternNames[radios.findIndex((radio) => radio.checked)];
    return params;
  }

  // The parameters of the picture as it stands: a redraw whose fields do not convert leaves
  // it as it was; one that stops part-way leaves what it painted.
  let shown = null;
  // Every figure is drawn into this one picture's pixels: no new megabyte a redraw.
  const picture = new ImageData(kSide, kSide);

  function redraw() {
    const params = readFigureParams();
    const figure = gratings.draw(params, {out: picture.data});
    context.putImageData(picture, 0, 0);
    shown = params;
    form.dataset.figures = String(Number(form.dataset.figures || 0) + 1);
    if (figure.error !== null) throw figure.error;
  }

  // The picture as it stands, as a file of `type`, 'bmp' or 'png'.
  function encode(type) {
    const keep = {keepPartial: true};
    return type === 'png' ? gratings.png(shown, keep) : gratings.bmp(shown, keep);
  }

  // Runs a command; an error it ends with is shown in the error box.
  async function run(command) {
    try {
      await command();
    } catch (error) {
      await window.ErrorBox.show(String(error && error.message !== undefined ? error.message
                                                                             : error));
    }
  }

  function close() {
    window.close();  // a no-op where the browser does not let the page close its window
  }

  // The File menu: opened by a click on its title, closed by a choice, a click elsewhere or
  // Escape.
  const menuTitle = byId('file1');
  const menuItems = byId('file1-items');
  function openMenu(open) {
    menuItems.hidden = !open;
    menuTitle.setAttribute('aria-expanded', String(open));
  }
  menuTitle.addEventListener('click', () => openMenu(menuItems.hidden));
  document.addEventListener('pointerdown', (event) => {
    if (!menuItems.hidden && !event.target.closest('.menu')) openMenu(false);
  });
  menuTitle.parentElement.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') openMenu(false);
  });
  const menuCommand = (id, command) => byId(id).addEventListener('click', () => {
    openMenu(false);
    run(command);
  });
  menuCommand('save1', () => window.SaveCommands.save(encode));
  menuCommand('saveas1', () => window.SaveCommands.saveAs(encode));

  byId('Button1').addEventListener('click', () => run(redraw));
  byId('Button2').addEventListener('click', () => run(() => window.SaveCommands.saveAs(encode)));
  byId('BitBtn1').addEventListener('click', close);
  // A change of pattern by the user: a click on another item or an arrow key.
  for (const radio of radios) radio.addEventListener('change', () => run(redraw));

  form.addEventListener('keydown', (event) => {
    const target = event.target;
    const modified = event.shiftKey || event.ctrlKey || event.altKey || event.metaKey;
    // The client area's controls; the menu's items are none of them.
    const inClient = target instanceof Element && target.closest('#client') !== null;
    const onButton = inClient && target instanceof HTMLButtonElement;
    const onItem = inClient && target instanceof HTMLInputElement && target.type === 'radio';
    const onField = inClient && target instanceof HTMLInputElement && target.type === 'text';
    if (event.key === 'Enter') {
      if (modified) {
        event.preventDefault();  // presses no button
      } else if (onField || onItem) {
        event.preventDefault();
        firstStop.click();  // the default button
      }
    } else if (event.key === 'Tab' && !event.ctrlKey && !event.altKey) {
      const wrapTo = event.shiftKey ? (target === firstStop ? lastStop : null)
                                    : (target === lastStop ? firstStop : null);
      if (wrapTo !== null) {
        event.preventDefault();
        wrapTo.focus();
      }
    } else if (event.code === 'KeyC' && !event.ctrlKey && !event.metaKey &&
               (event.altKey || onButton || onItem)) {
      event.preventDefault();
      close();
    }
  });

  await run(redraw);
  form.removeAttribute('aria-busy');
  form.dataset.ready = '';
})();
