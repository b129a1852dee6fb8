// What the page's tests share: Debian's Chromium, headless, opening the page
// at https://velmora.test/ (a secure origin, so the origin's private file
// system and the file pickers' APIs exist) with every request answered here:
// the page itself from build/web, and no other request allowed out. The tool
// and the archive maker of the native build make the expected results.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const PAGE_URL = 'https://velmora.test/velmora-randomizer.html';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

const paths = {
  page: () => required('VELMORA_PAGE'),
  tool: () => required('VELMORA_TOOL'),
  maker: () => required('VELMORA_MAKER'),
  chromium: () => process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
};

// Folders of this process's own, removed when it ends.
const made = [];
process.on('exit', () => {
  for (const folder of made) {
    try {
      fs.rmSync(folder, { recursive: true, force: true });
    } catch (error) {
      // A browser left running by a failed test may still write its profile.
    }
  }
});

function tempFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-page-'));
  made.push(folder);
  return folder;
}

function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

function fileSha256(file) {
  return sha256(fs.readFileSync(file));
}

// A synthetic archive from the project's maker, in a folder of its own.
function makeArchive(folder, extra = []) {
  const archive = path.join(folder, 'GAME.PAC');
  execFileSync(paths.maker(), [archive, '--seed', '1', ...extra]);
  return archive;
}

// The native tool's run in `folder`: its stdout, and the exit status.
function native(folder, args) {
  try {
    return { status: 0, stdout: execFileSync(paths.tool(), args, { cwd: folder, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }) };
  } catch (error) {
    return { status: error.status, stdout: error.stdout, stderr: error.stderr };
  }
}

// Opens the page in a fresh headless Chromium. Every console error, page
// error and request that would leave the machine is kept in `problems`; a
// test ends by asserting there were none.
// `address` opens the page from elsewhere, a file:// address; `beforeLoad`
// runs in the page before any of its own scripts.
async function openPage({ hash = '', viewport = { width: 1100, height: 900 }, profile = tempFolder(), address = null,
  beforeLoad = null } = {}) {
  const browser = await require('puppeteer-core').launch({
    executablePath: paths.chromium(),
    headless: true,
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
    userDataDir: profile,
  });
  const problems = [];
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const html = fs.readFileSync(paths.page());
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (address && url.split('#')[0] === address) {
      request.continue();
    } else if (url.split('#')[0] === PAGE_URL) {
      request.respond({ status: 200, contentType: 'text/html; charset=utf-8', body: html });
    } else if (url.startsWith('data:') || url.startsWith('blob:')) {
      request.continue();
    } else {
      problems.push('request: ' + url);
      request.abort();
    }
  });
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push('console: ' + message.text());
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(address ? address : PAGE_URL + hash);
  await page.waitForSelector('body[data-ready]');
  assert.equal(await page.$eval('body', (body) => body.dataset.ready), 'yes');
  return { browser, page, problems };
}

// The violations axe-core (pinned in package.json) finds on a page or a
// frame as it is now, one line each; the frames inside it are left out, and
// checked on their own.
async function axeViolations(page) {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  return page.evaluate(async () => (await window.axe.run(document, { iframes: false })).violations
    .map((violation) => `${violation.id} (${violation.impact}): ` +
      violation.nodes.map((node) => node.target.join(' ')).join(', ')));
}

// Lets the page write to and read the clipboard, as a player's click allows.
async function allowClipboard({ browser, page }) {
  await browser.defaultBrowserContext().overridePermissions(new URL(PAGE_URL).origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.bringToFront();
}

async function closePage({ browser, problems }) {
  await browser.close();
  assert.deepEqual(problems, [], 'the page reported problems');
}

// --- The origin's private file system, which stands for a picked folder ------

// Copies `files` ({name: local path}) into the folder `name` of the origin's
// private file system, through a file input (no bytes pass through the
// test's messages), and hands that folder to the page.
async function folderInPage(page, name, files) {
  await page.evaluate(async (folderName) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(folderName, { recursive: true }).catch(() => {});
    await root.getDirectoryHandle(folderName, { create: true });
  }, name);
  for (const [fileName, local] of Object.entries(files)) await putFile(page, name, fileName, local);
  return page.evaluate(async (folderName) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(folderName);
    return window.velmoraUseFolder(folder);
  }, name);
}

async function putFile(page, folderName, fileName, local) {
  const input = await page.evaluateHandle(() => {
    const element = document.createElement('input');
    element.type = 'file';
    element.hidden = true;
    document.body.append(element);
    return element;
  });
  await input.uploadFile(local);
  await page.evaluate(async (element, folder, name) => {
    const handle = await (await (await navigator.storage.getDirectory()).getDirectoryHandle(folder))
      .getFileHandle(name, { create: true });
    const writable = await handle.createWritable();
    await element.files[0].stream().pipeTo(writable);
    element.remove();
  }, input, folderName, fileName);
}

// Every file of the page's folder: name -> SHA-256 of its bytes.
async function folderDigests(page, folderName) {
  return page.evaluate(async (name) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    const digests = {};
    for await (const [entry, handle] of folder.entries()) {
      if (handle.kind !== 'file') continue;
      const bytes = await (await handle.getFile()).arrayBuffer();
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      digests[entry] = [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
    }
    return digests;
  }, folderName);
}

// The local folder's files the same way, leaving out `except`.
function localDigests(folder, except = () => false) {
  const digests = {};
  for (const entry of fs.readdirSync(folder)) if (!except(entry)) digests[entry] = fileSha256(path.join(folder, entry));
  return digests;
}

// --- The page's controls -------------------------------------------------------

// Waits until the page has taken the settings (its share link carries them),
// so a run pressed next runs with them.
async function setSettings(page, settings, seed) {
  await page.$eval('#settings-string', (input, value) => { input.value = value; }, settings);
  await page.$eval('#apply-string', (button) => button.click());
  await page.waitForFunction((value) => document.getElementById('share-link').href.includes('settings=' + value)
    && document.getElementById('settings-error').textContent === '', {}, settings);
  await setSeed(page, seed);
}

function setSeed(page, seed) {
  return page.$eval('#seed', (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input'));
  }, seed);
}

// Clicks a button of the run section and waits for the run's end: the
// result's messages, error and check code as the page shows them.
async function press(page, button, options = {}) {
  await page.$eval('#backup', (box, on) => { box.checked = on; }, Boolean(options.backup));
  await page.$eval('#dry-run', (box, on) => { box.checked = on; }, Boolean(options.dryRun));
  await page.evaluate(() => { delete document.body.dataset.lastRun; });
  await page.click('#' + button);
  await page.waitForFunction(() => document.body.dataset.lastRun !== undefined, { timeout: 120000 });
  return page.evaluate(() => ({
    ok: document.body.dataset.lastRun === 'ok',
    messages: document.getElementById('messages').textContent,
    error: document.getElementById('error').textContent,
    check: document.getElementById('check-code').textContent,
    downloads: [...document.querySelectorAll('#downloads a')].map((a) => a.download),
  }));
}

// A download the page offers, as bytes.
async function downloaded(page, name) {
  const base64 = await page.evaluate(async (fileName) => {
    const link = [...document.querySelectorAll('#downloads a')].find((a) => a.download === fileName);
    if (!link) return null;
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  }, name);
  return base64 === null ? null : Buffer.from(base64, 'base64');
}

// The digest and length of a download, for files too large to pass whole.
async function downloadedDigest(page, name) {
  return page.evaluate(async (fileName) => {
    const link = [...document.querySelectorAll('#downloads a')].find((a) => a.download === fileName);
    if (!link) return null;
    const blob = await (await fetch(link.href)).blob();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await blob.arrayBuffer()));
    return { size: blob.size, sha256: [...digest].map((b) => b.toString(16).padStart(2, '0')).join('') };
  }, name);
}

// Runs the named test of `tests` (the first argument), or every one;
// --list prints their names.
async function main(tests) {
  const wanted = process.argv[2];
  if (wanted === '--list') {
    process.stdout.write(Object.keys(tests).join('\n') + '\n');
    return;
  }
  const names = wanted ? [wanted] : Object.keys(tests);
  for (const name of names) {
    if (!tests[name]) throw new Error('no test named ' + name);
    process.stdout.write(name + ' ... ');
    await tests[name]();
    process.stdout.write('passed\n');
  }
}

module.exports = {
  PAGE_URL, allowClipboard, assert, axeViolations, closePage, downloaded, downloadedDigest, fileSha256, folderDigests, folderInPage, localDigests, main,
  makeArchive, native, openPage, paths, press, putFile, setSeed, setSettings, sha256, tempFolder,
};
