// Puts the web page together as one file that needs nothing else: the
// page's HTML with its style and script, and its form drawn here from what
// the compiled program says it holds (so the page's first frame has the form
// without a script running), with the presets' values for the page's script;
// the worker's script; and the program for the worker, gzip-compressed in one
// piece and in base64, which the worker decompresses itself
// (DecompressionStream): the module's script, the zip library's (fflate's
// browser build, which packs a patch) and the module's WebAssembly.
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

// --- The form, as the page's script would draw it: each area a box with its
// switch first and its follow-ups folded below it; no white space between
// elements, but for the blank between a switch and its label. It is drawn in
// the state the page's script gives it at its start, the first preset's, as
// the script starts only after the first frame. Its fields keep no value
// across a reload (autocomplete off), so that frame always shows that state.

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
// Beyond ASCII a character is written as its reference: see asciiOnly.
const escaped = (text) => String(text).replace(/[&<>"']/g, (c) => ESCAPES[c])
  .replace(/[^\x00-\x7f]/gu, (c) => `&#${c.codePointAt(0)};`);

function tag(name, attributes, ...children) {
  const shown = Object.entries(attributes).map(([key, value]) => ` ${key}="${escaped(value)}"`).join('');
  return `<${name}${shown}>` + (name === 'input' ? '' : children.join('') + `</${name}>`);
}

// A switch is its box, then its label; a number its label, its field and
// its range. The hint and the message's box follow, and the field names
// the boxes that describe it.
function controlRow(control, values) {
  const id = 'setting-' + control.key.replace(/[^a-z0-9]/gi, '-');
  const value = values[control.key];
  if (value === undefined) fail(`the first preset gives no value for ${control.key}`);
  const label = tag('label', { for: id }, escaped(control.label));
  const hint = tag('span', { class: 'hint', id: id + '-hint' }, escaped(control.hint));
  const message = tag('span', { class: 'message', id: id + '-message', 'aria-live': 'polite' });
  if (control.kind === 'switch') {
    const input = tag('input', { id, 'data-key': control.key, type: 'checkbox', autocomplete: 'off',
      ...(value === 'true' ? { checked: '' } : {}), 'aria-describedby': `${id}-message ${id}-hint` });
    return tag('div', { class: 'control switch' }, input, ' ', label, hint, message);
  }
  const input = tag('input', { id, 'data-key': control.key, type: 'text', value, autocomplete: 'off',
    inputmode: control.kind === 'whole' ? 'numeric' : 'decimal', 'data-lowest': control.lowest,
    'data-highest': control.highest, 'aria-describedby': `${id}-message ${id}-range ${id}-hint` });
  const range = tag('span', { class: 'range', id: id + '-range' },
    escaped(control.lowest + ' to ' + control.highest + (control.kind === 'whole' ? ', a whole number' : '')));
  return tag('div', { class: 'control number' }, label, input, range, hint, message);
}

// An area with a switch of its own (a key ending ".enabled") is marked "on"
// while it is on, and its folded follow-ups are hidden while it is off.
function controlsHtml(controls, values) {
  const areas = new Map();
  for (const control of controls) {
    const area = control.area || 'other';
    if (!areas.has(area)) areas.set(area, { title: control.area_title, rows: [], enabled: undefined });
    areas.get(area).rows.push(controlRow(control, values));
    if (control.key.endsWith('.enabled') && areas.get(area).enabled === undefined)
      areas.get(area).enabled = values[control.key] === 'true';
  }
  return [...areas].map(([area, { title, rows, enabled }]) => {
    const [first, ...more] = rows;
    const folded = more.length === 0 ? ''
      : tag('details', enabled === false ? { hidden: '' } : {},
        tag('summary', {}, escaped('More ' + (title || 'other') + ' settings')), ...more);
    return tag('fieldset', { class: enabled ? 'area on' : 'area', 'data-area': area },
      tag('legend', {}, escaped(title || 'Other')), first, folded);
  }).join('');
}

function presetsHtml(presets) {
  return presets.map((preset, index) => {
    const id = 'preset-' + preset.name;
    return tag('li', {},
      tag('button', { type: 'button', id, 'aria-describedby': id + '-description', 'aria-pressed': String(index === 0) },
        escaped(preset.name)),
      tag('span', { class: 'hint', id: id + '-description' }, escaped(preset.description)));
  }).join('');
}

// The worker's program in one piece: the lengths of the two scripts (32
// bits each, little-endian), the scripts, then the WebAssembly.
function packed(moduleScript, zipScript) {
  const lengths = Buffer.alloc(8);
  lengths.writeUInt32LE(moduleScript.length, 0);
  lengths.writeUInt32LE(zipScript.length, 4);
  return Buffer.concat([lengths, moduleScript, zipScript, wasm]);
}

async function main() {
  const velmora = await require(path.resolve(modulePath))({ wasmBinary: wasm });
  const described = JSON.parse(velmora.ccall('velmora_describe', 'string', [], []));
  const first = described.presets[0];
  // What the page's script needs of it, as JSON the page reads; "<" escaped,
  // so no text of it can end its element, and all beyond ASCII.
  const description = JSON.stringify({ presets: described.presets, archive: described.archive })
    .replace(/[<\u0080-\uffff]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
  const slots = {
    STYLE: read(path.join(pageFolder, 'page.css')),
    PRESETS: presetsHtml(described.presets),
    CONTROLS: controlsHtml(described.controls, first.values),
    // The first preset chosen, its settings string in its field and in the
    // share link (as the page's script makes it, with no seed yet).
    FIRST_PRESET: escaped(first.name),
    FIRST_SETTINGS: escaped(first.settings),
    FIRST_LINK: escaped(new URLSearchParams({ settings: first.settings, seed: '' }).toString()),
    DESCRIPTION: description,
    MODULE: zlib.gzipSync(packed(fs.readFileSync(modulePath), fs.readFileSync(zipLibraryPath)), { level: 9 })
      .toString('base64'),
    WORKER_SCRIPT: scriptText('the worker\'s script', read(path.join(pageFolder, 'worker.js'))),
    PAGE_SCRIPT: scriptText('the page\'s script', read(path.join(pageFolder, 'page.js'))),
  };
  let html = read(path.join(pageFolder, 'page.html'));
  for (const [slot, text] of Object.entries(slots)) {
    const marker = `@VELMORA_${slot}@`;
    if (!html.includes(marker)) fail(`page.html has no ${marker}`);
    html = html.split(marker).join(text);
  }
  asciiOnly(html);
  fs.writeFileSync(outputPath, html);
}

// A page all in ASCII is kept one byte a character by the browser, as it
// reads it and in its script engine; a single other character makes it
// decode the whole page to two bytes a character, some milliseconds more
// before the first frame. Texts from the program are escaped above; one in
// the page's own files is written as an escape there.
function asciiOnly(html) {
  const beyond = html.search(/[^\x00-\x7f]/);
  if (beyond < 0) return;
  const line = html.slice(0, beyond).split('\n').length;
  fail(`the page holds "${html[beyond]}" (line ${line} of the page as put together): write it as an escape or a character reference`);
}

main().catch((error) => fail(String(error && error.stack || error)));
