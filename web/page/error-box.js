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
// A text too long to be seen whole scrolls, and a line above it shows its start and its end at
// once, the middle left out.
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

  // The text as its parts: the program's words as text, the outside text in an isolate.
  function parts(text) {
    const quoted = quotedTextIn(text);
    if (quoted === null) return {before: text, outside: null, after: ''};
    return quoted;
  }

  function isolated(text) {
    const isolate = document.createElement('bdi');
    isolate.textContent = text;
    return isolate;
  }

  // Characters taken from each end of a long text for its one-line view.
  const kSummaryEnd = 300;

  // `text` on one line: control characters and line breaks become spaces.
  const onOneLine = (text) => text.replace(/[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g, ' ');

  // The first and the last kSummaryEnd characters of `text`, cut at whole characters.
  function headOf(text) {
    const head = text.slice(0, kSummaryEnd);
    return /[\ud800-\udbff]$/.test(head) ? head.slice(0, -1) : head;
  }
  function tailOf(text) {
    const tail = text.slice(-kSummaryEnd);
    return tail.length < text.length && /^[\udc00-\udfff]/.test(tail) ? tail.slice(1) : tail;
  }

  // The one-line view of a text too long to be seen whole: its start and its end, the middle
  // left out, the outside text isolated in each.
  function fillSummary(summary, {before, outside, after}) {
    const start = summary.querySelector('.summary-start');
    const end = summary.querySelector('.summary-end > span');
    if (outside === null) {
      start.replaceChildren(onOneLine(headOf(before)));
      end.replaceChildren(onOneLine(tailOf(before)));
    } else {
      start.replaceChildren(before, isolated(onOneLine(headOf(outside))));
      end.replaceChildren(isolated(onOneLine(tailOf(outside))), after);
    }
  }

  function show(message) {
    const box = document.getElementById('ErrorBox');
    const area = document.getElementById('ErrorBox-text');
    const summary = document.getElementById('ErrorBox-summary');
    const previous = document.activeElement;
    const text = parts(boxText(message));
    area.replaceChildren(text.before);
    if (text.outside !== null) area.append(isolated(text.outside), text.after);
    summary.hidden = true;
    return new Promise((resolve) => {
      // The close event comes after the box has closed; "settled" tells when the focus is back.
      box.dataset.settled = 'false';
      box.addEventListener('close', () => {
        if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
        box.dataset.settled = 'true';
        resolve();
      }, {once: true});
      box.showModal();
      // Too long to be seen whole: the area scrolls, and the line above shows both ends.
      if (area.scrollHeight > area.clientHeight) {
        fillSummary(summary, text);
        summary.hidden = false;
      }
      document.getElementById('ErrorBox-ok').focus();
    });
  }
  return {show};
})();
