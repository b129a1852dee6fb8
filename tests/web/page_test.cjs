// The web page in headless Chromium, against the native tool on the same
// synthetic archives: `node page_test.cjs [TEST]`. The environment names the
// page (VELMORA_PAGE), the native tool (VELMORA_TOOL) and the archive maker
// (VELMORA_MAKER); tests/CMakeLists.txt registers each test with CTest.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness.cjs');

const { assert } = h;

// Settings strings of the presets and of a hand-made mix, as the native tool
// prints them.
function presetSettings(name) {
  const folder = h.tempFolder();
  h.makeArchive(folder);
  const run = h.native(folder, ['GAME.PAC', '--preset', name, '--seed', 's', '--dry-run', '--no-log', '--print-settings']);
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.match(/^Settings: (\S+)$/m)[1];
}

const PHONE = { width: 412, height: 915, isMobile: true, hasTouch: true };

const LOG_NAME = (seed) => `VelmoraWii_${seed}.txt`;

// The native tool's folder after the same steps, for comparison.
function nativeFolder(archive) {
  const folder = h.tempFolder();
  fs.copyFileSync(archive, path.join(folder, 'GAME.PAC'));
  return folder;
}

function nativeRun(folder, settings, seed, extra = []) {
  const run = h.native(folder, ['GAME.PAC', '--settings-string', settings, '--seed', seed, ...extra]);
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

// A fresh page with the maker's archive in its folder "game".
async function pageWithAFolder(options) {
  const archive = h.makeArchive(h.tempFolder());
  const session = await h.openPage(options);
  assert.equal(await h.folderInPage(session.page, 'game', { 'GAME.PAC': archive }), true);
  return { session, page: session.page, archive };
}

// What the page says beside the file buttons, and whether as a problem.
function filesStatus(page) {
  return page.$eval('#files-status', (status) => ({ text: status.textContent, problem: status.classList.contains('problem') }));
}

function checkCode(stdout) {
  return stdout.match(/^Check: (.+)$/m)[1];
}

// The folder as the page left it equals the native tool's, the change log
// aside (the page offers it as a download).
async function assertSameFolder(page, folder, seed) {
  const expected = h.localDigests(folder, (name) => name.startsWith('VelmoraWii_'));
  assert.deepEqual(await h.folderDigests(page, 'game'), expected);
  const log = await h.downloaded(page, LOG_NAME(seed));
  assert.equal(log.toString('utf8'), fs.readFileSync(path.join(folder, LOG_NAME(seed)), 'utf8'));
}

const tests = {
  // A first run with a backup, a re-roll and a restore, in place on a
  // folder, for each preset and a hand-made settings string: the archive,
  // the record, the backup and the change log equal the native tool's.
  async inPlaceRunsEqualTheNativeTool() {
    const source = h.tempFolder();
    const archive = h.makeArchive(source);
    const settingsList = [presetSettings('gentle'), presetSettings('wild'), 'v1-8wAAAQQCBAIEAgABBAIEAgQCFAQC'];
    const session = await h.openPage();
    const { page } = session;
    for (const settings of settingsList) {
      const folder = nativeFolder(archive);
      assert.equal(await h.folderInPage(page, 'game', { 'GAME.PAC': archive }), true);

      const first = nativeRun(folder, settings, 'first seed', ['--backup', '--print-settings']);
      await h.setSettings(page, settings, 'first seed');
      let shown = await h.press(page, 'randomize', { backup: true });
      assert.equal(shown.ok, true, shown.error);
      assert.equal(shown.check, 'Check: ' + checkCode(first));
      assert.deepEqual(shown.downloads.sort(),
        [LOG_NAME('first seed'), 'VelmoraWii_first seed-report.html', 'VelmoraWii_first seed-spoiler.json'].sort());
      await assertSameFolder(page, folder, 'first seed');

      nativeRun(folder, settings, 'second');
      await h.setSettings(page, settings, 'second');
      shown = await h.press(page, 'randomize');
      assert.match(shown.messages, /this run starts again from its original tables/);
      await assertSameFolder(page, folder, 'second');

      assert.equal(h.native(folder, ['GAME.PAC', '--restore']).status, 0);
      shown = await h.press(page, 'restore');
      assert.equal(shown.ok, true, shown.error);
      assert.match(shown.messages, /Restoring the original tables of GAME.PAC\.\.\.\nDone\./);
      const restored = h.localDigests(folder, (name) => name.startsWith('VelmoraWii_'));
      assert.deepEqual(await h.folderDigests(page, 'game'), restored);
      assert.equal(restored['GAME.PAC'], h.fileSha256(archive));
    }
    await h.closePage(session);
  },

  // The files picked through the inputs, the results offered as downloads:
  // a first run, then a re-roll from the downloaded archive and record, then
  // a restore, each equal to the native tool's files.
  async downloadsEqualTheNativeTool() {
    const source = h.tempFolder();
    const archive = h.makeArchive(source);
    const folder = nativeFolder(archive);
    const settings = presetSettings('wild');
    const session = await h.openPage();
    const { page } = session;
    await page.click('#use-downloads');
    const pick = async (archivePath) => (await page.$('#archive-input')).uploadFile(archivePath);
    // The last run's downloads picked for the next run, as a player picks
    // the files the browser saved (without passing them through the test).
    const pickDownloads = () => page.evaluate(async () => {
      for (const [name, input] of [['GAME.PAC', 'archive-input'], ['GAME.PAC.velmora', 'record-input']]) {
        const link = [...document.querySelectorAll('#downloads a')].find((a) => a.download === name);
        const files = new DataTransfer();
        files.items.add(new File([await (await fetch(link.href)).blob()], name));
        document.getElementById(input).files = files.files;
      }
    });
    const assertSame = async (names) => {
      for (const name of names) {
        const got = await h.downloadedDigest(page, name);
        assert.equal(got && got.sha256, h.fileSha256(path.join(folder, name)), name);
      }
    };

    nativeRun(folder, settings, 'one');
    await pick(archive);
    await h.setSettings(page, settings, 'one');
    let shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    assert.ok(shown.downloads.includes('GAME.PAC') && shown.downloads.includes('GAME.PAC.velmora'));
    await assertSame(['GAME.PAC', 'GAME.PAC.velmora', LOG_NAME('one')]);
    assert.equal(h.fileSha256(archive), h.fileSha256(path.join(source, 'GAME.PAC')), 'the picked file changed');

    // A seed with a path separator: the page names the log as the native tool does.
    nativeRun(folder, settings, 'two/2');
    await pickDownloads();
    await h.setSettings(page, settings, 'two/2');
    shown = await h.press(page, 'randomize');
    assert.match(shown.messages, /this run starts again from its original tables/);
    await assertSame(['GAME.PAC', 'GAME.PAC.velmora', 'VelmoraWii_two_2.txt']);
    assert.ok(shown.downloads.includes('VelmoraWii_two_2-report.html'), shown.downloads.join(', '));

    assert.equal(h.native(folder, ['GAME.PAC', '--restore']).status, 0);
    await pickDownloads();
    shown = await h.press(page, 'restore');
    assert.equal(shown.ok, true, shown.error);
    await assertSame(['GAME.PAC', 'GAME.PAC.velmora']);
    assert.equal((await h.downloadedDigest(page, 'GAME.PAC')).sha256, h.fileSha256(archive));
    await h.closePage(session);
  },

  // Every refusal says why on the page, as the native tool says it on
  // stderr, and leaves the folder exactly as it was.
  async badInputIsRefusedOnThePageAndNothingIsWritten() {
    const source = h.tempFolder();
    const archive = h.makeArchive(source);
    const wild = presetSettings('wild');
    const variant = (name, change) => {
      const file = path.join(h.tempFolder(), name);
      fs.copyFileSync(archive, file);
      if (change) change(file);
      return file;
    };
    // A record of a first run, to damage.
    const ran = nativeFolder(archive);
    nativeRun(ran, wild, 'r');
    const record = (change) => {
      const bytes = fs.readFileSync(path.join(ran, 'GAME.PAC.velmora'));
      change(bytes);
      const file = path.join(h.tempFolder(), 'GAME.PAC.velmora');
      fs.writeFileSync(file, bytes);
      return file;
    };
    const journal = path.join(h.tempFolder(), 'GAME.PAC.velmora-journal');
    const header = Buffer.alloc(12);
    header.write('VLMRJNL\0', 0, 'latin1');
    header.writeUInt32LE(99, 8);
    // Sealed as the tool seals its files, with the SHA-512 of what precedes.
    fs.writeFileSync(journal, Buffer.concat([header, require('node:crypto').createHash('sha512').update(header).digest()]));

    const zeros = path.join(h.tempFolder(), 'GAME.PAC');
    fs.closeSync(fs.openSync(zeros, 'w'));
    fs.truncateSync(zeros, fs.statSync(archive).size);
    // `chosen`: the problem is said beside the file buttons as soon as the
    // folder is chosen, in the run's words.
    const cases = [
      { name: 'an archive too short for the chosen areas', chosen: true,
        files: { 'GAME.PAC': variant('GAME.PAC', (file) => fs.truncateSync(file, 150000000)) } },
      { name: 'a file of zeros as long as the game\'s archive', chosen: true, files: { 'GAME.PAC': zeros } },
      // The record holds its tables twice: one damaged copy is repaired from the other.
      { name: 'a record damaged in both copies',
        chosen: true, files: { 'GAME.PAC': path.join(ran, 'GAME.PAC'), 'GAME.PAC.velmora': record((bytes) => {
          bytes[100] ^= 1;
          bytes[(bytes.length >> 1) + 100] ^= 1;
        }) } },
      { name: 'a record of a newer format', chosen: true,
        files: { 'GAME.PAC': path.join(ran, 'GAME.PAC'), 'GAME.PAC.velmora': record((bytes) => {
          bytes[8] = 99;
          bytes[(bytes.length >> 1) + 8] = 99;
        }) } },
      { name: 'a pending journal the page cannot play back',
        files: { 'GAME.PAC': archive, 'GAME.PAC.velmora-journal': journal } },
    ];
    const session = await h.openPage();
    const { page } = session;
    await h.setSettings(page, wild, 'bad');
    for (const c of cases) {
      const local = h.tempFolder();
      for (const [name, file] of Object.entries(c.files)) fs.copyFileSync(file, path.join(local, name));
      const expected = h.native(local, ['GAME.PAC', '--settings-string', wild, '--seed', 'bad']);
      assert.notEqual(expected.status, 0, c.name);
      assert.equal(await h.folderInPage(page, 'game', c.files), true);
      const before = await h.folderDigests(page, 'game');
      const chosen = await filesStatus(page);
      const shown = await h.press(page, 'randomize');
      assert.equal(shown.ok, false, c.name);
      assert.equal('error: ' + shown.error + '\n', expected.stderr, c.name);
      assert.deepEqual(await h.folderDigests(page, 'game'), before, c.name);
      if (c.chosen) assert.deepEqual(chosen, { text: shown.error, problem: true }, c.name);
    }

    // A folder without the archive is refused when it is chosen, beside the button.
    assert.equal(await h.folderInPage(page, 'game', { 'notes.txt': journal }), false);
    assert.match((await filesStatus(page)).text, /^The folder game holds no GAME\.PAC; /);

    // A write the browser refuses: another worker of the page holds the
    // archive open for itself.
    assert.equal(await h.folderInPage(page, 'game', { 'GAME.PAC': archive }), true);
    const before = await h.folderDigests(page, 'game');
    await page.evaluate(async () => {
      const source = `onmessage = async () => {
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('game');
        self.held = await (await folder.getFileHandle('GAME.PAC')).createSyncAccessHandle();
        postMessage('held');
      };`;
      window.holder = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      await new Promise((resolve) => { window.holder.onmessage = resolve; window.holder.postMessage('hold'); });
    });
    let shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, false);
    assert.match(shown.error, /^the browser refused a change to the folder \(.*\); nothing was written$/);
    assert.deepEqual(await h.folderDigests(page, 'game'), before);
    await page.evaluate(() => window.holder.terminate());
    shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);

    // Settings strings that are malformed or of a newer format.
    for (const [text, expected] of [['v1-!!', 'malformed'], ['v9-AAA', 'format version 9']]) {
      await page.$eval('#settings-string', (input, value) => { input.value = value; }, text);
      await page.$eval('#apply-string', (button) => button.click());
      // The message of the string before stands until the program answers for this one.
      await page.waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById('settings-error').textContent),
        { timeout: 10000 }, expected).catch(() => {});
      assert.match(await page.$eval('#settings-error', (e) => e.textContent), new RegExp(expected));
    }

    await h.closePage(session);
  },

  // A value that is no number of its kind: the program names the control,
  // and the page marks that one control, and no other, with the program's
  // message inside the control's own box, announced with it. A number
  // outside its range is set to the range's end in the field, with a note
  // there, and the settings string is the one of that end.
  async aFieldsMessageStandsInItsOwnBox() {
    const { session, page } = await pageWithAFolder();
    await h.setSettings(page, presetSettings('wild'), 'marked');
    const type = (id, value) => page.$eval('#' + id, (input, text) => {
      input.value = text;
      input.dispatchEvent(new Event('change'));
    }, value);
    // The message of a field, where it stands and how it is announced.
    const messageOf = (id) => page.$eval('#' + id, (input) => {
      const described = (input.getAttribute('aria-describedby') || '').split(' ').map((ref) => document.getElementById(ref));
      const message = described.find((e) => e && e.classList.contains('message'));
      const box = input.closest('.control');
      return { text: message ? message.textContent : null, inBox: Boolean(message && box.contains(message)),
        visible: Boolean(message && message.offsetParent !== null), invalid: input.getAttribute('aria-invalid') };
    });

    await type('setting-equipment-multiplier', 'much');
    await page.waitForFunction(() => document.querySelector('[aria-invalid="true"]') !== null);
    assert.deepEqual(await page.$$eval('[aria-invalid="true"]', (inputs) => inputs.map((input) => input.id)),
      ['setting-equipment-multiplier']);
    const marked = await messageOf('setting-equipment-multiplier');
    assert.match(marked.text, /\(equipment\.multiplier\): "much"/);
    assert.deepEqual([marked.inBox, marked.visible, marked.invalid], [true, true, 'true']);
    assert.equal(await page.$eval('#preset-custom', (e) => e.hidden), false);
    // Randomize says where the fault is: focus goes to the marked field.
    await page.click('#randomize');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'setting-equipment-multiplier');

    await type('setting-equipment-multiplier', '1');
    await page.waitForFunction(() => document.querySelector('[aria-invalid="true"]') === null);
    assert.equal((await messageOf('setting-equipment-multiplier')).text, '');

    // 0.25 to 3: 5 becomes 3.0, -1 becomes 0.25.
    for (const [typed, kept] of [['5', '3.0'], ['-1', '0.25']]) {
      await type('setting-classes-multiplier', kept);
      await page.waitForFunction(() => document.getElementById('setting-classes-multiplier-message').textContent === '');
      const stringOfEnd = await page.$eval('#settings-string', (e) => e.value);
      await type('setting-classes-multiplier', typed);
      await page.waitForFunction(() => document.getElementById('setting-classes-multiplier-message').textContent !== '');
      assert.equal(await page.$eval('#setting-classes-multiplier', (e) => e.value), kept);
      const note = await messageOf('setting-classes-multiplier');
      assert.equal(note.text, `${typed} is outside 0.25 to 3: set to ${kept}, as the run takes it.`);
      assert.deepEqual([note.inBox, note.visible, note.invalid], [true, true, null]);
      assert.equal(await page.$eval('#settings-string', (e) => e.value), stringOfEnd);
    }
    await h.closePage(session);
  },

  // A save cut short, by closing the tab and by a crash of the whole
  // browser, as soon as its journal is written whole: the archive is the
  // old one or the new one, never a mix, and the next run on the folder says
  // that the save was interrupted and ends exactly where the native tool's
  // run ends.
  async anInterruptedSaveIsPutBackByTheNextRun() {
    const source = h.tempFolder();
    const archive = h.makeArchive(source);
    const settings = presetSettings('wild');
    const expected = nativeFolder(archive);
    nativeRun(expected, settings, 'cut');
    const newArchive = h.fileSha256(path.join(expected, 'GAME.PAC'));
    for (const how of ['tab closed', 'browser killed']) {
      const profile = h.tempFolder();
      let session = await h.openPage({ profile });
      let { page } = session;
      await h.folderInPage(page, 'game', { 'GAME.PAC': archive });
      await h.setSettings(page, settings, 'cut');
      await page.$eval('#backup', (box) => { box.checked = false; });
      await page.click('#randomize');
      const journalSeen = await page.evaluate(async () => {
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('game');
        while (!document.body.dataset.lastRun) {
          try {
            // Written whole: the save's record is in place and the archive's
            // writes come next.
            const journal = await (await folder.getFileHandle('GAME.PAC.velmora-journal')).getFile();
            if (journal.size > 0) return true;
            await new Promise((resolve) => setTimeout(resolve, 0));
          } catch (error) {
            await new Promise((resolve) => setTimeout(resolve, 0));
          }
        }
        return false;
      });
      assert.equal(journalSeen, true, how + ': the save ended before its journal was seen');
      if (how === 'tab closed') {
        await page.close();
        await session.browser.close();
      } else {
        session.browser.process().kill('SIGKILL');
        await new Promise((resolve) => session.browser.process().once('exit', resolve));
      }

      session = await h.openPage({ profile });
      page = session.page;
      const left = await h.folderDigests(page, 'game');
      assert.ok([h.fileSha256(archive), newArchive].includes(left['GAME.PAC']), how + ': the archive is mixed');
      process.stdout.write(`(${how}: the archive ${left['GAME.PAC'] === newArchive ? 'new' : 'old'}, ` +
        `${left['GAME.PAC.velmora-journal'] ? 'its journal left' : 'no journal'}) `);
      // A swap file of the record, as a browser ended while the page wrote it
      // leaves one, and one of a file that is not the tool's.
      const swap = path.join(h.tempFolder(), 'swap');
      fs.writeFileSync(swap, 'left by a browser that ended mid-write');
      await h.putFile(page, 'game', 'GAME.PAC.velmora.crswap', swap);
      await h.putFile(page, 'game', 'notes.txt.crswap', swap);
      await page.evaluate(async () => window.velmoraUseFolder(
        await (await navigator.storage.getDirectory()).getDirectoryHandle('game')));
      await h.setSettings(page, settings, 'cut');
      const shown = await h.press(page, 'randomize');
      assert.equal(shown.ok, true, shown.error);
      if (left['GAME.PAC.velmora-journal'])
        assert.match(shown.messages, /The last save of this archive was interrupted; the archive is back as it was before it\./);
      else
        assert.match(shown.messages, /The archive was randomized before/);
      const names = Object.keys(await h.folderDigests(page, 'game'));
      assert.deepEqual(names.filter((name) => name.endsWith('.crswap')), ['notes.txt.crswap'], how);
      await page.evaluate(async () => (await navigator.storage.getDirectory()).getDirectoryHandle('game')
        .then((folder) => folder.removeEntry('notes.txt.crswap')));
      await assertSameFolder(page, expected, 'cut');
      await h.closePage(session);
    }
  },

  // The share link fills the page: settings string, every control, seed.
  // The whole page works from the keyboard: every control is reached with
  // Tab in order, and Enter on a focused button runs it.
  async theShareLinkFillsThePageAndTheKeyboardReachesEverything() {
    const settings = presetSettings('gentle');
    const hash = '#' + new URLSearchParams({ settings, seed: 'shared seed' }).toString();
    const session = await h.openPage({ hash });
    const { page } = session;
    await page.waitForFunction((value) => document.getElementById('settings-string').value === value, {}, settings);
    assert.equal(await page.$eval('#seed', (e) => e.value), 'shared seed');
    assert.equal(await page.$eval('#share-link', (e) => e.href), 'https://velmora.test/velmora-randomizer.html' + hash);
    const gentleControls = await page.$$eval('#controls input', (inputs) =>
      inputs.map((i) => (i.type === 'checkbox' ? String(i.checked) : i.value)).join(','));
    await page.click('#preset-wild');
    await page.waitForFunction((value) => document.getElementById('settings-string').value !== value, {}, settings);
    assert.notEqual(await page.$$eval('#controls input', (inputs) =>
      inputs.map((i) => (i.type === 'checkbox' ? String(i.checked) : i.value)).join(',')), gentleControls);

    // Tab from the first control: every enabled control of the page, in
    // document order, the folded settings of each area unfolded with Enter
    // on the way.
    const focusable = () => page.$$eval('button, input, a[href], summary', (elements) => elements
      .filter((e) => !e.disabled && e.getClientRects().length > 0).map((e) => e.id || e.textContent));
    const active = () => page.evaluate(() => {
      const e = document.activeElement;
      return { name: e.id || e.textContent, folded: e.tagName === 'SUMMARY' && !e.parentElement.open };
    });
    const first = (await focusable())[0];
    await page.focus('#' + first);
    const reached = [];
    for (;;) {
      const now = await active();
      if (reached.length > 0 && now.name === reached[0]) break;  // round the page and back
      reached.push(now.name);
      if (now.folded) await page.keyboard.press('Enter');
      await page.keyboard.press('Tab');
      if (reached.length > 400) break;
    }
    const all = await focusable();
    assert.equal(reached.slice(0, all.length).join('\n'), all.join('\n'));
    for (const id of await page.$$eval('#controls input', (inputs) => inputs.map((input) => input.id)))
      assert.ok(reached.includes(id), id + ' is not reached');

    // A seed and a preset by keyboard alone.
    await page.focus('#new-seed');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('seed').value !== 'shared seed');
    await page.focus('#preset-gentle');
    await page.keyboard.press('Enter');
    await page.waitForFunction((value) => document.getElementById('settings-string').value === value, {}, settings);
    await h.closePage(session);
  },

  // A 4 GiB archive (sparse), past every 32-bit offset, picked through the
  // file input: the downloads equal the native tool's files, read back in
  // slices (the page never holds the archive; neither can this test).
  async aFourGiBArchiveWorksThroughTheDownloads() {
    const source = h.tempFolder();
    const size = 4 * 1024 ** 3 + 4096;
    const archive = h.makeArchive(source, ['--size', String(size)]);
    const folder = nativeFolder(archive);
    const settings = presetSettings('wild');
    nativeRun(folder, settings, 'large');
    const session = await h.openPage();
    const { page } = session;
    await page.click('#use-downloads');
    await (await page.$('#archive-input')).uploadFile(archive);
    await h.setSettings(page, settings, 'large');
    const shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    const record = await h.downloaded(page, 'GAME.PAC.velmora');
    assert.equal(h.sha256(record), h.fileSha256(path.join(folder, 'GAME.PAC.velmora')));
    const expected = path.join(folder, 'GAME.PAC');
    const ranges = [[0, 190 * 1024 ** 2], [2 ** 32 - 4096, 2 ** 32 + 4096], [size - 4096, size]];
    const got = await page.evaluate(async (spans) => {
      const link = [...document.querySelectorAll('#downloads a')].find((a) => a.download === 'GAME.PAC');
      const blob = await (await fetch(link.href)).blob();
      const digests = [];
      for (const [from, to] of spans) {
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await blob.slice(from, to).arrayBuffer()));
        digests.push([...digest].map((b) => b.toString(16).padStart(2, '0')).join(''));
      }
      return { size: blob.size, digests };
    }, ranges);
    assert.equal(got.size, size);
    const descriptor = fs.openSync(expected, 'r');
    ranges.forEach(([from, to], i) => {
      const bytes = Buffer.alloc(to - from);
      fs.readSync(descriptor, bytes, 0, bytes.length, from);
      assert.equal(got.digests[i], h.sha256(bytes), `bytes ${from} to ${to}`);
    });
    fs.closeSync(descriptor);
    await h.closePage(session);
  },

  // Opened from the release package, at a file:// address: the page starts,
  // runs on a picked archive and offers the native tool's archive.
  async thePageWorksFromAFileAddress() {
    const source = h.tempFolder();
    const archive = h.makeArchive(source);
    const folder = nativeFolder(archive);
    const settings = presetSettings('gentle');
    nativeRun(folder, settings, 'file');
    const session = await h.openPage({ address: require('node:url').pathToFileURL(h.paths.page()).href });
    const { page } = session;
    await page.click('#use-downloads');
    await (await page.$('#archive-input')).uploadFile(archive);
    await h.setSettings(page, settings, 'file');
    const shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    assert.equal((await h.downloadedDigest(page, 'GAME.PAC')).sha256, h.fileSha256(path.join(folder, 'GAME.PAC')));
    await h.closePage(session);
  },

  // The third way: GAME.PAC picked through the file input and only read, and
  // one zip back that holds, byte for byte, the files the native tool writes
  // with --riivolution for the same settings, seed and game id, with its
  // change log, report and spoiler file. A bad game id is refused first.
  async aPatchZipHoldsTheNativeToolsFiles() {
    const { unzipSync } = require('fflate');
    const source = h.tempFolder();
    const archive = h.makeArchive(source);
    const folder = nativeFolder(archive);
    const settings = presetSettings('wild');
    const seed = 'patch seed';
    const run = h.native(folder, ['GAME.PAC', '--settings-string', settings, '--seed', seed, '--riivolution', 'sd',
      '--game-id', 'ABCD01', '--report', 'r.html', '--spoiler-json', 's.json']);
    assert.equal(run.status, 0, run.stderr);
    const expected = {};
    const walk = (dir, prefix) => {
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        if (entry.isDirectory()) walk(path.join(dir, entry.name), prefix + entry.name + '/');
        else expected[prefix + entry.name] = fs.readFileSync(path.join(dir, entry.name));
      }
    };
    walk(path.join(folder, 'sd'), '');
    expected[LOG_NAME(seed)] = fs.readFileSync(path.join(folder, LOG_NAME(seed)));
    expected[`VelmoraWii_${seed}-report.html`] = fs.readFileSync(path.join(folder, 'r.html'));
    expected[`VelmoraWii_${seed}-spoiler.json`] = fs.readFileSync(path.join(folder, 's.json'));

    const session = await h.openPage();
    const { page } = session;
    await page.click('#use-patch');
    await (await page.$('#patch-archive-input')).uploadFile(archive);
    await h.setSettings(page, settings, seed);
    await page.$eval('#game-id', (input) => { input.value = 'abcd01'; });
    let shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, false);
    assert.equal(shown.error,
      'the game id abcd01 must be the disc\'s game id as Dolphin shows it: 4 or 6 of A-Z and 0-9');
    assert.deepEqual(shown.downloads, []);

    await page.$eval('#game-id', (input) => { input.value = 'ABCD01'; });
    shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    assert.equal(shown.check, 'Check: ' + checkCode(run.stdout));
    assert.deepEqual(shown.downloads, [`velmora-${checkCode(run.stdout)}.zip`]);
    const zip = unzipSync(new Uint8Array(await h.downloaded(page, shown.downloads[0])));
    assert.deepEqual(Object.keys(zip).sort(), Object.keys(expected).sort());
    for (const [name, bytes] of Object.entries(expected))
      assert.ok(Buffer.from(zip[name]).equals(bytes), name + ' differs from the native tool\'s');
    assert.equal(h.fileSha256(archive), h.fileSha256(path.join(source, 'GAME.PAC')), 'the picked file changed');

    // A race's zip holds the patch alone.
    await page.click('#race');
    shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    const raced = unzipSync(new Uint8Array(await h.downloaded(page, shown.downloads[0])));
    assert.deepEqual(Object.keys(raced).sort(), Object.keys(expected).filter((name) => !name.startsWith('VelmoraWii_')).sort());
    for (const [name, bytes] of Object.entries(raced)) assert.ok(Buffer.from(bytes).equals(Buffer.from(zip[name])), name);
    assert.equal(await page.$eval('#spoiler-row', (e) => e.hidden), true);
    await h.closePage(session);
  },

  // A fresh page, a folder chosen, Randomize pressed and nothing else: the
  // page opens on its first preset (marked), says what the folder holds,
  // ticks the backup box for a game's files that have neither record nor
  // backup, and the run is the native tool's with that preset and seed,
  // whose check code is not the untouched game's. Then the result is in view
  // with its heading focused, and the folder's line says it was randomized.
  async theFirstPressOnAFreshPageRandomizes() {
    const { session, page, archive } = await pageWithAFolder();
    const gentle = presetSettings('gentle');
    assert.equal(await page.$eval('#settings-string', (e) => e.value), gentle);
    assert.deepEqual(await page.$$eval('#preset-list button', (buttons) =>
      buttons.map((b) => b.textContent + '=' + b.getAttribute('aria-pressed'))),
    ['gentle=true', 'wild=false', 'shops-and-drops=false']);
    assert.equal(await page.$eval('#preset-custom', (e) => e.hidden), true);
    const megabytes = Math.round(fs.statSync(archive).size / 1e6);
    assert.deepEqual(await filesStatus(page),
      { text: `GAME.PAC, ${megabytes} MB: the game's original tables.`, problem: false });
    assert.equal(await page.$eval('#backup', (box) => box.checked), true);

    const seed = await page.$eval('#seed', (e) => e.value);
    await page.evaluate(() => { delete document.body.dataset.lastRun; });
    await page.click('#randomize');
    await page.waitForFunction(() => document.body.dataset.lastRun !== undefined, { timeout: 120000 });
    const check = await page.$eval('#check-code', (e) => e.textContent);
    const folder = nativeFolder(archive);
    const untouched = h.native(folder, ['GAME.PAC', '--check']);
    assert.equal(untouched.status, 0, untouched.stderr);
    assert.notEqual(check, 'Check: ' + checkCode(untouched.stdout));
    const expected = nativeRun(folder, gentle, seed, ['--backup']);
    assert.equal(check, 'Check: ' + checkCode(expected));
    await assertSameFolder(page, folder, seed);
    assert.ok((await h.folderDigests(page, 'game'))['GAME.PAC.backup'], 'no backup was made');

    const view = await page.evaluate(() => ({
      focused: document.activeElement.id,
      top: document.getElementById('result').getBoundingClientRect().top,
      height: innerHeight,
    }));
    assert.equal(view.focused, 'result-title');
    assert.ok(view.top >= 0 && view.top < view.height / 2, JSON.stringify(view));
    assert.deepEqual(await filesStatus(page), { text: `GAME.PAC, ${megabytes} MB: randomized before (check code ` +
      `${checkCode(expected)}); a new run starts again from the original tables.`, problem: false });
    assert.equal(await page.$eval('#backup', (box) => box.checked), false);

    // Any edit makes the settings custom; a preset marks itself again.
    await page.click('#setting-magic-enabled');
    await page.waitForFunction(() => document.body.dataset.preset === 'custom');
    assert.equal(await page.$eval('#preset-custom', (e) => e.hidden), false);
    assert.equal(await page.$$eval('#preset-list [aria-pressed="true"]', (e) => e.length), 0);
    await page.click('#preset-wild');
    assert.equal(await page.$eval('#preset-wild', (e) => e.getAttribute('aria-pressed')), 'true');
    assert.equal(await page.$eval('#preset-custom', (e) => e.hidden), true);
    await h.closePage(session);
  },

  // Every area switched off: the run is refused in the program's words and
  // the folder stays as it was.
  async aRunWithEveryAreaOffIsRefused() {
    const { session, page, archive } = await pageWithAFolder();
    for (const id of await page.$$eval('#controls input[data-key$=".enabled"]:checked', (boxes) => boxes.map((b) => b.id)))
      await page.click('#' + id);
    await page.waitForFunction(() => document.querySelectorAll('#controls input[data-key$=".enabled"]:checked').length === 0
      && document.getElementById('settings-string').value !== '' && document.body.dataset.preset === 'custom');
    const before = await h.folderDigests(page, 'game');
    const shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, false);
    assert.equal(shown.error, 'nothing to randomize: every area is off; choose a preset or turn an area on');
    assert.deepEqual(await h.folderDigests(page, 'game'), before);
    assert.deepEqual(shown.downloads, []);
    await h.closePage(session);
  },

  // The run's own progress lines show in the status line beside Randomize
  // while the folder's work is done, in the order the program says them.
  async theStatusLineFollowsTheRun() {
    const { session, page, archive } = await pageWithAFolder();
    await page.evaluate(() => {
      window.seen = [];
      const status = document.getElementById('run-status');
      new MutationObserver(() => window.seen.push({ text: status.textContent,
        busy: document.getElementById('run').getAttribute('aria-busy') === 'true' }))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
    const shown = await h.press(page, 'randomize', { backup: true });
    assert.equal(shown.ok, true, shown.error);
    const seen = await page.evaluate(() => window.seen);
    const said = shown.messages.split('\n');
    // The program's lines shown while the run was busy, each once, in the
    // order shown (a backup's share done aside): a part of the transcript, in its order.
    const whileBusy = seen.filter((s) => s.busy).map((s) => s.text.replace(/ \d+ %$/, ''))
      .filter((text, i, all) => said.includes(text) && text !== all[i - 1]);
    let at = 0;
    for (const text of whileBusy) {
      at = said.indexOf(text, at) + 1;
      assert.ok(at > 0, `"${text}" shown out of the run's order: ${JSON.stringify(whileBusy)}`);
    }
    for (const line of ['Making backup, this might take a while...', 'Randomizing Shops...', 'Writing to GAME.PAC...'])
      assert.ok(whileBusy.includes(line), `"${line}" was not shown during the run: ${JSON.stringify(seen)}`);
    assert.equal(seen.at(-1).text, shown.check.replace(/^Check: /, 'Done. Check: '));
    await h.closePage(session);
  },

  // "Copied" beside each copy button, with the text on the clipboard; a
  // clipboard the browser refuses is said there too.
  async theCopyButtonsSayWhatHappened() {
    const session = await h.openPage();
    const { page } = session;
    await h.allowClipboard(session);
    await page.click('#copy-string');
    await page.waitForFunction(() => document.getElementById('copy-string-note').textContent !== '');
    assert.equal(await page.$eval('#copy-string-note', (e) => e.textContent), 'Copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
      await page.$eval('#settings-string', (e) => e.value));
    await page.click('#copy-link');
    await page.waitForFunction(() => document.getElementById('copy-link-note').textContent !== '');
    assert.equal(await page.$eval('#copy-link-note', (e) => e.textContent), 'Copied');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await page.$eval('#share-link', (e) => e.href));

    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
      document.getElementById('copy-string-note').textContent = '';
    });
    await page.click('#copy-string');
    await page.waitForFunction(() => document.getElementById('copy-string-note').textContent !== '');
    const refused = await page.$eval('#copy-string-note', (e) => ({ text: e.textContent, shown: e.offsetParent !== null }));
    assert.deepEqual(refused, { text: 'The browser did not let the page copy: select the text and copy it yourself.',
      shown: true });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'settings-string');
    await h.closePage(session);
  },

  // After a run the report is in no element of the page until "Show the
  // spoiler" asks for it; then it stands in the page's flow at its full
  // height (the frame does not scroll). A race run writes no log, report or
  // spoiler file, offers none, and shows only the Settings, Seed and Check
  // lines, the native tool's.
  async theSpoilerWaitsAndARaceHasNone() {
    const settings = presetSettings('wild');
    const { session, page, archive } = await pageWithAFolder();
    await h.setSettings(page, settings, 'kept back');
    let shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    const report = (await h.downloaded(page, 'VelmoraWii_kept back-report.html')).toString('utf8');
    const title = report.match(/<title>([^<]*)<\/title>/)[1];
    const inPage = () => page.evaluate((text) => ({ frames: document.querySelectorAll('iframe').length,
      html: document.documentElement.outerHTML.includes(text) }), title);
    assert.deepEqual(await inPage(), { frames: 0, html: false });
    await page.click('#show-spoiler');
    await page.waitForSelector('iframe#report');
    const frame = await (await page.$('iframe#report')).contentFrame();
    await frame.waitForFunction(() => document.documentElement.dataset.ready === 'yes');
    await page.waitForFunction(() => document.getElementById('report').getBoundingClientRect().height > 600);
    const fit = await frame.evaluate(() => ({ scrolls: document.documentElement.scrollHeight > innerHeight + 1,
      title: document.title }));
    assert.deepEqual(fit, { scrolls: false, title });
    assert.equal(await page.$eval('#report', (e, text) => e.srcdoc.startsWith(text), report), true);
    await page.click('#show-spoiler');
    assert.equal(await page.$$eval('iframe', (e) => e.length), 0);

    await page.click('#race');
    const folder = nativeFolder(archive);
    nativeRun(folder, settings, 'kept back');
    const expected = nativeRun(folder, settings, 'race', ['--no-log']);
    await h.setSettings(page, settings, 'race');
    shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    assert.equal(shown.messages, expected.split('\n').filter((line) => /^(Settings|Seed|Check): /.test(line)).join('\n'));
    assert.deepEqual(shown.downloads, []);
    assert.equal(await page.$eval('#spoiler-row', (e) => e.hidden), true);
    assert.deepEqual(await h.folderDigests(page, 'game'), h.localDigests(folder, (name) => name.startsWith('VelmoraWii_')));

    // In the downloads way too: the archive and its record, nothing else.
    await page.click('#use-downloads');
    await (await page.$('#archive-input')).uploadFile(archive);
    shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    assert.deepEqual(shown.downloads, ['GAME.PAC', 'GAME.PAC.velmora']);
    await h.closePage(session);
  },

  // The ways of working on files are buttons at the top, each marked when
  // chosen and switchable back and forth; a press with no file says so
  // beside that way's file button and puts the focus there.
  async theWaysOfWorkingSwitchBothWays() {
    const session = await h.openPage();
    const { page } = session;
    const way = () => page.evaluate(() => ({
      pressed: [...document.querySelectorAll('.ways button[aria-pressed="true"]')].map((b) => b.id),
      shown: ['folder-mode', 'download-mode', 'patch-mode'].filter((id) => !document.getElementById(id).hidden),
      status: document.getElementById('files-status').textContent,
      focused: document.activeElement.id,
    }));
    assert.deepEqual(await way(), { pressed: ['use-folder'], shown: ['folder-mode'], status: '', focused: '' });
    await page.click('#randomize');
    assert.deepEqual(await way(), { pressed: ['use-folder'], shown: ['folder-mode'],
      status: 'Choose the game folder first.', focused: 'choose-folder' });
    await page.click('#use-downloads');
    await page.click('#randomize');
    assert.deepEqual(await way(), { pressed: ['use-downloads'], shown: ['download-mode'],
      status: 'Pick GAME.PAC first.', focused: 'archive-input' });
    await page.click('#use-patch');
    assert.deepEqual((await way()).shown, ['patch-mode']);
    await page.click('#use-folder');
    assert.deepEqual(await way(), { pressed: ['use-folder'], shown: ['folder-mode'],
      status: 'Choose the game folder first.', focused: 'use-folder' });
    assert.equal(await page.$eval('#result', (e) => e.hidden), true);

    // A picked file is said at once, in the downloads way.
    const archive = h.makeArchive(h.tempFolder());
    await page.click('#use-downloads');
    await (await page.$('#archive-input')).uploadFile(archive);
    await page.waitForFunction(() => /^GAME\.PAC, /.test(document.getElementById('files-status').textContent));
    assert.match((await way()).status, /^GAME\.PAC, \d+ MB: the game's original tables\.$/);
    await h.closePage(session);

    // A browser that cannot change a folder opens on the downloads and says why.
    const other = await h.openPage({ beforeLoad: () => { delete window.showDirectoryPicker; } });
    assert.deepEqual(await other.page.evaluate(() => ({
      folderWay: document.getElementById('use-folder').hidden,
      shown: ['folder-mode', 'download-mode', 'patch-mode'].filter((id) => !document.getElementById(id).hidden),
      note: document.getElementById('no-folder-here').offsetParent !== null,
    })), { folderWay: true, shown: ['download-mode'], note: true });
    await h.closePage(other);
  },

  // axe-core finds nothing on the page at its start and after a run, with
  // its result and downloads shown, nor on the report when it is shown.
  async axeFindsNoViolation() {
    const session = await h.openPage();
    const { page } = session;
    assert.deepEqual(await h.axeViolations(page), [], 'at the start');
    assert.equal(await h.folderInPage(page, 'game', { 'GAME.PAC': h.makeArchive(h.tempFolder()) }), true);
    const shown = await h.press(page, 'randomize');
    assert.equal(shown.ok, true, shown.error);
    assert.deepEqual(await h.axeViolations(page), [], 'after a run');
    await page.click('#show-spoiler');
    await page.waitForSelector('iframe#report');
    assert.deepEqual(await h.axeViolations(page), [], 'with the spoiler shown');
    const report = await (await page.$('iframe#report')).contentFrame();
    await report.waitForFunction(() => document.documentElement.dataset.ready === 'yes');
    assert.deepEqual(await h.axeViolations(report), [], 'on the report');
    await h.closePage(session);
  },

  // The page is light and its form is there at the first paint: at most
  // 900 KB; the form drawn before the first frame, in the state the page's
  // script gives it once it starts after that frame, with no layout shift
  // after; no worker until the program is needed, and the module's texts
  // let go once the worker has them.
  async theFormIsThereAtTheFirstPaint() {
    assert.ok(fs.statSync(h.paths.page()).size <= 900 * 1024, `the page is ${fs.statSync(h.paths.page()).size} bytes`);
    for (const viewport of [{ width: 1366, height: 768 }, PHONE]) {
      const session = await h.openPage({ viewport, beforeLoad: () => {
        // What the form shows and the script keeps of it.
        window.formState = () => ({
          controls: [...document.querySelectorAll('#controls input')]
            .map((input) => input.type === 'checkbox' ? input.checked : input.value),
          areas: [...document.querySelectorAll('#controls fieldset')]
            .map((box) => box.className + (box.querySelector('details[hidden]') ? ' folded away' : '')),
          pressed: [...document.querySelectorAll('[aria-pressed=true]')].map((button) => button.id),
          hidden: [...document.querySelectorAll('main [hidden]')].map((element) => element.id || element.tagName),
          settings: document.getElementById('settings-string').value,
          link: document.getElementById('share-link').href + ' ' + document.getElementById('share-link').textContent,
          preset: document.body.dataset.preset,
        });
        window.firstFrame = new Promise((resolve) => requestAnimationFrame(() => resolve({
          inputs: document.querySelectorAll('#controls input').length, ready: document.body.dataset.ready,
          form: window.formState(),
        })));
        window.shifts = 0;
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.shifts += entry.value;
        }).observe({ type: 'layout-shift', buffered: true });
      } });
      const { page } = session;
      const first = await page.evaluate(() => window.firstFrame);
      assert.ok(first.inputs > 20, 'the form was not drawn at the first frame');
      assert.equal(first.ready, undefined, 'the script started before the first frame');
      const started = await page.evaluate(() => window.formState());
      assert.deepEqual(first.form, started, 'the script changed the form it started on');
      assert.equal(started.preset, 'gentle');
      assert.ok(started.areas.includes('area') && started.areas.includes('area on'), started.areas.join(', '));
      await new Promise((resolve) => setTimeout(resolve, 500));
      const shifts = await page.evaluate(() => window.shifts);
      assert.ok(shifts < 0.1, `layout shift ${shifts} at ${viewport.width}`);
      // Only looked at, the page holds the module once, as the text it came in,
      // and starts no worker; once the program is needed, it lets go of it.
      assert.deepEqual(await page.$$eval('#velmora-module, #velmora-worker', (e) => e.length), 2);
      assert.equal(await page.$eval('#seed', (e) => e.value), '');
      await page.click('#new-seed');
      await page.waitForFunction(() => document.getElementById('seed').value !== '');
      assert.deepEqual(await page.$$eval('#velmora-module, #velmora-worker', (e) => e.length), 0);
      await h.closePage(session);
    }

    // Its body coming in two parts, as over a slow line or from a busy
    // machine's parser: the first frame still waits for the whole form.
    const html = fs.readFileSync(h.paths.page());
    const cut = html.indexOf('<section id="settings"');
    assert.ok(cut > 0);
    const server = require('node:http').createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.write(html.subarray(0, cut));
      setTimeout(() => response.end(html.subarray(cut)), 400);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const slow = await h.openPage({ address: `http://127.0.0.1:${server.address().port}/`, beforeLoad: () => {
      window.firstFrame = new Promise((resolve) => requestAnimationFrame(() =>
        resolve(document.querySelectorAll('#controls input').length)));
    } });
    assert.ok(await slow.page.evaluate(() => window.firstFrame) > 20, 'a first frame of half the form');
    await h.closePage(slow);
    server.close();
  },

  // At 1366x768 Randomize is in view after any preset; on a phone the page
  // has no sideways scroll and the report spans the page's width. The
  // README's pictures are these screens (VELMORA_SCREENSHOTS names the
  // folder to write them to; tests/web/screenshots.cjs sets it to docs/).
  async theLayoutFitsADesktopAndAPhone() {
    const pictures = process.env.VELMORA_SCREENSHOTS || h.tempFolder();
    const desktop = await h.openPage({ viewport: { width: 1366, height: 768 } });
    for (const preset of ['wild', 'shops-and-drops', 'gentle']) {
      await desktop.page.click('#preset-' + preset);
      const box = await desktop.page.$eval('#randomize', (e) => e.getBoundingClientRect().toJSON());
      assert.ok(box.top >= 0 && box.bottom <= 768, `Randomize at ${box.top}-${box.bottom} after ${preset}`);
    }
    await h.setSeed(desktop.page, 'button-copper-17');
    await desktop.page.screenshot({ path: path.join(pictures, 'page-settings.png') });
    await h.closePage(desktop);

    const { session: phone, page } = await pageWithAFolder({ viewport: PHONE });
    await h.setSeed(page, 'button-copper-17');
    const shown = await h.press(page, 'randomize', { backup: true });
    assert.equal(shown.ok, true, shown.error);
    await page.click('#show-spoiler');
    await page.waitForFunction(() => document.getElementById('report') &&
      document.getElementById('report').getBoundingClientRect().height > 915);
    const layout = await page.evaluate(() => ({
      sideways: document.documentElement.scrollWidth > innerWidth,
      report: document.getElementById('report').getBoundingClientRect().width,
      width: innerWidth,
    }));
    assert.deepEqual(layout, { sideways: false, report: layout.width, width: 412 });
    await page.$eval('#result', (result) => result.scrollIntoView());
    await page.screenshot({ path: path.join(pictures, 'page-result.png') });
    await h.closePage(phone);
  },
};

h.main(tests).catch((error) => {
  console.error(error);
  process.exit(1);
});
