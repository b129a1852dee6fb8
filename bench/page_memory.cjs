// The web page's memory against the archive's size: a wild run in headless
// Chromium on sparse synthetic archives of 256 MiB and 4 GiB, picked through
// the file input (downloads), and in place on the origin's private file
// system for the smaller one. Prints the peak resident memory of the page's
// renderer process (which runs its worker and the WebAssembly) as a Markdown
// table. `node bench/page_memory.cjs` with VELMORA_PAGE, VELMORA_TOOL and
// VELMORA_MAKER set as for the page's tests (bench/run.sh sets them).
'use strict';

const fs = require('node:fs');
const h = require('../tests/web/harness.cjs');

// The peak resident memory (VmHWM) of the browser's renderer processes, in MiB.
function rendererPeak(browserPid) {
  let peak = 0;
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const parent = Number(status.match(/^PPid:\s+(\d+)/m)[1]);
      if (!command.includes('--type=renderer') || !isDescendant(parent, browserPid)) continue;
      peak = Math.max(peak, Number(status.match(/^VmHWM:\s+(\d+)/m)[1]) / 1024);
    } catch (error) {
      // The process ended while it was read.
    }
  }
  return peak;
}

function isDescendant(pid, ancestor) {
  while (pid > 1) {
    if (pid === ancestor) return true;
    pid = Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^PPid:\s+(\d+)/m)[1]);
  }
  return false;
}

async function measure(size, mode) {
  const archive = h.makeArchive(h.tempFolder(), ['--size', String(size)]);
  const session = await h.openPage();
  const { page } = session;
  if (mode === 'downloads') {
    await page.click('#use-downloads');
    await (await page.$('#archive-input')).uploadFile(archive);
  } else {
    await h.folderInPage(page, 'game', { 'GAME.PAC': archive });
  }
  await page.click('#preset-wild');
  await page.$eval('#seed', (input) => { input.value = 'bench'; });
  const runStarted = Date.now();
  const shown = await h.press(page, 'randomize');
  if (!shown.ok) throw new Error(shown.error);
  const seconds = (Date.now() - runStarted) / 1000;
  const peak = rendererPeak(session.browser.process().pid);
  await h.closePage(session);
  return { seconds, peak };
}

(async () => {
  const rows = [];
  for (const [size, mode] of [[256 << 20, 'downloads'], [4 * 1024 ** 3, 'downloads'], [256 << 20, 'in place']]) {
    const { seconds, peak } = await measure(size, mode);
    rows.push(`| ${size / 1024 ** 2} MiB | ${mode} | ${seconds.toFixed(2)} s | ${peak.toFixed(1)} MiB |`);
  }
  process.stdout.write('| Archive | files | run (click to result) | renderer peak RSS |\n|---|---|---|---|\n' +
    rows.join('\n') + '\n');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
