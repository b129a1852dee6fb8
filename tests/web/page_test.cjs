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
};

h.main(tests).catch((error) => {
  console.error(error);
  process.exit(1);
});
