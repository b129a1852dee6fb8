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

    const cases = [
      { name: 'an archive too short for the chosen areas',
        files: { 'GAME.PAC': variant('GAME.PAC', (file) => fs.truncateSync(file, 150000000)) } },
      // The record holds its tables twice: one damaged copy is repaired from the other.
      { name: 'a record damaged in both copies',
        files: { 'GAME.PAC': path.join(ran, 'GAME.PAC'), 'GAME.PAC.velmora': record((bytes) => {
          bytes[100] ^= 1;
          bytes[(bytes.length >> 1) + 100] ^= 1;
        }) } },
      { name: 'a record of a newer format',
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
      const shown = await h.press(page, 'randomize');
      assert.equal(shown.ok, false, c.name);
      assert.equal('error: ' + shown.error + '\n', expected.stderr, c.name);
      assert.deepEqual(await h.folderDigests(page, 'game'), before, c.name);
    }

    // A folder without the archive is refused when it is chosen.
    assert.equal(await h.folderInPage(page, 'game', { 'notes.txt': journal }), false);
    assert.match(await page.$eval('#error', (e) => e.textContent), /holds no GAME\.PAC/);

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
      await page.click('#apply-string');
      await page.waitForFunction(() => document.getElementById('settings-error').textContent !== '');
      assert.match(await page.$eval('#settings-error', (e) => e.textContent), new RegExp(expected));
    }

    // A control's value that is no number of its kind: the program names the
    // control, and the page marks that one control, and no other, as invalid.
    await h.setSettings(page, presetSettings('wild'), 'marked');
    await page.$eval('#setting-equipment-multiplier', (input) => {
      input.value = 'much';
      input.dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => document.querySelector('[aria-invalid="true"]') !== null);
    assert.deepEqual(await page.$$eval('[aria-invalid="true"]', (inputs) => inputs.map((input) => input.id)),
      ['setting-equipment-multiplier']);
    assert.match(await page.$eval('#settings-error', (e) => e.textContent), /\(equipment\.multiplier\): "much"/);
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
    // document order.
    const focusable = await page.$$eval('button, input, a[href]', (elements) =>
      elements.filter((e) => !e.disabled && e.offsetParent !== null).map((e) => e.id || e.textContent));
    const active = () => page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
    await page.focus('#' + focusable[0]);
    const reached = [await active()];
    while (reached.length < focusable.length) {
      await page.keyboard.press('Tab');
      reached.push(await active());
    }
    assert.deepEqual(reached, focusable);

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
    await h.closePage(session);
  },
};

h.main(tests).catch((error) => {
  console.error(error);
  process.exit(1);
});
