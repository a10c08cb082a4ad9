// Writes page/gratings-module.js: a classic script that sets window.gratingsModuleText to the
// text of the package's module, so that the page opened as a file can import it (see
// page/load-package.js). Run it again whenever the package is built.
//
// usage: node web/page/carry-package.mjs
import {readFileSync, renameSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const page = dirname(fileURLToPath(import.meta.url));
const web = dirname(page);
const text = readFileSync(join(web, 'gratings.js'), 'utf8');
// JSON is a JavaScript string literal, except for two line separators that older engines
// refuse inside one.
const literal = JSON.stringify(text).replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
const out = join(page, 'gratings-module.js');
writeFileSync(`${out}.tmp`, `// Made by page/carry-package.mjs from gratings.js; not edited by hand.\n` +
                            `window.gratingsModuleText = ${literal};\n`);
renameSync(`${out}.tmp`, out);
