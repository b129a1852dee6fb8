// The page's worker: it holds the compiled program (createVelmora, from the
// module's script that the page hands over with its WebAssembly), hands it
// the folder, calls it, and carries out on the real files the steps the run
// noted, in their order, saying the run's lines to the page as the work
// reaches them. It decides nothing about the game or the files: every rule is
// the program's.
'use strict';

let velmora = null;
let zipScript = null;

// A script of the worker's own, from its bytes.
function runScript(bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
  try {
    importScripts(url);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// The page's first message, out of its base64: the program, gzip-compressed
// in one piece, as cmake/assemble_page.cjs packs it: the lengths of the
// module's script and of the zip library's script (32 bits each,
// little-endian), those two scripts, and the module's WebAssembly.
async function load(gzipped) {
  const stream = new Response(gzipped).body.pipeThrough(new DecompressionStream('gzip'));
  const packed = new Uint8Array(await new Response(stream).arrayBuffer());
  const lengths = new DataView(packed.buffer, packed.byteOffset, 8);
  const moduleEnd = 8 + lengths.getUint32(0, true);
  const zipEnd = moduleEnd + lengths.getUint32(4, true);
  runScript(packed.subarray(8, moduleEnd));
  zipScript = packed.slice(moduleEnd, zipEnd);
  // Instantiated from the bytes as they lie, which nothing keeps after (the
  // module would keep a wasmBinary for its life, and copy it first).
  const wasm = packed.subarray(zipEnd);
  let instantiating = null;
  velmora = createVelmora({
    instantiateWasm(imports, instantiated) {
      instantiating = WebAssembly.instantiate(wasm, imports).then((made) => instantiated(made.instance, made.module));
      return {};
    },
  });
  await instantiating;
  await velmora;
}

// fflate, which packs a patch's zip, is evaluated only for a patch: its
// setup (loops that fill its tables, hot enough for the browser's optimizing
// compiler) raised a run's peak by 3 to 4 MiB that no other call needs.
function zipLibrary() {
  if (!self.fflate) runScript(zipScript);
  return self.fflate;
}

async function program() {
  return velmora;
}

function text(module, name, types = [], args = []) {
  return module.ccall(name, 'string', types, args);
}

// The browser's own decoder where it has one: atob's string of the whole
// module, read into bytes, leaves megabytes of heap behind.
function fromBase64(text) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const TYPES = { log: 'text/plain', report: 'text/html', spoiler: 'application/json' };

// The files the last run made: their bytes where they lie in the program's
// memory, each made a Blob by one copy, never text.
function madeFiles(module, result) {
  const starts = result.files.map((file, index) => module.ccall('velmora_file_data', 'number', ['number'], [index]));
  return result.files.map((file, index) => {
    const bytes = module.HEAPU8.subarray(starts[index], starts[index] + file.size);
    return { name: file.name, kind: file.kind, bytes, blob: () => new Blob([bytes], { type: TYPES[file.kind] }) };
  });
}

// What the page offers for the run's files: the zip of them all for a
// patch, else each file; the report again for "Show the spoiler".
function offered(module, result) {
  const made = madeFiles(module, result);
  const report = made.find((file) => file.kind === 'report');
  if (report) result.report = report.blob();
  if (result.zip) {
    const entries = {};
    for (const file of made) entries[file.name] = file.bytes;  // read where they lie: no call runs meanwhile
    return [{ name: result.zip, blob: new Blob([zipLibrary().zipSync(entries)], { type: 'application/zip' }) }];
  }
  return made.map((file) => ({ name: file.name, blob: file.kind === 'report' ? result.report : file.blob() }));
}

// Every entry of the folder as it is now: a file with its File (a snapshot
// the program reads from), a folder by its name.
async function listFolder(folder) {
  const entries = [];
  for await (const [name, handle] of folder.entries()) {
    if (handle.kind === 'file') entries.push({ name, file: await handle.getFile() });
    else entries.push({ name, folder: true });
  }
  return entries;
}

function handIn(module, entries, lockHeld) {
  module.velmoraHanded = [];
  module.ccall('velmora_clear_folder', null, [], []);
  for (const entry of entries) {
    if (entry.folder) {
      module.ccall('velmora_add_folder', null, ['string'], [entry.name]);
    } else {
      module.velmoraHanded.push(entry.file);
      module.ccall('velmora_add_file', null, ['string', 'number', 'number', 'number'],
        [entry.name, entry.file.size, entry.file.lastModified, module.velmoraHanded.length - 1]);
    }
  }
  module.ccall('velmora_set_lock_held', null, ['number'], [lockHeld ? 1 : 0]);
}

// Renames `from` over `to`. Where the browser has FileSystemHandle.move()
// it renames in one step; elsewhere `to` is written whole through a
// writable, which takes its place at once on close, and `from` removed.
async function rename(folder, from, to) {
  const source = await folder.getFileHandle(from);
  if (typeof source.move === 'function') {
    try {
      await source.move(to);
      return;
    } catch (error) {
      if (error.name !== 'NotSupportedError' && error.name !== 'InvalidModificationError') throw error;
    }
  }
  const target = await folder.getFileHandle(to, { create: true });
  const writable = await target.createWritable();
  await (await source.getFile()).stream().pipeTo(writable);
  await folder.removeEntry(from);
}

// The run's steps on the real folder, each awaited before the next. A file's
// writes go to a writable that keeps the file's data; the browser shows them
// in the file only when it closes, at the step that flushes or closes it,
// so a tab closed in between leaves the file as it was.
async function carryOut(folder, steps, reached) {
  const writables = new Map();
  const writable = async (name) => {
    if (!writables.has(name)) {
      const handle = await folder.getFileHandle(name);
      writables.set(name, await handle.createWritable({ keepExistingData: true }));
    }
    return writables.get(name);
  };
  const commit = async (name) => {
    const open = writables.get(name);
    if (!open) return;
    writables.delete(name);
    await open.close();
  };
  // Every file of the folder that the steps write is opened for writing
  // first: a file the browser will not let the page change stops the run
  // here, before its first step, with the folder as it was.
  const created = new Set(steps.filter((step) => step.op === 'create').map((step) => step.name));
  try {
    for (const step of steps)
      if (['write', 'resize', 'copy'].includes(step.op) && !created.has(step.name)) await writable(step.name);
  } catch (error) {
    for (const open of writables.values()) await open.abort().catch(() => {});
    error.beforeFirstStep = true;
    throw error;
  }
  for (const [index, step] of steps.entries()) {
    reached(index);
    switch (step.op) {
      case 'create':
        await folder.getFileHandle(step.name, { create: true });
        break;
      case 'write':
        await (await writable(step.name)).write({ type: 'write', position: step.offset, data: fromBase64(step.data) });
        break;
      case 'resize':
        await (await writable(step.name)).truncate(step.size);
        break;
      case 'copy': {
        const source = await (await folder.getFileHandle(step.from)).getFile();
        const target = await writable(step.name);
        const reader = source.slice(0, step.length).stream().getReader();
        let position = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          await target.write({ type: 'write', position, data: value });
          position += value.byteLength;
          reached(index, position / step.length);
        }
        await target.truncate(step.length);
        break;
      }
      case 'flush':
      case 'close':
        await commit(step.name);
        break;
      case 'rename':
        await commit(step.from);
        await commit(step.name);
        await rename(folder, step.from, step.name);
        break;
      case 'remove': {
        const open = writables.get(step.name);
        if (open) {
          writables.delete(step.name);
          await open.abort();
        }
        try {
          await folder.removeEntry(step.name);
        } catch (error) {
          if (error.name !== 'NotFoundError') throw error;
        }
        break;
      }
      default:
        throw new Error('unknown step ' + step.op);
    }
  }
  for (const name of [...writables.keys()]) await commit(name);
  reached(steps.length);
}

// Hands the run's lines to the page as the folder's work reaches the step
// each was said at; a long copy's share done goes with its line, at each
// whole percent.
function teller(request, result) {
  let told = 0;
  let last = null;
  let percent = -1;
  return (step, fraction) => {
    while (told < result.lines.length && result.lineSteps[told] <= step) {
      last = result.lines[told++];
      self.postMessage({ id: request.id, progress: last });
    }
    if (fraction === undefined || last === null || Math.floor(fraction * 100) === percent) return;
    percent = Math.floor(fraction * 100);
    self.postMessage({ id: request.id, progress: last, fraction });
  };
}

// Chromium writes a changed file through a swap file beside it
// ("GAME.PAC.crswap") and swaps it in when the writable closes; a tab closed
// or a browser ended in between leaves the swap file behind, as large as the
// file. Those of the tool's files (the program says which are) go while the
// page holds the archive's lock, when no writable of this page can be open on
// them.
async function removeSwapFiles(module, folder, archive) {
  const swap = '.crswap';
  const left = [];
  for await (const [name, handle] of folder.entries()) {
    if (handle.kind !== 'file' || !name.endsWith(swap)) continue;
    const swapped = name.slice(0, -swap.length);
    if (module.ccall('velmora_is_own_file', 'number', ['string', 'string'], [archive, swapped])) left.push(name);
  }
  for (const name of left) await folder.removeEntry(name).catch(() => {});
}

// The file as the run left it, as a Blob of slices of the files handed in
// and the bytes the run wrote: the archive is never read into memory.
function assembled(module, name) {
  const pieces = JSON.parse(text(module, 'velmora_pieces', ['string'], [name]));
  if (!pieces) return null;
  let zeros = null;  // made only for a file the run lengthened
  const parts = [];
  for (const piece of pieces) {
    if (piece.data !== undefined) {
      parts.push(fromBase64(piece.data));
    } else if (piece.handed !== undefined) {
      parts.push(module.velmoraHanded[piece.handed].slice(piece.offset, piece.offset + piece.length));
    } else {
      zeros = zeros || new Uint8Array(1 << 20);
      for (let left = piece.zeros; left > 0; left -= zeros.length) parts.push(zeros.subarray(0, Math.min(left, zeros.length)));
    }
  }
  return new Blob(parts, { type: 'application/octet-stream' });
}

// One call of the program on a folder: the page's folder (in place) or the
// files the player picked (downloads). The folder's Web Lock, named after
// its archive, is held from before the folder is read until its last step
// is carried out.
async function onFiles(request) {
  const module = await program();
  const race = request.race ? 1 : 0;
  const call = () => {
    if (request.call === 'patch')
      return text(module, 'velmora_patch', ['string', 'string', 'string', 'string', 'string', 'number'],
        [request.archive, request.settings, request.seed, request.gameId, request.discPath, race]);
    if (request.call === 'run')
      return text(module, 'velmora_run', ['string', 'string', 'string', 'number', 'number', 'number'],
        [request.archive, request.settings, request.seed, request.backup ? 1 : 0, request.dryRun ? 1 : 0, race]);
    if (request.call === 'inspect') return text(module, 'velmora_inspect', ['string'], [request.archive]);
    return text(module, request.call === 'restore' ? 'velmora_restore' : 'velmora_check', ['string'], [request.archive]);
  };
  if (request.picked) {
    const recordName = text(module, 'velmora_record_name', ['string'], [request.archive]);
    const entries = [{ name: request.archive, file: request.picked.archive }];
    if (request.picked.record) entries.push({ name: recordName, file: request.picked.record });
    handIn(module, entries, true);
    const result = JSON.parse(call());
    if (request.call === 'inspect') return result;
    teller(request, result)(Infinity);
    if (!result.ok) return result;
    // One zip of the files the program named and wrote (fflate only packs
    // them); else the archive and its record as the run left them.
    const files = offered(module, result);
    if (request.call !== 'patch' && request.call !== 'check') {
      files.unshift(...[
        { name: request.archive, blob: assembled(module, request.archive) },
        { name: recordName, blob: assembled(module, recordName) },
      ].filter((file) => file.blob));
    }
    result.files = files;
    return result;
  }
  const folder = request.folder;
  if (request.call === 'inspect') {
    // Read only: it needs no lock, and a run holding one is not waited for.
    handIn(module, await listFolder(folder), false);
    return JSON.parse(call());
  }
  return navigator.locks.request('velmora-randomizer:' + folder.name + '/' + request.archive, { ifAvailable: true },
    async (lock) => {
      if (lock !== null) await removeSwapFiles(module, folder, request.archive);
      handIn(module, await listFolder(folder), lock !== null);
      const result = JSON.parse(call());
      const steps = JSON.parse(text(module, 'velmora_steps'));
      result.steps = steps.length;
      const tell = teller(request, result);
      try {
        await carryOut(folder, steps, tell);
      } catch (error) {
        // The folder is where a killed run would have left it: the journal, if
        // the save had begun, puts it back at the next run.
        result.ok = false;
        result.lines = [];
        result.error = 'the browser refused a change to the folder (' + error.name + ': ' + error.message + '); ' +
          (error.beforeFirstStep ? 'nothing was written'
            : 'nothing more was written, and the next run on this folder puts the archive back as it was');
      }
      tell(Infinity);
      result.files = result.ok ? offered(module, result) : [];
      return result;
    });
}

async function answer(request) {
  const module = await program();
  switch (request.call) {
    case 'seed':
      return { seed: text(module, 'velmora_new_seed') };
    case 'fromControls':
      return JSON.parse(text(module, 'velmora_settings_from_controls', ['string'], [request.lines]));
    case 'toControls':
      return JSON.parse(text(module, 'velmora_controls_from_settings', ['string'], [request.settings]));
    default:
      return onFiles(request);
  }
}

// One request at a time, in the order they came: a run is never overlapped.
let queue = Promise.resolve();
self.onmessage = (event) => {
  const request = event.data;
  queue = queue.then(async () => {
    let result;
    try {
      result = request.call === 'module' ? await load(fromBase64(request.base64)) : await answer(request);
    } catch (error) {
      result = { ok: false, error: String(error && error.message || error) };
    }
    self.postMessage({ id: request.id, result });
  });
};
