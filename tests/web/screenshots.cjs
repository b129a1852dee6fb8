// Redraws the README's pictures of the web page, as the page's layout test
// takes them: the page at 1366x768 after choosing a preset
// (docs/page-settings.png), and on a phone's screen, 412x915, after a run on
// a synthetic archive (docs/page-result.png). `node tests/web/screenshots.cjs`
// with VELMORA_PAGE, VELMORA_TOOL and VELMORA_MAKER set as for the page's tests.
'use strict';

const { execFileSync } = require('node:child_process');
const path = require('node:path');

execFileSync(process.execPath, [path.join(__dirname, 'page_test.cjs'), 'theLayoutFitsADesktopAndAPhone'], {
  env: { ...process.env, VELMORA_SCREENSHOTS: path.join(__dirname, '..', '..', 'docs') },
  stdio: 'inherit',
});
