// The page's window, Form1: the figure drawn from the twelve fields and the pattern group,
// redrawn by "manual draw", Enter and a change of pattern, saved by "manual save" and the
// File menu, and every error shown in the error box.
//
// Keys: Enter (without Shift, Ctrl or Alt) in a field or on a pattern item draws, and on a
// button presses that button; Tab and Shift+Tab walk the controls in the window's order and
// wrap around; the arrow keys move within the pattern group and choose the item they reach;
// Alt+C, or C on a button or a pattern item, closes the page where the browser lets a script
// close it (a window that a script opened), and elsewhere (an ordinary tab) says in the error
// box that the browser keeps the tab open; Escape closes the error box and the save dialog.
// F10 or Alt+F opens the File menu with its first item focused; in it the up and down arrows
// move, Enter chooses, Escape or Tab closes it and the focus goes back where it was.
//
// The address names the figure: its fragment holds the texts under the renderer's option names,
// URL-encoded (index.html#pattern=plaid&radius=150&inset-period=%248). The page opens with the
// default figure, then puts the fragment's texts into their fields and the pattern group, as
// if typed, and draws: a text that does not convert shows the error box, the default figure
// staying. So does a fragment the user changes. Every figure drawn writes its nine texts into
// the fragment, replacing the address rather than adding to the history, so that the address
// always names what is on the screen. Names that are no option are passed over.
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

  // The renderer's option name of a parameter: "insetPeriod" -> "inset-period".
  const optionName = (parameter) => parameter.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);
  const kOptionField = new Map(kReadingOrder.filter(([, parameter]) => parameter !== null)
      .map(([id, parameter]) => [optionName(parameter), byId(id)]));

  // The texts the address's fragment gives, by option name, in its order. A part whose
  // escapes are not well formed is taken as it stands, to be shown as typed.
  function textsInAddress() {
    const texts = [];
    for (const part of window.location.hash.slice(1).split('&')) {
      const equals = part.indexOf('=');
      if (equals < 0) continue;
      const decoded = (text) => {
        try {
          return decodeURIComponent(text);
        } catch {
          return text;
        }
      };
      texts.push([decoded(part.slice(0, equals)), decoded(part.slice(equals + 1))]);
    }
    return texts;
  }

  // Puts the address's texts into their fields and the pattern group; a pattern that is not
  // one of the words is the package's error for it.
  function takeAddress(texts) {
    let pattern = null;
    for (const [option, text] of texts) {
      if (option === 'pattern') pattern = text;
      else if (kOptionField.has(option)) kOptionField.get(option).value = text;
    }
    if (pattern === null) return;
    const index = kPatternNames.indexOf(pattern);
    if (index < 0) {
      gratings.draw({pattern});  // throws the pattern's ConvertError
      throw new Error(`unknown pattern '${pattern}'`);
    }
    radios[index].checked = true;
  }

  // Writes the figure's texts into the address's fragment, in place of what it held.
  function nameInAddress(params) {
    const fragment = Object.keys(gratings.defaults)
        .map((parameter) => `${optionName(parameter)}=${encodeURIComponent(params[parameter])}`)
        .join('&');
    window.history.replaceState(window.history.state, '', `#${fragment}`);
  }

  function redraw({address = true} = {}) {
    const params = readFigureParams();
    const figure = gratings.draw(params, {out: picture.data});
    context.putImageData(picture, 0, 0);
    shown = params;
    if (address) nameInAddress(params);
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

  // The browser lets a script close only a window that a script opened; in any other tab
  // window.close() does nothing, and the page says so rather than leave the key unanswered.
  function close() {
    window.close();
    if (!window.closed) {
      run(() => {
        throw new Error('The browser lets this page close only a window that a page opened; ' +
                        'close this tab from the browser (Ctrl+W)');
      });
    }
  }

  // The File menu: opened by a click on its title, or by F10 or Alt+F with its first item
  // focused; closed by a choice, a click elsewhere, Escape or Tab, the focus then going back
  // to where it was before the keys opened it.
  const menuTitle = byId('file1');
  const menuItems = byId('file1-items');
  const items = [...menuItems.querySelectorAll('[role=menuitem]')];
  let focusBeforeMenu = null;
  function openMenu(open) {
    menuItems.hidden = !open;
    menuTitle.setAttribute('aria-expanded', String(open));
    if (!open && focusBeforeMenu !== null) {
      if (menuItems.contains(document.activeElement) && focusBeforeMenu.isConnected) {
        focusBeforeMenu.focus();
      }
      focusBeforeMenu = null;
    }
  }
  function openMenuFromKeys() {
    focusBeforeMenu = document.activeElement instanceof HTMLElement ? document.activeElement
                                                                    : null;
    openMenu(true);
    items[0].focus();
  }
  menuTitle.addEventListener('click', () => openMenu(menuItems.hidden));
  document.addEventListener('pointerdown', (event) => {
    if (!menuItems.hidden && !event.target.closest('.menu')) openMenu(false);
  });
  menuTitle.parentElement.addEventListener('keydown', (event) => {
    const at = items.indexOf(event.target);
    if (event.key === 'Escape' || event.key === 'Tab') {
      event.preventDefault();
      openMenu(false);
    } else if (at >= 0 && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
      event.preventDefault();
      items[(at + (event.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length].focus();
    }
  });
  document.addEventListener('keydown', (event) => {
    const f10 = event.key === 'F10' && !event.shiftKey && !event.ctrlKey && !event.altKey &&
                !event.metaKey;
    const altF = event.code === 'KeyF' && event.altKey && !event.shiftKey && !event.ctrlKey &&
                 !event.metaKey;
    // Not while a dialog (the error box, the save dialog) holds the page.
    if ((f10 || altF) && document.querySelector('dialog[open]') === null) {
      event.preventDefault();
      if (menuItems.hidden) openMenuFromKeys();
      else openMenu(false);
    }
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

  // The address's figure, drawn over the default one, or its error shown.
  async function drawAddress(texts) {
    await run(() => {
      takeAddress(texts);
      redraw();
    });
  }
  window.addEventListener('hashchange', () => drawAddress(textsInAddress()));

  const linked = textsInAddress();
  if (linked.length === 0) {
    await run(redraw);
  } else {
    await run(() => redraw({address: false}));
    await drawAddress(linked);
  }
  form.removeAttribute('aria-busy');
  form.dataset.ready = '';
})();
