// Figures for the page, not a test: the bytes it loads before the first
// search, and in the browser the time from a keystroke to the drawn prefix
// suggestions and from Enter to the drawn cards, beside the REST latency of
// the same requests (curl, one kept-alive connection). Medians.
//
//   node build/page-tests/measure.mjs DB [SAMPLES]
//
// DB is a dictionary file or folder (e.g. one made by build/gen_dict); the
// words are headwords drawn at random from its first file.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

const db = resolve(process.argv[2] || '');
const samples = Number(process.argv[3] || 150);
const bin = process.env.QUILLIX_BIN || resolve('build/quillix');
const port = Number(process.env.PORT || 18599);
const origin = `http://127.0.0.1:${port}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => `${x.toFixed(2)} ms`;

const first = statSync(db).isDirectory() ? join(db, readdirSync(db).filter((f) => f.endsWith('.db')).sort()[0]) : db;
const rows = execFileSync('sqlite3', ['-separator', '\t', first,
  `SELECT dictionary_group_id, headword FROM entries WHERE length(headword) >= 3 ORDER BY random() LIMIT ${samples}`])
  .toString().trim().split('\n').map((l) => l.split('\t'));
// Prefixes of two characters: what a reader has typed after a keystroke or two.
const words = rows.map(([group, head]) => ({ group, head, prefix: [...head].slice(0, 2).join('') }));

const server = spawn(bin, ['--db', db, 'serve', '--port', String(port)], { stdio: 'ignore' });
const work = mkdtempSync(join(tmpdir(), 'quillix-measure-'));
try {
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(`${origin}/healthz`)).ok) break;
    } catch {
      if (i > 200) throw new Error('serve did not start');
      await sleep(50);
    }
  }

  // REST: one curl, one connection, the same requests the page makes.
  const curl = (urls) =>
    execFileSync('curl', ['-s', '-w', '%{time_total}\n', ...urls.flatMap((u) => ['-o', '/dev/null', u])])
      .toString().trim().split('\n').map((s) => Number(s) * 1000);
  const q = (o) => new URLSearchParams(o).toString();
  const restPrefix = curl(words.map((w) => `${origin}/prefix?${q({ term: w.prefix, group: w.group, limit: 10 })}`));
  const restExact = curl(words.map((w) => `${origin}/exact?${q({ term: w.head, group: w.group })}`));

  const browser = await puppeteer.launch({
    executablePath: process.env.QUILLIX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: work,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  const loaded = new Map();
  cdp.on('Network.responseReceived', (e) => loaded.set(e.requestId, { url: e.response.url, bytes: 0 }));
  cdp.on('Network.loadingFinished', (e) => {
    if (loaded.has(e.requestId)) loaded.get(e.requestId).bytes = e.encodedDataLength;
  });
  await page.goto(`${origin}/ui/`, { waitUntil: 'networkidle0' });
  const before = [...loaded.values()];
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });

  // Keystroke (the input event's time) to the frame that draws the answer.
  const timed = (selector, attribute, expect) =>
    page.evaluate(
      (selector, attribute, expect) =>
        new Promise((resolve) => {
          let t0 = null;
          const start = (e) => { t0 ??= e.timeStamp; };
          document.addEventListener('input', start, true);
          document.addEventListener('keydown', start, true);
          const target = document.querySelector(selector);
          const done = () => {
            if (target.getAttribute(attribute) !== expect || t0 === null) return false;
            obs.disconnect();
            document.removeEventListener('input', start, true);
            document.removeEventListener('keydown', start, true);
            requestAnimationFrame(() => {
              const api = performance.getEntriesByType('resource').filter((r) => !r.name.includes('/ui/')).at(-1);
              performance.clearResourceTimings();
              resolve({ total: performance.now() - t0, fetch: api ? api.responseEnd - api.startTime : NaN });
            });
            return true;
          };
          const obs = new MutationObserver(done);
          obs.observe(target, { attributes: true });
          window.__measureStarted = true;
        }),
      selector, attribute, expect);

  // The page stays open, as a reader's would: each word sets the group and
  // the text without events, then types or presses Enter.
  const typing = [];
  const enter = [];
  for (const w of words) {
    const chars = [...w.prefix];
    await page.$eval('#group', (e, g) => { e.value = g; }, w.group);
    await page.$eval('#q', (e, v) => { e.value = v; }, chars.slice(0, -1).join(''));
    await sleep(300);
    const tSuggest = timed('#suggestions', 'data-term', w.prefix);
    await page.waitForFunction(() => window.__measureStarted);
    await page.evaluate(() => { window.__measureStarted = false; });
    await page.keyboard.sendCharacter(chars.at(-1));
    typing.push(await tSuggest);

    await page.$eval('#q', (e, v) => { e.value = v; }, w.head);
    await sleep(300);
    const tCards = timed('#results', 'aria-busy', 'false');
    await page.waitForFunction(() => window.__measureStarted);
    await page.evaluate(() => { window.__measureStarted = false; });
    await page.keyboard.press('Enter');
    enter.push(await tCards);
  }
  await browser.close();

  const sum = (xs) => xs.reduce((a, b) => a + b, 0);
  console.log(`dictionary: ${db}; ${words.length} words`);
  console.log(`loaded before the first search: ${sum(before.map((r) => r.bytes))} bytes on the wire in ` +
              `${before.length} responses:`);
  for (const r of before) console.log(`  ${r.bytes}\t${r.url}`);
  const line = (what, xs, rest, route) =>
    console.log(`${what}: median ${ms(median(xs.map((x) => x.total)))}, of which the request ` +
                `${ms(median(xs.map((x) => x.fetch)))}; REST ${route} by curl: median ${ms(median(rest))}`);
  line('keystroke -> drawn prefix suggestions', typing, restPrefix, '/prefix');
  line('Enter -> drawn cards (exact)', enter, restExact, '/exact');
} finally {
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
