// The gratings package for this page: window.gratingsPackage, a promise of its module (draw,
// bmp, png, ConvertError, ...).
//
// Served by a web server, the page imports the package's module file. Opened as a file (a
// file: URL), the browser refuses to import any module file: a file: page has no origin that
// a module could share. There the classic script page/gratings-module.js, which
// page/carry-package.mjs makes from the package's module, has set window.gratingsModuleText
// to the module's text; imported from a blob: URL, that text is the same module.
'use strict';

window.gratingsPackage = (() => {
  if (location.protocol !== 'file:') return import('../gratings.js');
  const text = window.gratingsModuleText;
  if (typeof text !== 'string') {
    return Promise.reject(new Error(
        'page/gratings-module.js is missing: build the package with scripts/web.sh, or serve ' +
        'this folder and open the page from the server'));
  }
  const url = URL.createObjectURL(new Blob([text], {type: 'text/javascript'}));
  return import(url).finally(() => URL.revokeObjectURL(url));
})();
