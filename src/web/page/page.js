// The page's own script: it gives life to the form drawn from what the
// program describes (drawn when the page was built, so the form is there at
// the first paint), keeps the settings string, the seed and the share link in
// step with it, says what the chosen files hold, and hands them to the worker.
// Every rule (keys, labels, ranges, the settings string, the runs and their
// words) is the program's, in the worker.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canChangeFolders = typeof window.showDirectoryPicker === 'function';

  // Which way's box and buttons show.
  function showWayParts(way) {
    for (const [id, name] of [['use-folder', 'folder'], ['use-downloads', 'downloads'], ['use-patch', 'patch']])
      $(id).setAttribute('aria-pressed', String(name === way));
    $('folder-mode').hidden = way !== 'folder';
    $('download-mode').hidden = way !== 'downloads';
    $('patch-mode').hidden = way !== 'patch';
    $('backup-option').hidden = way !== 'folder';
    $('dry-run-option').hidden = way === 'patch';
    $('restore').hidden = $('check').hidden = way === 'patch';
    $('use-folder').hidden = !canChangeFolders;
    $('no-folder-here').hidden = canChangeFolders;
  }

  // Before the first frame only what the page's build cannot know: a browser
  // that cannot change a folder opens on the downloads, and says why. The
  // rest waits until that frame is drawn, so the frame waits for none of it:
  // the build drew the form as begin() leaves it, its first preset chosen. A
  // page out of sight draws no frame, and starts at once.
  if (!canChangeFolders) showWayParts('downloads');
  if (document.visibilityState === 'hidden') begin();
  else requestAnimationFrame(() => setTimeout(begin, 0));

  function begin() {
    const described = JSON.parse($('velmora-description').textContent);
    const state = {
      way: 'folder', folder: null, settings: '', archive: described.archive, busy: false,
      status: { folder: null, downloads: null, patch: null },  // what each way's files hold
      report: null, frame: null,
    };

    // --- The worker. Its script and the program, compressed (the module's
    // script and WebAssembly), follow this script in the page; the program goes
    // to the worker as the text it came in, which the worker decodes, and the
    // page lets go of both texts. It is started when the program is first needed, or as the
    // player first reaches for the page: a page only looked at holds no program.
    let worker = null;
    let nextId = 1;
    const waiting = new Map();
    let workerStarted;
    let workerFailed;
    const workerReady = new Promise((resolve, reject) => {
      workerStarted = resolve;
      workerFailed = reject;
    });

    function startWorker() {
      const script = $('velmora-worker');
      const module = $('velmora-module');
      const url = URL.createObjectURL(new Blob([script.textContent], { type: 'text/javascript' }));
      worker = new Worker(url);
      const base64 = module.textContent;
      script.remove();
      module.remove();
      worker.onmessage = (event) => {
        const { id, result, progress } = event.data;
        const entry = waiting.get(id);
        if (progress !== undefined) {
          if (entry && entry.onProgress) entry.onProgress(progress, event.data.fraction);
          return;
        }
        waiting.delete(id);
        entry.resolve(result);
      };
      worker.postMessage({ id: 0, call: 'module', base64 });
      waiting.set(0, { resolve: (failed) => {
        URL.revokeObjectURL(url);
        if (failed) workerFailed(new Error(failed.error));
        else workerStarted();
      } });
    }

    function ensureWorker() {
      if (worker) return;
      startWorker();
      // A seed to show and share, unless the player or the link gave one by then.
      workerReady.then(async () => {
        if ($('seed').value) return;
        const { seed } = await ask({ call: 'seed' });
        if (!$('seed').value) {
          $('seed').value = seed;
          updateLink();
        }
      }, (error) => setRunStatus(String(error && error.message || error), true));
    }

    async function ask(request, onProgress) {
      ensureWorker();
      await workerReady;
      return new Promise((resolve) => {
        request.id = nextId++;
        waiting.set(request.id, { resolve, onProgress });
        worker.postMessage(request);
      });
    }

    // --- The form, drawn when the page was built (cmake/assemble_page.cjs):
    // each area a box with its switch first and its follow-ups folded below it,
    // shown only while the area is on.
    const inputs = [...$('controls').querySelectorAll('input')];
    const inputByKey = new Map(inputs.map((input) => [input.dataset.key, input]));
    const inputFor = (key) => inputByKey.get(key);
    // The fields whose message box says something or that are marked: the only
    // ones a clearing has to touch.
    const marked = new Set();

    function element(tag, properties = {}, ...children) {
      const made = Object.assign(document.createElement(tag), properties);
      made.append(...children);
      return made;
    }

    function listenToControls() {
      for (const input of inputs) {
        input.addEventListener('change', () => {
          setMessage(input, '', false);
          if (input.dataset.key.endsWith('.enabled') && input.checked) {
            const more = input.closest('fieldset').querySelector('details');
            if (more) more.open = true;
          }
          formChanged();
        });
      }
    }

    // A message in the field's own box, which is unfolded to show it.
    function setMessage(input, text, problem) {
      if (!text && !problem && !marked.has(input)) return;
      if (text || problem) marked.add(input);
      else marked.delete(input);
      const message = $(input.id + '-message');
      const folded = input.closest('details');
      if (text && folded) folded.open = true;
      message.textContent = text;
      message.classList.toggle('problem', problem);
      if (problem) input.setAttribute('aria-invalid', 'true');
      else input.removeAttribute('aria-invalid');
    }

    function setValues(values) {
      for (const input of inputs) {
        const value = values[input.dataset.key];
        if (input.type === 'checkbox') input.checked = value === 'true';
        else input.value = value;
        setMessage(input, '', false);
      }
      followAreaSwitches();
    }

    // An area's follow-ups count only when the area is on.
    function followAreaSwitches() {
      for (const box of $('controls').querySelectorAll('fieldset')) {
        const enabled = box.querySelector('input[data-key$=".enabled"]');
        if (!enabled) continue;
        box.classList.toggle('on', enabled.checked);
        const more = box.querySelector('details');
        if (more) more.hidden = !enabled.checked;
      }
    }

    function formLines() {
      return inputs.map((input) =>
        input.dataset.key + '=' + (input.type === 'checkbox' ? String(input.checked) : input.value)).join('\n');
    }

    function setSettingsString(settings) {
      state.settings = settings;
      if (settings) $('settings-string').value = settings;
      $('settings-string').removeAttribute('aria-invalid');
      $('settings-error').textContent = '';
      markPreset();
      updateLink();
    }

    // The preset whose string the settings are is marked; any other settings are custom.
    function markPreset() {
      let chosen = null;
      for (const preset of described.presets) {
        const pressed = state.settings !== '' && preset.settings === state.settings;
        $('preset-' + preset.name).setAttribute('aria-pressed', String(pressed));
        if (pressed) chosen = preset;
      }
      $('preset-custom').hidden = chosen !== null;
      document.body.dataset.preset = chosen ? chosen.name : 'custom';
    }

    // The form's asks of the program in flight: a run waits for them, so that
    // it takes the settings the form shows, however soon it is pressed.
    let formWork = Promise.resolve();
    function formWorkDone(work) {
      formWork = Promise.all([formWork, work]).catch(() => {});
      return work;
    }

    function formChanged() { return formWorkDone(readForm()); }

    async function readForm() {
      followAreaSwitches();
      const answer = await ask({ call: 'fromControls', lines: formLines() });
      for (const input of [...marked])
        if (input.getAttribute('aria-invalid') === 'true') setMessage(input, '', false);
      if (answer.error) {
        const input = answer.key && inputFor(answer.key);
        if (input) setMessage(input, answer.error, true);
        else $('settings-error').textContent = answer.error;
        state.settings = '';
        markPreset();
        return;
      }
      // A number outside its range is set to the range's end, as the run takes it.
      for (const [key, value] of Object.entries(answer.clamped)) {
        const input = inputFor(key);
        const given = input.value;
        input.value = value;
        setMessage(input, `${given} is outside ${input.dataset.lowest} to ${input.dataset.highest}: ` +
          `set to ${value}, as the run takes it.`, false);
      }
      setSettingsString(answer.settings);
    }

    function applySettings(settings) { return formWorkDone(takeSettings(settings)); }

    async function takeSettings(settings) {
      const answer = await ask({ call: 'toControls', settings });
      if (answer.error) {
        $('settings-error').textContent = answer.error;
        $('settings-string').setAttribute('aria-invalid', 'true');
        return false;
      }
      setValues(answer.values);
      await formChanged();
      return true;
    }

    function usePreset(preset) {
      setValues(preset.values);
      setSettingsString(preset.settings);
    }

    function listenToPresets() {
      for (const preset of described.presets) $('preset-' + preset.name).addEventListener('click', () => usePreset(preset));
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
      if (given.has('settings')) await applySettings(given.get('settings'));
      updateLink();
    }

    // "Copied" beside the button, or why not: a browser may refuse the clipboard.
    async function copy(text, noteId, field) {
      const note = $(noteId);
      note.classList.remove('error');
      try {
        if (!navigator.clipboard) throw new Error('no clipboard');
        await navigator.clipboard.writeText(text);
        note.textContent = 'Copied';
      } catch (error) {
        note.classList.add('error');
        note.textContent = 'The browser did not let the page copy: select the text and copy it yourself.';
        if (field) field.select();
      }
    }

    // --- The files: three ways, each its own panel and its own status line.
    const prefixes = { downloads: '', patch: 'patch-' };

    function showStatus() {
      const status = state.status[state.way];
      $('files-status').textContent = status ? status.text : '';
      $('files-status').classList.toggle('problem', Boolean(status && status.problem));
    }

    function setStatus(way, text, problem) {
      state.status[way] = text ? { text, problem } : null;
      if (state.way === way) showStatus();
    }

    function showWay(way) {
      state.way = way;
      showWayParts(way);
      showStatus();
    }

    // What the folder's or the picked archive holds, beside the file buttons;
    // for a folder whose archive has neither a record nor a backup, the backup
    // box is ticked, as the first run on a game's files should make one.
    async function inspect(way, request) {
      const answer = await ask(Object.assign({ call: 'inspect', archive: state.archive }, request));
      setStatus(way, answer.ok ? answer.holds : answer.error, !answer.ok);
      if (way === 'folder' && answer.ok) $('backup').checked = !answer.record && !answer.backup;
      return answer;
    }

    async function useFolder(folder) {
      let archive = null;
      try {
        archive = await folder.getFileHandle(state.archive);
      } catch (error) {
        archive = null;
      }
      if (!archive) {
        state.folder = null;
        setStatus('folder', 'The folder ' + folder.name + ' holds no ' + state.archive +
          '; choose the folder of the game\'s files that holds it.', true);
        return false;
      }
      state.folder = folder;
      setStatus('folder', 'Folder ' + folder.name + ': reading ' + state.archive + '\u2026', false);
      await inspect('folder', { folder });
      return true;
    }

    async function chooseFolder() {
      try {
        await useFolder(await window.showDirectoryPicker({ id: 'velmora-game', mode: 'readwrite' }));
      } catch (error) {
        if (error.name !== 'AbortError') setStatus('folder', error.message, true);
      }
    }

    function pickedFiles(way) {
      const archive = $(prefixes[way] + 'archive-input').files[0];
      if (!archive) return null;
      return { archive, record: $(prefixes[way] + 'record-input').files[0] || null };
    }

    function inspectPicked(way) {
      const picked = pickedFiles(way);
      if (!picked) return setStatus(way, '', false);
      return inspect(way, { picked, archive: picked.archive.name });
    }

    // --- Runs.
    function setBusy(busy) {
      state.busy = busy;
      for (const id of ['randomize', 'restore', 'check', 'choose-folder', 'use-folder', 'use-downloads', 'use-patch'])
        $(id).disabled = busy;
      $('run').setAttribute('aria-busy', String(busy));
    }

    function setRunStatus(text, problem) {
      $('run-status').textContent = text;
      $('run-status').classList.toggle('problem', problem);
    }

    // What a run needs first, said where the player must act.
    function missing(call) {
      if (state.way === 'folder' && !state.folder) {
        setStatus('folder', 'Choose the game folder first.', true);
        $('choose-folder').focus();
        return true;
      }
      if (state.way !== 'folder' && !pickedFiles(state.way)) {
        setStatus(state.way, 'Pick ' + state.archive + ' first.', true);
        $(prefixes[state.way] + 'archive-input').focus();
        return true;
      }
      if (call === 'run' && !state.settings) {
        const marked = $('settings').querySelector('[aria-invalid="true"]');
        setRunStatus('A setting is not right: put it right first.', true);
        if (marked) marked.focus();
        return true;
      }
      return false;
    }

    async function runCall(call) {
      if (state.busy || missing(call)) return;
      setBusy(true);
      await formWork;
      const request = { call, archive: state.archive, race: $('race').checked };
      if (state.way === 'folder') {
        request.folder = state.folder;
      } else {
        request.picked = pickedFiles(state.way);
        request.archive = request.picked.archive.name;
      }
      if (call === 'run' && state.way === 'patch') {
        request.call = 'patch';
        Object.assign(request, { gameId: $('game-id').value.trim(), discPath: $('disc-path').value.trim() });
      }
      if (call === 'run') {
        Object.assign(request, { settings: state.settings, seed: $('seed').value,
          backup: state.way === 'folder' && $('backup').checked, dryRun: state.way !== 'patch' && $('dry-run').checked });
      }
      setRunStatus('Starting\u2026', false);
      let shown = '';
      const result = await ask(request, (line, fraction) => {
        shown = line;
        setRunStatus(fraction === undefined ? line : `${line} ${Math.floor(fraction * 100)} %`, false);
      });
      if (result.ok) setRunStatus(result.check ? 'Done. Check: ' + result.check : shown, false);
      else setRunStatus('Stopped: ' + result.error, true);
      showResult(result, request.race);
      if (state.way === 'folder' && state.folder) await inspect('folder', { folder: state.folder });
      setBusy(false);
      document.body.dataset.lastRun = result.ok ? 'ok' : 'failed';
    }

    function download(name, blob) {
      const link = element('a', { href: URL.createObjectURL(blob), download: name }, 'Download ' + name);
      $('downloads').append(element('li', {}, link));
    }

    // The transcript and the Settings, Seed and Check lines; in a race those
    // three lines alone. The report waits for "Show the spoiler".
    function showResult(result, race) {
      for (const link of $('downloads').querySelectorAll('a')) URL.revokeObjectURL(link.href);
      $('downloads').replaceChildren();
      hideSpoiler();
      state.report = null;
      const said = result.lines || [];
      const lines = (race && result.ok ? said.slice(result.summaryFrom) : said)
        .concat((result.warnings || []).map((line) => 'warning: ' + line));
      $('messages').textContent = lines.join('\n');
      $('messages').hidden = lines.length === 0;
      $('error').textContent = result.ok ? '' : result.error;
      $('check-code').textContent = result.ok && result.check ? 'Check: ' + result.check : '';
      if (result.ok) {
        for (const file of result.files || []) download(file.name, file.blob);
        state.report = result.report || null;
      }
      $('spoiler-row').hidden = !state.report;
      $('result').hidden = false;
      $('result').scrollIntoView({ block: 'start' });
      $('result-title').focus({ preventScroll: true });
    }

    // The report in the page's flow at its full height: the frame's own script
    // (added here) says how tall its page is.
    const MEASURE = '<script>addEventListener("load", () => { const say = () => parent.postMessage(' +
      '{ velmoraReportHeight: document.documentElement.getBoundingClientRect().height }, "*"); ' +
      'new ResizeObserver(say).observe(document.documentElement); say(); });</' + 'script>';

    async function showSpoiler() {
      if (state.frame) return hideSpoiler();
      const frame = element('iframe', { id: 'report', title: 'The report of the run' });
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = (await state.report.text()) + MEASURE;
      state.frame = frame;
      $('report-place').append(frame);
      $('show-spoiler').textContent = 'Hide the spoiler';
      $('show-spoiler').setAttribute('aria-expanded', 'true');
    }

    function hideSpoiler() {
      if (state.frame) state.frame.remove();
      state.frame = null;
      $('show-spoiler').textContent = 'Show the spoiler';
      $('show-spoiler').setAttribute('aria-expanded', 'false');
    }

    window.addEventListener('message', (event) => {
      if (state.frame && event.source === state.frame.contentWindow && event.data &&
          typeof event.data.velmoraReportHeight === 'number')
        state.frame.style.height = Math.ceil(event.data.velmoraReportHeight) + 'px';
    });

    // --- Start: the form's values and listeners; the program when it is
    // first needed.
    listenToPresets();
    listenToControls();
    // The program lists its gentlest preset first: a first press randomizes.
    // The form already shows it (but for what the player may have done since
    // the first frame): this gives the script its state.
    usePreset(described.presets[0]);
    showWay(canChangeFolders ? 'folder' : 'downloads');

    $('use-folder').addEventListener('click', () => showWay('folder'));
    $('use-downloads').addEventListener('click', () => showWay('downloads'));
    $('use-patch').addEventListener('click', () => showWay('patch'));
    $('choose-folder').addEventListener('click', chooseFolder);
    for (const way of ['downloads', 'patch'])
      for (const input of ['archive-input', 'record-input'])
        $(prefixes[way] + input).addEventListener('change', () => inspectPicked(way));
    $('apply-string').addEventListener('click', () => applySettings($('settings-string').value));
    $('settings-string').addEventListener('keydown', (event) => {
      if (event.key === 'Enter') applySettings($('settings-string').value);
    });
    $('copy-string').addEventListener('click', () => copy(state.settings, 'copy-string-note', $('settings-string')));
    $('copy-link').addEventListener('click', () => copy($('share-link').href, 'copy-link-note', null));
    $('new-seed').addEventListener('click', async () => { $('seed').value = (await ask({ call: 'seed' })).seed; updateLink(); });
    $('seed').addEventListener('input', updateLink);
    $('randomize').addEventListener('click', () => runCall('run'));
    $('restore').addEventListener('click', () => runCall('restore'));
    $('check').addEventListener('click', () => runCall('check'));
    $('show-spoiler').addEventListener('click', showSpoiler);
    window.addEventListener('hashchange', fillFromLink);

    // For the page's tests: a folder of the origin's private file system
    // stands for a picked one (it gives the same handles).
    window.velmoraUseFolder = useFolder;

    async function start() {
      for (const reach of ['pointerdown', 'keydown', 'focusin'])
        document.addEventListener(reach, ensureWorker, { once: true, capture: true });
      await fillFromLink();
      document.body.dataset.ready = 'yes';
    }

    const go = () => start().catch((error) => {
      document.body.dataset.ready = 'failed';
      setRunStatus(String(error && error.message || error), true);
    });
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', go);
    else go();
  }
}());
