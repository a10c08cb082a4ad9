// Writes page/gratings-module.js: a classic script that carries the package's module files as
// texts, so that the page opened as a file can import them (see page/load-package.js). Run it
// again whenever the package is built.
//
// It sets window.gratingsModules to {entry, files}: `entry` the path of the package's main
// module, `files` each module's path (relative to the package folder) with its text and the
// relative imports it makes, as [specifier as written, path of the module imported].
//
// usage: node web/page/carry-package.mjs
import {readFileSync, renameSync, writeFileSync} from 'node:fs';
import {dirname, join, normalize} from 'node:path';
import {fileURLToPath} from 'node:url';

const page = dirname(fileURLToPath(import.meta.url));
const web = dirname(page);
const manifest = JSON.parse(readFileSync(join(web, 'package.json'), 'utf8'));
const entry = normalize(manifest.exports?.['.']?.default ?? manifest.main);

// A static import or export from a relative path, on a line of its own.
const kRelativeImport = /^\s*(?:import|export)\b[^'"]*?\bfrom\s*(['"])(\.{1,2}\/[^'"]+)\1/gm;

const files = {};
const waiting = [entry];
while (waiting.length > 0) {
  const path = waiting.pop();
  if (files[path] !== undefined) continue;
  const text = readFileSync(join(web, path), 'utf8');
  const imports = [];
  for (const match of text.matchAll(kRelativeImport)) {
    const imported = normalize(join(dirname(path), match[2]));
    imports.push([match[2], imported]);
    waiting.push(imported);
  }
  files[path] = {text, imports};
}

// JSON is a JavaScript literal, except for the two line separators older engines refuse in
// a string.
const literal = JSON.stringify({entry, files})
    .replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
const out = join(page, 'gratings-module.js');
writeFileSync(`${out}.tmp`,
              '// Made by page/carry-package.mjs from the package; not edited by hand.\n' +
              `window.gratingsModules = ${literal};\n`);
renameSync(`${out}.tmp`, out);
console.log(`carry-package: ${Object.keys(files).join(', ')} carried in ` +
            'web/page/gratings-module.js');
