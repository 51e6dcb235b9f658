// Drives the quick-setup page in headless Chromium: an M3U profile, an Xtream profile with a
// non-ASCII password, a wrong PIN, and then a page of another site (here another port) that
// makes the browser post a profile with the right PIN as a plain-text form and as a no-cors
// fetch. The browser may reach 127.0.0.1 only.
// Usage: node form_test.mjs <playwright-core folder> <chromium> <base url> <pin>
import http from 'node:http';

import { fillPlaylist, launchPhone, sendForm } from './phone.mjs';

const [folder, chromiumPath, base, pin] = process.argv.slice(2);
const CHALLENGE = 'VALDORA';

// What the setup page does: UTF-16 code units XOR the PIN, as UTF-8, in Base64.
function encrypt(text, key) {
  let mixed = '';
  for (let i = 0; i < text.length; i++) {
    mixed += String.fromCharCode(text.charCodeAt(i) ^ key.charCodeAt(i % key.length));
  }
  return Buffer.from(mixed, 'utf8').toString('base64');
}

// The other site's page: a form whose one field, sent as text/plain, reads as the JSON of a
// submission, and the same JSON in a fetch that needs no preflight.
function attackPage() {
  const json = JSON.stringify({
    challenge: encrypt(CHALLENGE, pin), type: 'm3u', name: 'Cross Site',
    m3uUrl: encrypt('http://127.0.0.1:9/evil.m3u', pin),
  });
  const fieldName = json.slice(0, -1) + ',"x":"';
  const attribute = (text) => text.replace(/&/g, '&amp;').replace(/'/g, '&#39;');
  return '<!doctype html><html><body>' +
    `<form id="f" method="POST" action="${base}/submit" enctype="text/plain">` +
    `<input type="hidden" name='${attribute(fieldName)}' value='"}'></form><script>` +
    `fetch(${JSON.stringify(base + '/submit')}, {method: 'POST', mode: 'no-cors',` +
    ` headers: {'Content-Type': 'text/plain'}, body: ${JSON.stringify(json)}})` +
    '.finally(function () { document.getElementById("f").submit(); });' +
    '</script></body></html>';
}

const failures = [];
const site = http.createServer((request, response) => {
  response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  response.end(attackPage());
});
await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
const { browser, context, blocked } = await launchPhone(folder, chromiumPath, ['127.0.0.1']);
try {
  const page = await context.newPage();

  // M3U profile.
  console.log(await sendForm(page, base, fillPlaylist(page, pin, 'Browser M3U',
                                                        'http://127.0.0.1:9/list.m3u')));

  // Xtream profile with a non-ASCII password.
  console.log(await sendForm(page, base, async () => {
    await page.click('#tab-xtream');
    await page.fill('#pin', pin);
    await page.fill('#name', 'Browser Panel');
    await page.fill('#server', 'http://127.0.0.1:9');
    await page.fill('#user', 'ali');
    await page.fill('#pass', 'şifré1ü');
  }));

  // A wrong PIN: the page shows the service's text in an alert.
  const wrong = pin === '1111' ? '2222' : '1111';
  console.log(await sendForm(page, base, fillPlaylist(page, wrong, 'Wrong',
                                                        'http://127.0.0.1:9/other.m3u')));

  // The other site's page: both of its posts reach the service and are refused.
  const answers = [];
  const bothAnswered = new Promise((resolve) => {
    page.on('response', (response) => {
      if (response.url() === base + '/submit' && response.request().method() === 'POST') {
        answers.push(response.status());
        if (answers.length === 2) {
          resolve();
        }
      }
    });
  });
  await page.goto('http://127.0.0.1:' + site.address().port + '/');
  await bothAnswered;
  console.log('CROSS-SITE ' + answers.sort().join(' '));
  if (blocked.length) {
    console.log('BLOCKED ' + blocked.join(' '));
  }
} catch (error) {
  failures.push(String(error && error.stack || error));
} finally {
  await browser.close();
  site.close();
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
