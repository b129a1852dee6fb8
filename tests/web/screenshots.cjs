// Redraws the README's pictures of the web page: the settings, and the page
// after a run on a synthetic archive. `node tests/web/screenshots.cjs` with
// VELMORA_PAGE, VELMORA_TOOL and VELMORA_MAKER set as for the page's tests.
'use strict';

const path = require('node:path');
const h = require('./harness.cjs');

(async () => {
  const docs = path.join(__dirname, '..', '..', 'docs');
  const archive = h.makeArchive(h.tempFolder());
  const session = await h.openPage({ viewport: { width: 1000, height: 1100 } });
  const { page } = session;
  await page.click('#preset-gentle');
  await page.$eval('#seed', (input) => { input.value = 'button-copper-17'; input.dispatchEvent(new Event('input')); });
  await page.screenshot({ path: path.join(docs, 'page-settings.png') });
  await h.folderInPage(page, 'game', { 'GAME.PAC': archive });
  const shown = await h.press(page, 'randomize', { backup: true });
  if (!shown.ok) throw new Error(shown.error);
  const result = await page.$('#result');
  await result.scrollIntoView();
  await page.screenshot({ path: path.join(docs, 'page-result.png') });
  await h.closePage(session);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
