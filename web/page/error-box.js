// The error box: how the page tells the user that a command stopped with an error.
//
// ErrorBox.show(message) shows the box modally (the rest of the page takes no input until it
// closes) with the caption, the error icon, the text and one OK button, and resolves once OK,
// Enter or Escape has closed it; the focus then goes back where it was.
//
// The text is the message with "." appended when the message is not empty and its last
// character is greater than "." (every letter, digit and non-ASCII character is). It is shown
// as plain text, exactly as given: it is set as text, never parsed as markup. The outside
// text a message quotes (a field's text) stands in an isolate of its own, so that it reads in
// its own direction and the program's words around it read in theirs, whatever directional
// controls it holds; the isolate adds no character, so what is copied is the text itself.
'use strict';

window.ErrorBox = (() => {
  // The text the box shows for `message`. The package's messages already end so; the rule
  // holds for any other message too.
  function boxText(message) {
    if (message.length === 0) return message;
    // Compared by UTF-16 code unit: a non-ASCII character's last unit is above "." as well.
    return message.charCodeAt(message.length - 1) > 0x2e ? message + '.' : message;
  }

  // The messages that quote an outside text, as the program's words before and after it.
  const kQuotingMessages = [
    {before: '\'', after: '\' は数値ではありません'},
  ];

  // {before, outside, after} when `text` is the box text of a quoting message, else null. Both
  // ends are matched, so the outside text may hold anything, those very words included.
  function quotedTextIn(text) {
    for (const words of kQuotingMessages) {
      // The message ends with these words, so the "." appended to it ends them here.
      const after = boxText(words.after);
      if (text.length >= words.before.length + after.length && text.startsWith(words.before) &&
          text.endsWith(after)) {
        return {
          before: words.before,
          outside: text.slice(words.before.length, text.length - after.length),
          after,
        };
      }
    }
    return null;
  }

  function fill(element, text) {
    const quoted = quotedTextIn(text);
    if (quoted === null) {
      element.textContent = text;
      return;
    }
    const isolate = document.createElement('bdi');
    isolate.textContent = quoted.outside;
    element.replaceChildren(quoted.before, isolate, quoted.after);
  }

  function show(message) {
    const box = document.getElementById('ErrorBox');
    const previous = document.activeElement;
    fill(document.getElementById('ErrorBox-text'), boxText(message));
    return new Promise((resolve) => {
      box.addEventListener('close', () => {
        if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
        resolve();
      }, {once: true});
      box.showModal();
      document.getElementById('ErrorBox-ok').focus();
    });
  }

  return {show};
})();
