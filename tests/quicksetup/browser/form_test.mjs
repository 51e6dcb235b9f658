// Drives the quick-setup page in headless Chromium: an M3U profile, an Xtream profile with a
// non-ASCII password, and a wrong PIN. The browser may reach 127.0.0.1 only.
// Usage: node form_test.mjs <playwright-core folder> <chromium> <base url> <pin>
import { createRequire } from 'node:module';

const [folder, chromiumPath, base, pin] = process.argv.slice(2);
const require = createRequire(folder + '/');
const { chromium } = require('playwright-core');

function loopbackOnly(url) {
  const { protocol, hostname } = new URL(url);
  return protocol === 'about:' || protocol === 'data:' || hostname === '127.0.0.1';
}

const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
         '--no-proxy-server', '--disable-background-networking', '--disable-sync',
         '--disable-component-update', '--no-first-run'],
});
const failures = [];
try {
  const context = await browser.newContext();
  const blocked = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (loopbackOnly(url)) {
      return route.continue();
    }
    blocked.push(url);
    return route.abort();
  });
  const page = await context.newPage();

  async function send(fill) {
    await page.goto(base + '/');
    await fill();
    await page.click('#send');
  }

  // M3U profile.
  await send(async () => {
    await page.fill('#pin', pin);
    await page.fill('#name', 'Browser M3U');
    await page.fill('#m3uUrl', 'http://127.0.0.1:9/list.m3u');
  });
  await page.waitForSelector('#done', { timeout: 10000 });
  console.log('SUCCESS ' + (await page.textContent('#done')));

  // Xtream profile with a non-ASCII password.
  await send(async () => {
    await page.click('#tab-xtream');
    await page.fill('#pin', pin);
    await page.fill('#name', 'Browser Panel');
    await page.fill('#server', 'http://127.0.0.1:9');
    await page.fill('#user', 'ali');
    await page.fill('#pass', 'şifré1ü');
  });
  await page.waitForSelector('#done', { timeout: 10000 });
  console.log('SUCCESS ' + (await page.textContent('#done')));

  // A wrong PIN: the page shows the service's text in an alert.
  const wrong = pin === '1111' ? '2222' : '1111';
  const alerted = new Promise((resolve) => page.once('dialog', async (dialog) => {
    resolve(dialog.message());
    await dialog.dismiss();
  }));
  await send(async () => {
    await page.fill('#pin', wrong);
    await page.fill('#name', 'Wrong');
    await page.fill('#m3uUrl', 'http://127.0.0.1:9/other.m3u');
  });
  console.log('ALERT ' + (await alerted));
  if (blocked.length) {
    console.log('BLOCKED ' + blocked.join(' '));
  }
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  await browser.close();
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
