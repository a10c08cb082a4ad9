// The gratings package for this page: window.gratingsPackage, a promise of its module (draw,
// bmp, png, ConvertError, ...).
//
// Served by a web server, the page imports the package's module file. Opened as a file (a
// file: URL), the browser refuses to import any module file: a file: page has no origin that
// a module could share. There it loads the classic script page/gratings-module.js, which
// page/carry-package.mjs makes from the package and which sets window.gratingsModules to the
// texts of the package's modules; each is imported from a blob: URL, the modules it imports
// first, with the specifiers of those imports replaced by their blob: URLs.
'use strict';

window.gratingsPackage = (() => {
  if (location.protocol !== 'file:') return import('../index.js');
  const carrier = document.createElement('script');
  carrier.src = new URL('gratings-module.js', document.currentScript.src).href;
  const carried = new Promise((resolve, reject) => {
    carrier.onload = () => resolve(window.gratingsModules);
    carrier.onerror = () => reject(new Error(
        'page/gratings-module.js is missing: build the package with scripts/web.sh and run ' +
        'node web/page/carry-package.mjs, or serve this folder and open the page from the ' +
        'server'));
  });
  document.head.append(carrier);
  return carried.then(importCarried);
})();

// The carried package's main module, imported with the modules it imports.
function importCarried({entry, files}) {
  const urls = new Map();
  const urlOf = (path) => {
    if (!urls.has(path)) {
      const {text, imports} = files[path];
      let linked = text;
      for (const [specifier, imported] of imports) {
        const url = urlOf(imported);
        for (const quote of ['\'', '"']) {
          linked = linked.split(quote + specifier + quote).join(quote + url + quote);
        }
      }
      urls.set(path, URL.createObjectURL(new Blob([linked], {type: 'text/javascript'})));
    }
    return urls.get(path);
  };
  return import(urlOf(entry)).finally(() => {
    for (const url of urls.values()) URL.revokeObjectURL(url);
  });
}
