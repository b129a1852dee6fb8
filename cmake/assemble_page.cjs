// Puts the web page together as one file that needs nothing else: the
// page's HTML with its style and script; what the form is drawn from, which
// the compiled program says here, so the page draws its form before its
// first paint; the worker's script (fflate's browser build, which packs a
// patch, the module's JavaScript and the worker's own); and the module's
// WebAssembly, gzip-compressed and in base64, which the page's browser
// decompresses itself (DecompressionStream) and hands to the worker once.
//   node assemble_page.cjs velmora-page.js src/web/page .../fflate/umd/index.js velmora-randomizer.html
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const [modulePath, pageFolder, zipLibraryPath, outputPath] = process.argv.slice(2);

function fail(message) {
  console.error('assemble_page: ' + message);
  process.exit(1);
}

if (!fs.existsSync(zipLibraryPath))
  fail(`no zip library at ${zipLibraryPath}: install fflate with npm ci in tests/web (bash tools/install_deps.sh page)`);

const read = (file) => fs.readFileSync(file, 'utf8');
const wasmPath = modulePath.replace(/\.js$/, '.wasm');
const wasm = fs.readFileSync(wasmPath);

// Inside a script element these would end it early, or change how the
// browser reads the rest of it.
function scriptText(name, text) {
  const lower = text.toLowerCase();
  for (const breaker of ['</script', '<!--'])
    if (lower.includes(breaker)) fail(`${name} holds "${breaker}", which would end its script element`);
  return text;
}

async function main() {
  const velmora = await require(path.resolve(modulePath))({ wasmBinary: wasm });
  // JSON as the page reads it; "<" escaped, so no text of it can end its element.
  const description = JSON.stringify(JSON.parse(velmora.ccall('velmora_describe', 'string', [], [])))
    .replace(/</g, '\\u003c');
  const slots = {
    STYLE: read(path.join(pageFolder, 'page.css')),
    DESCRIPTION: description,
    MODULE: zlib.gzipSync(wasm, { level: 9 }).toString('base64'),
    WORKER_SCRIPT: scriptText('the worker\'s script', [read(zipLibraryPath), read(modulePath),
      read(path.join(pageFolder, 'worker.js'))].join('\n')),
    PAGE_SCRIPT: scriptText('the page\'s script', read(path.join(pageFolder, 'page.js'))),
  };
  let html = read(path.join(pageFolder, 'page.html'));
  for (const [slot, text] of Object.entries(slots)) {
    const marker = `@VELMORA_${slot}@`;
    if (!html.includes(marker)) fail(`page.html has no ${marker}`);
    html = html.split(marker).join(text);
  }
  fs.writeFileSync(outputPath, html);
}

main().catch((error) => fail(String(error && error.stack || error)));
