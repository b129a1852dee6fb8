// The page's own script: it draws the form from what the program describes,
// keeps the settings string, the seed and the share link in step with it,
// and hands the player's files to the worker. Every rule (keys, labels,
// ranges, the settings string, the runs) is the program's, in the worker.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const state = { controls: [], folder: null, picked: null, settings: '', patch: false, archive: '' };

  // --- The worker, made from the module and worker scripts in this page, so
  // the page works from a file:// address as from any host.
  const source = $('velmora-module').textContent + '\n' + $('velmora-worker').textContent;
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  let nextId = 1;
  const waiting = new Map();
  worker.onmessage = (event) => {
    const done = waiting.get(event.data.id);
    waiting.delete(event.data.id);
    done(event.data.result);
  };
  const ask = (request) => new Promise((resolve) => {
    request.id = nextId++;
    waiting.set(request.id, resolve);
    worker.postMessage(request);
  });

  // --- The form.
  function inputId(key) { return 'setting-' + key.replace(/[^a-z0-9]/gi, '-'); }

  function drawControls(controls) {
    const holder = $('controls');
    const areas = new Map();
    for (const control of controls) {
      const area = control.area || 'general';
      if (!areas.has(area)) {
        const fieldset = document.createElement('fieldset');
        const legend = document.createElement('legend');
        legend.textContent = control.area_title || 'Other';
        fieldset.append(legend);
        fieldset.dataset.area = area;
        holder.append(fieldset);
        areas.set(area, fieldset);
      }
      const row = document.createElement('div');
      row.className = 'control ' + (control.kind === 'switch' ? 'switch' : 'number');
      const input = document.createElement('input');
      input.id = inputId(control.key);
      input.dataset.key = control.key;
      const label = document.createElement('label');
      label.htmlFor = input.id;
      label.textContent = control.label;
      const hint = document.createElement('span');
      hint.className = 'hint';
      hint.id = input.id + '-hint';
      hint.textContent = control.hint;
      if (control.kind === 'switch') {
        input.type = 'checkbox';
        input.setAttribute('aria-describedby', hint.id);
        row.append(input, ' ', label, hint);
      } else {
        input.type = 'text';
        input.inputMode = control.kind === 'whole' ? 'numeric' : 'decimal';
        const range = document.createElement('span');
        range.className = 'range';
        range.id = input.id + '-range';
        range.textContent = control.lowest + ' to ' + control.highest + (control.kind === 'whole' ? ', a whole number' : '');
        input.setAttribute('aria-describedby', range.id + ' ' + hint.id);
        row.append(label, input, range, hint);
      }
      input.addEventListener('change', formChanged);
      areas.get(area).append(row);
    }
  }

  function setValues(values) {
    for (const input of $('controls').querySelectorAll('input')) {
      const value = values[input.dataset.key];
      if (input.type === 'checkbox') input.checked = value === 'true';
      else input.value = value;
      input.removeAttribute('aria-invalid');
    }
    followAreaSwitches();
  }

  // An area's follow-ups count only when the area is on.
  function followAreaSwitches() {
    for (const fieldset of $('controls').querySelectorAll('fieldset')) {
      const enabled = fieldset.querySelector('input[data-key$=".enabled"]');
      if (!enabled) continue;
      for (const input of fieldset.querySelectorAll('input'))
        if (input !== enabled) input.disabled = !enabled.checked;
    }
  }

  function formLines() {
    return [...$('controls').querySelectorAll('input')].map((input) =>
      input.dataset.key + '=' + (input.type === 'checkbox' ? String(input.checked) : input.value)).join('\n');
  }

  async function formChanged() {
    followAreaSwitches();
    const answer = await ask({ call: 'fromControls', lines: formLines() });
    for (const input of $('controls').querySelectorAll('input')) input.removeAttribute('aria-invalid');
    if (answer.error) {
      $('settings-error').textContent = answer.error;
      const input = answer.key && $(inputId(answer.key));
      if (input) input.setAttribute('aria-invalid', 'true');
      state.settings = '';
      return;
    }
    $('settings-error').textContent = '';
    state.settings = answer.settings;
    $('settings-string').value = answer.settings;
    updateLink();
  }

  async function applySettings(settings) {
    const answer = await ask({ call: 'toControls', settings });
    if (answer.error) {
      $('settings-error').textContent = answer.error;
      return false;
    }
    $('settings-error').textContent = '';
    setValues(answer.values);
    await formChanged();
    return true;
  }

  // --- The share link: the page's address, then "#", the settings string and the seed.
  function linkFor(settings, seed) {
    return location.href.split('#')[0] + '#' + new URLSearchParams({ settings, seed }).toString();
  }

  function updateLink() {
    $('share-link').href = linkFor(state.settings, $('seed').value);
    $('share-link').textContent = 'settings ' + state.settings + (($('seed').value) ? ', seed ' + $('seed').value : '');
  }

  async function fillFromLink() {
    const given = new URLSearchParams(location.hash.slice(1));
    if (given.has('seed')) $('seed').value = given.get('seed');
    if (given.has('settings')) return applySettings(given.get('settings'));
    return false;
  }

  // --- The files.
  const inPlace = typeof window.showDirectoryPicker === 'function';

  function showMode(folderMode) {
    state.patch = false;
    $('patch-mode').hidden = true;
    $('folder-mode').hidden = !folderMode;
    $('download-mode').hidden = folderMode;
    $('folder-options').hidden = false;
    $('restore').hidden = $('check').hidden = false;
    $('backup').closest('label').hidden = !folderMode;
  }

  // The third way, in every browser: the picked files are only read, and
  // the run comes back as one zip to play from.
  function showPatchMode() {
    state.patch = true;
    state.folder = null;
    $('folder-mode').hidden = $('download-mode').hidden = true;
    $('patch-mode').hidden = false;
    $('folder-options').hidden = true;
    $('restore').hidden = $('check').hidden = true;
  }

  async function useFolder(folder) {
    state.folder = folder;
    state.picked = null;
    let archive = null;
    try {
      archive = await folder.getFileHandle(state.archive);
    } catch (error) {
      archive = null;
    }
    if (!archive) {
      state.folder = null;
      $('files-status').textContent = '';
      showError('the folder ' + folder.name + ' holds no ' + state.archive +
        '; choose the folder of the game\'s files that holds it');
      return false;
    }
    $('files-status').textContent = 'Folder ' + folder.name + ': ' + state.archive + ' found.';
    clearError();
    return true;
  }

  async function chooseFolder() {
    try {
      await useFolder(await window.showDirectoryPicker({ id: 'velmora-game', mode: 'readwrite' }));
    } catch (error) {
      if (error.name !== 'AbortError') showError(error.message);
    }
  }

  function pickedFiles() {
    const prefix = state.patch ? 'patch-' : '';
    const archive = $(prefix + 'archive-input').files[0];
    if (!archive) return null;
    return { archive, record: $(prefix + 'record-input').files[0] || null };
  }

  // --- Runs.
  function showError(message) {
    $('result').hidden = false;
    $('error').textContent = message;
  }

  function clearError() { $('error').textContent = ''; }

  function download(name, blob) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.textContent = 'Download ' + name;
    item.append(link);
    $('downloads').append(item);
  }

  function setBusy(busy) {
    for (const id of ['randomize', 'restore', 'check', 'choose-folder'])
      if ($(id)) $(id).disabled = busy;
    document.body.setAttribute('aria-busy', busy ? 'true' : 'false');
  }

  async function runCall(call) {
    const request = { call, archive: state.archive };
    if (state.folder) {
      request.folder = state.folder;
    } else {
      request.picked = pickedFiles();
      if (!request.picked) {
        showError(inPlace && !state.patch ? 'choose the game folder first' : 'pick ' + state.archive + ' first');
        return;
      }
      request.archive = request.picked.archive.name;
    }
    if (call === 'run' && state.patch) {
      request.call = call = 'patch';
      Object.assign(request, { gameId: $('game-id').value.trim(), discPath: $('disc-path').value.trim() });
    }
    if (call === 'run' || call === 'patch') {
      if (!state.settings) {
        showError($('settings-error').textContent || 'the settings are not complete');
        return;
      }
      Object.assign(request, { settings: state.settings, seed: $('seed').value,
        backup: !request.picked && $('backup').checked, dryRun: $('dry-run').checked });
    }
    setBusy(true);
    $('downloads').replaceChildren();
    $('report').hidden = true;
    $('check-code').textContent = '';
    $('messages').textContent = '';
    clearError();
    $('result').hidden = false;
    const result = await ask(request);
    setBusy(false);
    showResult(result);
  }

  function showResult(result) {
    const lines = (result.lines || []).concat((result.warnings || []).map((line) => 'warning: ' + line));
    $('messages').textContent = lines.join('\n');
    $('messages').hidden = lines.length === 0;
    if (!result.ok) {
      $('error').textContent = result.error;
      document.body.dataset.lastRun = 'failed';
      return;
    }
    if (result.check) $('check-code').textContent = 'Check: ' + result.check;
    for (const file of result.files || []) download(file.name, file.blob);
    if (result.report && result.zip) {  // the log and the reports are in the zip
      $('report').srcdoc = result.report;
      $('report').hidden = false;
    } else if (result.report) {
      download(result.logName, new Blob([result.log], { type: 'text/plain' }));
      download(result.reportName, new Blob([result.report], { type: 'text/html' }));
      download(result.spoilerName, new Blob([result.spoiler], { type: 'application/json' }));
      $('report').srcdoc = result.report;
      $('report').hidden = false;
    }
    document.body.dataset.lastRun = 'ok';
  }

  // --- Start.
  async function start() {
    const described = await ask({ call: 'describe' });
    state.controls = described.controls;
    state.archive = described.archive;
    drawControls(described.controls);
    const list = $('preset-list');
    for (const preset of described.presets) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = preset.name;
      button.id = 'preset-' + preset.name;
      button.setAttribute('aria-describedby', button.id + '-description');
      button.addEventListener('click', () => applySettings(preset.settings));
      const description = document.createElement('span');
      description.id = button.id + '-description';
      description.textContent = preset.description;
      item.append(button, description);
      list.append(item);
    }
    setValues(Object.fromEntries(described.controls.map((c) => [c.key, c.default])));
    if (!(await fillFromLink())) await formChanged();
    if (!$('seed').value) $('seed').value = (await ask({ call: 'seed' })).seed;
    updateLink();

    showMode(inPlace);
    $('choose-folder').addEventListener('click', chooseFolder);
    $('use-downloads').addEventListener('click', () => { state.folder = null; showMode(false); });
    $('use-patch').addEventListener('click', showPatchMode);
    $('use-patch-instead').addEventListener('click', showPatchMode);
    $('leave-patch').addEventListener('click', () => showMode(inPlace));
    $('apply-string').addEventListener('click', () => applySettings($('settings-string').value));
    $('settings-string').addEventListener('keydown', (event) => {
      if (event.key === 'Enter') applySettings($('settings-string').value);
    });
    $('copy-string').addEventListener('click', () => navigator.clipboard.writeText(state.settings).catch(() => {}));
    $('copy-link').addEventListener('click', () => navigator.clipboard.writeText($('share-link').href).catch(() => {}));
    $('new-seed').addEventListener('click', async () => { $('seed').value = (await ask({ call: 'seed' })).seed; updateLink(); });
    $('seed').addEventListener('input', updateLink);
    $('randomize').addEventListener('click', () => runCall('run'));
    $('restore').addEventListener('click', () => runCall('restore'));
    $('check').addEventListener('click', () => runCall('check'));
    window.addEventListener('hashchange', fillFromLink);
    document.body.dataset.ready = 'yes';
  }

  // For the page's tests: a folder of the origin's private file system
  // stands for a picked one (it gives the same handles).
  window.velmoraUseFolder = useFolder;

  start().catch((error) => {
    document.body.dataset.ready = 'failed';
    showError(String(error && error.message || error));
  });
}());
