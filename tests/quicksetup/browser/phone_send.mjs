// One playlist profile sent from the setup form in headless Chromium, as the phone's user does;
// the browser may reach the setup page's host only. Prints what the page showed: "SUCCESS
// <heading>" or "ALERT <text>".
// Usage: node phone_send.mjs <playwright-core folder> <chromium> <setup address> <pin> <name>
//        <playlist address>
import { fillPlaylist, launchPhone, sendForm } from './phone.mjs';

const [folder, chromiumPath, base, pin, name, playlist] = process.argv.slice(2);
const { browser, context, blocked } =
  await launchPhone(folder, chromiumPath, [new URL(base).hostname]);
try {
  const page = await context.newPage();
  console.log(await sendForm(page, base, fillPlaylist(page, pin, name, playlist)));
  if (blocked.length) {
    console.log('BLOCKED ' + blocked.join(' '));
  }
} finally {
  await browser.close();
}
