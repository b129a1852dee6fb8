// The web page's figures beside an empty page's, in Debian's Chromium,
// headless: its size; the time until it is usable (loaded, painted and its
// form ready); its layout shift on a desktop and a phone; the resident memory
// of the renderer process it runs in (with its worker and the WebAssembly)
// at rest and at the peak of a wild run on a sparse 256 MiB archive through
// the downloads. Both pages are served
// over HTTP from 127.0.0.1 (a secure origin), each load in a fresh browser.
// Prints the figures as JSON for bench/bench.py:
//   VELMORA_PAGE=.../velmora-randomizer.html VELMORA_MAKER=.../velmora-make-archive node bench/page_memory.cjs
// BENCH_PAGE_ROUNDS sets the rounds (15), VELMORA_CHROMIUM the browser.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const puppeteer = require(require.resolve('puppeteer-core', { paths: [path.join(__dirname, '..', 'tests', 'web')] }));

// A first paint lands on a 4 ms step: with 7 rounds the empty page's median
// moved a step between runs, a tenth of its time.
const ROUNDS = Number(process.env.BENCH_PAGE_ROUNDS || 15);
const CHROMIUM = process.env.VELMORA_CHROMIUM || '/usr/bin/chromium';
const DESKTOP = { width: 1100, height: 900 };
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const EMPTY_PAGE = Buffer.from('<!doctype html>\n<html lang="en"><head><meta charset="utf-8">' +
  '<meta name="viewport" content="width=device-width, initial-scale=1"><link rel="icon" href="data:,">' +
  '<title>Empty</title></head>' +
  '<body><p>An empty page.</p></body></html>\n');
// How long after usable the layout shifts are still counted and the memory
// is at rest.
const SETTLE_MS = 1000;

function required(name) {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
}

// Installed in every page before its own scripts: the layout shifts, the
// first contentful paint and the moment the form says it is ready.
function watch() {
  const seen = { shift: 0, paint: null, ready: null };
  window.velmoraBench = seen;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (!entry.hadRecentInput) seen.shift += entry.value;
  }).observe({ type: 'layout-shift', buffered: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === 'first-contentful-paint') seen.paint = entry.startTime;
  }).observe({ type: 'paint', buffered: true });
  new MutationObserver(() => {
    if (seen.ready === null && document.body && document.body.dataset.ready) seen.ready = performance.now();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
}

// The browser's renderer processes: pid -> their resident set now and its
// peak, in MiB.
function renderers(browserPid) {
  const parents = new Map();
  const found = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      parents.set(Number(pid), Number(status.match(/^PPid:\s+(\d+)/m)[1]));
      if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) {
        found.set(Number(pid), { rss: kib(status, 'VmRSS') / 1024, peak: kib(status, 'VmHWM') / 1024 });
      }
    } catch (error) {
      // The process ended while it was read.
    }
  }
  const descends = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) || 0) if (at === browserPid) return true;
    return false;
  };
  return new Map([...found].filter(([pid]) => descends(pid)));
}

// The renderer process the page runs in (with its worker): the one that
// grows when the page fills 64 MiB. Called last, as that raises its peak.
async function pageRenderer(page, browserPid) {
  const before = renderers(browserPid);
  await page.evaluate(() => { window.velmoraBenchMarker = new Uint8Array(64 << 20).fill(1); });
  const after = renderers(browserPid);
  await page.evaluate(() => { delete window.velmoraBenchMarker; });
  const grown = [...after].filter(([pid, memory]) => before.has(pid) && memory.rss - before.get(pid).rss >= 48);
  if (grown.length !== 1) throw new Error("cannot tell the page's renderer process");
  return grown[0][0];
}

function kib(status, field) {
  return Number(status.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))[1]);
}

function serve(pages) {
  const server = http.createServer((request, response) => {
    const body = pages[request.url.split('?')[0]];
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': body.length });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// One load of `address` in a fresh browser: its figures, and those of what
// `then` does with it after.
async function load(address, viewport, toolPage, then = async () => ({})) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-bench-profile-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
    userDataDir: profile,
  });
  try {
    const problems = [];
    const [page] = await browser.pages();
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument(watch);
    await page.goto(address, { waitUntil: 'load' });
    if (toolPage) {
      await page.waitForSelector('body[data-ready]', { timeout: 60000 });
      if (await page.$eval('body', (body) => body.dataset.ready) !== 'yes') throw new Error('the page did not start');
    }
    await page.waitForFunction(() => window.velmoraBench.paint !== null, { timeout: 60000 });
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const seen = await page.evaluate(() => ({
      ...window.velmoraBench,
      loaded: performance.getEntriesByType('navigation')[0].loadEventEnd,
    }));
    const atRest = renderers(browser.process().pid);
    const after = await then(page, browser);
    const pid = await pageRenderer(page, browser.process().pid);
    if (problems.length) throw new Error('the page reported problems: ' + problems.join('; '));
    return {
      usable: Math.max(seen.loaded, seen.paint, toolPage ? seen.ready : 0),
      shift: seen.shift,
      rest: atRest.get(pid).rss,
      peak: (after.renderers || atRest).get(pid).peak,
      run: after.run,
    };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// A wild run on `archive` through the downloads, click to result: its
// seconds and the renderers' memory after it.
function runThroughDownloads(archive) {
  return async (page, browser) => {
    await page.click('#use-downloads');
    await (await page.$('#archive-input')).uploadFile(archive);
    await page.click('#preset-wild');
    await page.$eval('#seed', (input) => { input.value = 'bench'; input.dispatchEvent(new Event('input')); });
    await page.evaluate(() => { delete document.body.dataset.lastRun; });
    const started = Date.now();
    await page.click('#randomize');
    await page.waitForFunction(() => document.body.dataset.lastRun !== undefined, { timeout: 120000 });
    const seconds = (Date.now() - started) / 1000;
    if (await page.$eval('body', (body) => body.dataset.lastRun) !== 'ok') {
      throw new Error('the run failed: ' + await page.$eval('#error', (element) => element.textContent));
    }
    return { run: seconds, renderers: renderers(browser.process().pid) };
  };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main() {
  const html = fs.readFileSync(required('VELMORA_PAGE'));
  const folder = fs.mkdtempSync(path.join(process.env.BENCH_DIR || os.tmpdir(), 'velmora-bench-page-'));
  const archive = path.join(folder, 'GAME.PAC');
  execFileSync(required('VELMORA_MAKER'), [archive, '--seed', '1', '--size', String(256 << 20)]);
  const server = await serve({ '/velmora-randomizer.html': html, '/empty.html': EMPTY_PAGE });
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    const empty = [];
    const tool = [];
    for (let round = 0; round < ROUNDS; ++round) {
      empty.push(await load(`${base}/empty.html`, DESKTOP, false));
      tool.push(await load(`${base}/velmora-randomizer.html`, DESKTOP, true, runThroughDownloads(archive)));
    }
    const phoneEmpty = await load(`${base}/empty.html`, PHONE, false);
    const phoneTool = await load(`${base}/velmora-randomizer.html`, PHONE, true);
    const summary = (loads, phone, bytes) => ({
      bytes,
      usable: median(loads.map((one) => one.usable)),
      shift: Math.max(...loads.map((one) => one.shift)),
      phoneShift: phone.shift,
      rest: median(loads.map((one) => one.rest)),
      peak: median(loads.map((one) => one.peak)),
      run: loads[0].run === undefined ? null : median(loads.map((one) => one.run)),
    });
    process.stdout.write(JSON.stringify({
      chromium: execFileSync(CHROMIUM, ['--version'], { encoding: 'utf8' }).trim().split(/\s+/)[1],
      rounds: ROUNDS,
      desktop: `${DESKTOP.width}x${DESKTOP.height}`,
      phone: `${PHONE.width}x${PHONE.height} at ${PHONE.deviceScaleFactor}x`,
      page: summary(tool, phoneTool, html.length),
      empty: summary(empty, phoneEmpty, EMPTY_PAGE.length),
    }) + '\n');
  } finally {
    server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
