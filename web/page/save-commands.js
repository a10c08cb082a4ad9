// Save and Save As, and the remembered file name.
//
// Save As asks for a file name and a type in the save dialog (the remembered ones filled in);
// once accepted they are remembered, and the file is saved. Save saves under the remembered
// name at once, or runs Save As while there is none. Cancel (or Escape) saves nothing and
// leaves what was remembered; so does a name too long for the browser to download under,
// which Save As refuses with a message. Saving is a download: the file gets the name exactly as typed,
// no extension added, and holds the picture as it stands, in the chosen type whatever the
// name's extension. Nothing is kept between visits of the page.
'use strict';

window.SaveCommands = (() => {
  let remembered = null;  // {name, type} of the last accepted Save As

  // Resolves to the {name, type} accepted in the save dialog, or null when it was cancelled.
  function ask(previous) {
    const dialog = document.getElementById('SaveDialog1');
    const name = document.getElementById('SaveDialog1-name');
    const type = document.getElementById('SaveDialog1-type');
    const focused = document.activeElement;
    name.value = previous ? previous.name : '';
    type.value = previous ? previous.type : 'bmp';
    dialog.returnValue = '';
    return new Promise((resolve) => {
      // The close event comes after the dialog has closed; "settled" tells when the focus is
      // back.
      dialog.dataset.settled = 'false';
      dialog.addEventListener('close', () => {
        if (focused instanceof HTMLElement && focused.isConnected) focused.focus();
        dialog.dataset.settled = 'true';
        resolve(dialog.returnValue === 'save' ? {name: name.value, type: type.value} : null);
      }, {once: true});
      dialog.showModal();
      name.focus();
      name.select();
    });
  }

  function download(bytes, name) {
    // As plain bytes, so that the browser neither adds an extension nor opens the file.
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    // Freed a minute later, long after the browser has started the download.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // `encode(type)` gives the picture's bytes as a 'bmp' or 'png' file.
  async function save(encode) {
    if (remembered === null) return saveAs(encode);
    download(encode(remembered.type), remembered.name);
  }

  // Chromium downloads into "<name>.crdownload" first, so on a file system whose names hold
  // 255 bytes (Linux, macOS) it cancels, without a word, a download whose name takes more
  // than 244 bytes of UTF-8. Such a name is refused here, with a message, before anything is
  // remembered.
  const kLongestName = 244;
  const utf8Length = (text) => new TextEncoder().encode(text).length;

  async function saveAs(encode) {
    const chosen = await ask(remembered);
    if (chosen === null) return;
    const length = utf8Length(chosen.name);
    if (length > kLongestName) {
      throw new Error(`The file name is too long: it takes ${length} bytes, and the browser ` +
                      `cancels a download whose name takes more than ${kLongestName}`);
    }
    remembered = chosen;
    return save(encode);
  }

  return {save, saveAs, remembered: () => remembered};
})();
