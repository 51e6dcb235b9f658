// The phone: headless Chromium that may reach only the given hosts (anything else is blocked and
// listed), and the setup form filled in and sent as a user does it.
import { createRequire } from 'node:module';

export async function launchPhone(folder, chromiumPath, hosts) {
  const require = createRequire(folder + '/');
  const { chromium } = require('playwright-core');
  const exclude = hosts.map((host) => 'EXCLUDE ' + host).join(', ');
  const browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--no-sandbox', '--host-resolver-rules=MAP * ~NOTFOUND, ' + exclude,
           '--no-proxy-server', '--disable-background-networking', '--disable-sync',
           '--disable-component-update', '--no-first-run'],
  });
  const context = await browser.newContext();
  const blocked = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    const { protocol, hostname } = new URL(url);
    if (protocol === 'about:' || protocol === 'data:' || hosts.includes(hostname)) {
      return route.continue();
    }
    blocked.push(url);
    return route.abort();
  });
  return { browser, context, blocked };
}

// Opens the form at `base`, lets `fill` type into it and presses the send button. Resolves to
// "SUCCESS <heading of the success page>" or "ALERT <text of the alert>".
export async function sendForm(page, base, fill) {
  await page.goto(base + '/');
  await fill();
  let onDialog;
  const alerted = new Promise((resolve) => {
    onDialog = async (dialog) => {
      resolve('ALERT ' + dialog.message());
      await dialog.dismiss();
    };
    page.on('dialog', onDialog);
  });
  const succeeded = page.waitForSelector('#done', { timeout: 20000 })
    .then(async () => 'SUCCESS ' + (await page.textContent('#done')));
  await page.click('#send');
  try {
    return await Promise.race([alerted, succeeded]);
  } finally {
    page.off('dialog', onDialog);
  }
}

// A playlist profile typed in as the phone's user does.
export function fillPlaylist(page, pin, name, url) {
  return async () => {
    await page.fill('#pin', pin);
    await page.fill('#name', name);
    await page.fill('#m3uUrl', url);
  };
}
