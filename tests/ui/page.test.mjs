// The dictionary page in a real browser: Debian's chromium, headless, driven
// by puppeteer-core against `quillix serve` on the sample dictionary and on
// a dictionary whose text is markup and script.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const bin = process.env.QUILLIX_BIN;
const sample = process.env.QUILLIX_SAMPLE_DIR;
const chromium = process.env.QUILLIX_CHROMIUM || '/usr/bin/chromium';
const screenshot = process.env.QUILLIX_SCREENSHOT;

const work = mkdtempSync(join(tmpdir(), 'quillix-page-'));
const servers = [];
let browser;

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// `quillix serve` on `db`; resolves to its origin once /healthz answers.
async function serve(db) {
  const port = await freePort();
  const child = spawn(bin, ['--db', db, 'serve', '--port', String(port)], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  servers.push(child);
  const origin = `http://127.0.0.1:${port}`;
  for (const deadline = Date.now() + 10000; Date.now() < deadline;) {
    try {
      if ((await fetch(`${origin}/healthz`)).ok) return origin;
    } catch {
      // not listening yet
    }
    if (child.exitCode !== null) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`quillix serve did not come up on ${origin}: ${stderr}`);
}

async function api(origin, route) {
  const res = await fetch(origin + route);
  assert.equal(res.status, 200, route);
  return (await res.json()).results;
}

// A page that records every request and aborts those that leave `origin`;
// `routes` answers some paths itself (path -> function(request)).
async function open(origin, { bypassCSP = false, routes = {} } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  await page.setBypassCSP(bypassCSP);
  const seen = { paths: [], foreign: [], errors: [], console: [], dialogs: [] };
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    const url = new URL(req.url());
    if (url.origin !== origin) {
      seen.foreign.push(req.url());
      return req.abort();
    }
    seen.paths.push(url.pathname);
    if (routes[url.pathname]) return routes[url.pathname](req);
    return req.continue();
  });
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  page.on('console', (m) => seen.console.push(m.text()));
  page.on('dialog', (d) => {
    seen.dialogs.push(d.message());
    d.dismiss();
  });
  return { page, seen };
}

const settled = (page) =>
  page.waitForFunction(() => {
    const s = document.getElementById('status').textContent;
    return document.getElementById('results').getAttribute('aria-busy') === 'false' && s && !s.startsWith('Looking');
  });

// Waits for the address to hold `q` and the lookup to be drawn.
async function searched(page, q) {
  await page.waitForFunction((q) => new URLSearchParams(location.search).get('q') === q, {}, q);
  await settled(page);
}

const cards = (page) =>
  page.$$eval('#results .card', (list) =>
    list.map((c) => ({
      headword: c.querySelector('.headword').textContent,
      source_dict: c.querySelector('.card-head .source').textContent,
      overlap: c.querySelector('.overlap').textContent,
      definition: c.querySelector(':scope > .definition').textContent,
      duplicates: [...c.querySelectorAll('.duplicate')].map((d) => ({
        source_dict: d.querySelector('.source').textContent,
        definition: d.querySelector('.definition').textContent,
      })),
    })),
  );

// The cards as the page should draw the API's records.
const expected = (records) =>
  records.map((r) => ({
    headword: r.headword,
    source_dict: r.source_dict,
    overlap: `overlap ${r.overlap_count}`,
    definition: r.definition,
    duplicates: r.duplicates || [],
  }));

async function until(condition, ms = 10000) {
  for (const deadline = Date.now() + ms; !condition();) {
    if (Date.now() > deadline) throw new Error(`not met within ${ms} ms: ${condition}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const address = (page) => Object.fromEntries(new URL(page.url()).searchParams);
const value = (page, sel) => page.$eval(sel, (e) => e.value);
const suggestions = (page, term) =>
  page
    .waitForSelector(`#suggestions[data-term="${term}"]`)
    .then(() => page.$$eval('#suggestions li', (l) => l.map((e) => e.textContent)));

before(async () => {
  try {
    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      userDataDir: mkdtempSync(join(work, 'profile-')),
      args: [
        '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ],
    });
  } catch (e) {
    throw new Error(`the browser could not start (${chromium}; install Debian's chromium with ` +
                    `scripts/install-deps, or name another in QUILLIX_CHROMIUM): ${e.message}`);
  }
});

after(async () => {
  if (browser) await browser.close();
  for (const s of servers) s.kill();
  rmSync(work, { recursive: true, force: true });
});

test('search: group, typing, cards, the address and the remembered group', { timeout: 60000 }, async () => {
  const origin = await serve(sample);
  const { page, seen } = await open(origin);
  const res = await page.goto(`${origin}/ui`);
  assert.equal(page.url(), `${origin}/ui/`);
  assert.match(res.headers()['content-security-policy'], /default-src 'none'; script-src 'self'/);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  await page.waitForSelector('#group option');
  assert.deepEqual(await page.$$eval('#group option', (o) => o.map((e) => e.value)), ['en-ko', 'ko-en']);
  // Nothing in the address or remembered: the server's default group, not the first.
  await page.waitForFunction(() => document.querySelector('#group').value === 'ko-en', { timeout: 5000 });
  assert.deepEqual(await (await fetch(`${origin}/ui/settings.json`)).json(), { default_group: 'ko-en' });

  await page.select('#group', 'ko-en');
  await page.type('#q', '사');
  const words = await suggestions(page, '사');
  const prefix = [...new Set((await api(origin, '/prefix?term=사&group=ko-en&limit=10')).map((r) => r.headword))];
  assert.ok(words.length > 1 && words.every((w) => w.startsWith('사')), words.join());
  assert.deepEqual(words, prefix);

  await page.type('#q', '전');
  await page.keyboard.press('Enter');
  await searched(page, '사전');
  assert.deepEqual(address(page), { q: '사전', kind: 'exact', group: 'ko-en' });
  assert.deepEqual(await cards(page), expected(await api(origin, '/exact?term=사전&group=ko-en')));
  assert.equal(await page.$eval('#status', (e) => e.textContent), '5 entries for “사전” in ko-en.');
  // Definitions keep their line breaks on screen.
  assert.ok(await page.$eval('.card .definition', (e) => e.innerText.split('\n').length > 2));
  // A suggestion answer still on its way after Enter is dropped.
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(await page.$eval('#suggestions', (e) => e.hidden), true);

  await page.click('.card details summary');
  await page.evaluate(() => {
    document.activeElement.blur();
    window.scrollTo(0, 0);
  });
  if (screenshot) await page.screenshot({ path: screenshot });

  // ko-en was chosen, en-ko comes first: a fresh page picks the chosen one.
  await page.goto(`${origin}/ui/`);
  await page.waitForSelector('#group option');
  assert.equal(await value(page, '#group'), 'ko-en');
  assert.deepEqual(seen.foreign, []);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('suggestions while an input method composes Hangul, at every step', { timeout: 60000 }, async () => {
  const origin = await serve(sample);
  const { page, seen } = await open(origin);
  await page.goto(`${origin}/ui/`);
  await page.waitForSelector('#group option');
  await page.select('#group', 'ko-en');
  await page.focus('#q');
  // The composition events and text of a two-set input method, key by key:
  // the box holds the syllable being composed, which its next keys may
  // still change (샂 becomes 사저 when ㅓ follows).
  const ime = await page.createCDPSession();
  for (const [word, steps] of [['사전', ['ㅅ', '사', '샂', '사저', '사전']], ['학교', ['ㅎ', '하', '학', '학ㄱ', '학교']]]) {
    await page.$eval('#q', (e) => { e.value = ''; });
    for (const step of steps) {
      await ime.send('Input.imeSetComposition', { text: step, selectionStart: step.length, selectionEnd: step.length });
      assert.equal(await value(page, '#q'), step);
      const words = await suggestions(page, step);
      const prefix = [...new Set((await api(origin, `/prefix?term=${encodeURIComponent(step)}&group=ko-en&limit=10`))
        .map((r) => r.headword))];
      assert.deepEqual(words, prefix, step);
      assert.ok(words.includes(word), `${step}: ${words.join()}`);
    }
    await ime.send('Input.insertText', { text: word });
    assert.equal(await value(page, '#q'), word);
  }
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('a shared link, the lookup kinds, Back and Forward', { timeout: 60000 }, async () => {
  const origin = await serve(sample);
  const { page } = await open(origin);
  await page.goto(`${origin}/ui/?q=dict&kind=prefix&group=en-ko`);
  await searched(page, 'dict');
  assert.deepEqual([await value(page, '#q'), await value(page, '#kind'), await value(page, '#group')],
                   ['dict', 'prefix', 'en-ko']);
  const prefixCards = expected(await api(origin, '/prefix?term=dict&group=en-ko'));
  assert.ok(prefixCards.length > 1);
  assert.deepEqual(await cards(page), prefixCards);

  await page.select('#kind', 'ranked');
  await page.waitForFunction(() => location.search.includes('kind=ranked'));
  await settled(page);
  assert.deepEqual(await cards(page), expected(await api(origin, '/meaning?query=dict&group=en-ko&ranking=true')));

  await page.goBack();
  await page.waitForFunction(() => location.search.includes('kind=prefix'));
  await settled(page);
  assert.equal(await value(page, '#kind'), 'prefix');
  assert.deepEqual(await cards(page), prefixCards);

  await page.goForward();
  await page.waitForFunction(() => location.search.includes('kind=ranked'));
  await settled(page);
  assert.equal(await value(page, '#kind'), 'ranked');

  // A phone in the dark: the system's theme, and nothing wider than the screen.
  const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const light = await background();
  await page.setViewport({ width: 360, height: 740 });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  assert.notEqual(await background(), light);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
  await page.close();
});

test('nothing found, suggestion links, errors in words, keyboard', { timeout: 60000 }, async () => {
  const origin = await serve(sample);
  // Without a suggestion route (404), nothing more than the message.
  let { page, seen } = await open(origin);
  await page.goto(`${origin}/ui/?q=없는낱말&kind=exact&group=ko-en`);
  await searched(page, '없는낱말');
  assert.equal(await page.$eval('#status', (e) => e.textContent), 'No entries for “없는낱말” in ko-en.');
  await until(() => seen.paths.includes('/suggest'));
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(await page.$eval('#did-you-mean', (e) => e.hidden), true);
  assert.equal(await page.$$eval('#results .card', (l) => l.length), 0);

  // A failing lookup says so in words; the page stays usable.
  await page.select('#kind', 'meaning');
  await page.$eval('#q', (e) => { e.value = ''; });
  await page.type('#q', '"unbalanced');
  await page.keyboard.press('Enter');
  await searched(page, '"unbalanced');
  assert.equal(await page.$eval('#status', (e) => e.className), 'status error');
  assert.equal(await page.$eval('#status', (e) => e.textContent),
               'The dictionary could not answer: query entries: unterminated string.');

  // "/" from elsewhere focuses the box; arrows pick a suggestion.
  await page.focus('#kind');
  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
  await page.select('#kind', 'exact');
  await page.select('#group', 'en-ko');
  await page.focus('#q');
  await page.keyboard.press('End');
  await page.keyboard.press('/');  // typed into the box, not caught
  assert.equal(await value(page, '#q'), '"unbalanced/');
  await page.$eval('#q', (e) => { e.value = ''; });
  await page.type('#q', 'dic');
  const words = await suggestions(page, 'dic');
  assert.ok(words.length >= 2, words.join());
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await searched(page, words[1]);
  assert.ok((await cards(page)).every((c) => c.headword === words[1]));
  assert.deepEqual(seen.errors, []);
  await page.close();

  // Once the server has a suggestion route, its words become links.
  ({ page, seen } = await open(origin, {
    routes: {
      '/suggest': (req) =>
        req.respond({ status: 200, contentType: 'application/json', body: '{"results":[{"headword":"사전"},{"headword":"사과"}]}' }),
      '/prefix': (req) => req.abort('connectionrefused'),
    },
  }));
  await page.goto(`${origin}/ui/?q=사젼&kind=exact&group=ko-en`);
  await page.waitForSelector('#did-you-mean:not([hidden]) a');
  const links = await page.$$eval('#did-you-mean a', (l) => l.map((a) => [a.textContent, a.href]));
  assert.deepEqual(links, [
    ['사전', `${origin}/ui/?q=%EC%82%AC%EC%A0%84&kind=exact&group=ko-en`],
    ['사과', `${origin}/ui/?q=%EC%82%AC%EA%B3%BC&kind=exact&group=ko-en`],
  ]);
  await page.click('#did-you-mean a');
  await searched(page, '사전');
  assert.equal((await cards(page)).length, 5);

  // A server out of reach is reported, not a blank page.
  await page.select('#kind', 'prefix');
  await settled(page);
  assert.equal(await page.$eval('#status', (e) => e.textContent),
               'The dictionary server could not be reached. Is quillix serve still running?');
  await page.close();
});

// Markup and script in every field a dictionary supplies.
// The words of the reading, line by line: [text, found].
const readWords = (page) =>
  page.$$eval('#results .read-line', (lines) =>
    lines.map((l) => [...l.querySelectorAll('a.word')].map((a) => [a.textContent, !a.classList.contains('miss')])));

// Waits for the reading of `text` to be drawn.
async function readDone(page, text) {
  await page.waitForFunction((t) => document.getElementById('text').value === t, {}, text);
  await page.waitForFunction(() => {
    const s = document.getElementById('status').textContent;
    return document.getElementById('results').getAttribute('aria-busy') === 'false' && / with an entry\./.test(s);
  });
}

test('read mode: the words of a text as links, an entry in place, the address, Back and Forward, keyboard, phone',
     { timeout: 60000 }, async () => {
  const origin = await serve(sample);
  const { page, seen } = await open(origin);
  await page.goto(`${origin}/ui/?kind=read&group=ko-en`);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('q').hidden, document.getElementById('text').hidden,
                                              document.activeElement.id]), [true, false, 'text']);
  // Typed with a line break; Ctrl+Enter reads it.
  const text = '사전을 찾았다.\n\n가게에서 xyz!';
  await page.type('#text', '사전을 찾았다.');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.type('#text', '가게에서 xyz!');
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await readDone(page, text);
  assert.deepEqual(await readWords(page), [[['사전을', true], ['찾았다', true]], [['가게에서', true], ['xyz', false]]]);
  assert.deepEqual(await page.$$eval('.read-line', (l) => l.map((e) => e.textContent)), ['사전을 찾았다.', '가게에서 xyz!']);
  assert.deepEqual(address(page), { kind: 'read', group: 'ko-en', text });

  // A word's entry opens under its line, with its dictionary form noted:
  // the card of the record /gloss gives.
  const gloss = await (await fetch(`${origin}/gloss?group=ko-en&text=${encodeURIComponent(text)}`)).json();
  await page.click('.read-line a.word');
  await page.waitForSelector('.read-line + .word-panel');
  assert.match(await page.$eval('.word-panel .form-note', (e) => e.textContent), /사전을.*dictionary form 사전/);
  assert.deepEqual(await cards(page), expected([gloss.words[0].entries[0]]));
  // Keyboard: Tab to the next word, Enter opens it in place of the first,
  // Escape closes it and leaves the focus on the word.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelectorAll('.word-panel').length === 1 &&
                             document.querySelector('a.word[aria-expanded="true"]')?.textContent === '찾았다');
  assert.deepEqual((await cards(page)).map((c) => c.headword), ['찾다']);
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('.word-panel').length,
                                              document.activeElement.textContent]), [0, '찾았다']);

  // A text too long for the address stays in the page's history.
  const long = ('고양이를 봤어요. ' + 'x'.repeat(20) + ' ').repeat(60).trim();
  await page.$eval('#text', (e, v) => { e.value = v; }, long);
  await page.click('button[type="submit"]');
  await readDone(page, long);
  assert.deepEqual(address(page), { kind: 'read', group: 'ko-en' });
  await page.goBack();
  await readDone(page, text);
  assert.equal((await readWords(page)).length, 2);
  await page.goForward();
  await readDone(page, long);
  assert.deepEqual((await readWords(page))[0].slice(0, 2), [['고양이를', true], ['봤어요', true]]);

  // A shared link of a short text reads it at once.
  await page.goto(`${origin}/ui/?${new URLSearchParams({ kind: 'read', group: 'en-ko', text: 'The cats ran.' })}`);
  await readDone(page, 'The cats ran.');
  assert.deepEqual(await readWords(page), [[['The', false], ['cats', true], ['ran', true]]]);

  await page.setViewport({ width: 360, height: 740 });
  await page.click('.read-line a.word:nth-of-type(2)');
  await page.waitForSelector('.word-panel .card');
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
  assert.deepEqual(seen.errors, []);
  await page.close();
});

function hostileDictionary() {
  const db = join(work, 'hostile.db');
  const q = (s) => `'${s.replaceAll("'", "''")}'`;
  const entry = (id, group, head, def, source, overlap) =>
    `INSERT INTO entries VALUES (${id}, ${q(group)}, 'ko', 'en', ${q(head)}, ${q(head)}, ${q(def)}, ${q(source)}, 'CC', ${overlap});`;
  const sql = [
    readFileSync(process.env.QUILLIX_SCHEMA, 'utf8'),
    entry(1, 'ko-en', '<img src=x onerror=window.__pwned=1>',
          '&lt;img src=http://evil.invalid/a.png onerror=window.__pwned=2&gt;<br>' +
          '&lt;/script&gt;&lt;script&gt;window.__pwned=3&lt;/script&gt;<br>' +
          '&lt;a href="javascript:window.__pwned=4"&gt;click&lt;/a&gt; &lt;style&gt;*{display:none}&lt;/style&gt;',
          '</script><script>window.__pwned=5</script>', 2),
    entry(2, 'ko-en', '<img src=x onerror=window.__pwned=6>2', 'javascript:window.__pwned=7', '<b>src</b>', 1),
    entry(3, '<img src=x onerror=window.__pwned=8>', 'ko', '&lt;svg onload=window.__pwned=9&gt;', 'x', 1),
    entry(4, 'ko-en', '사전', '&lt;img src=x onerror=window.__pwned=14&gt; &lt;script&gt;window.__pwned=15&lt;/script&gt;',
          '<b>s</b>', 1),
    `INSERT INTO raw_entries VALUES (1, 'ko-en', 'ko', 'en', '<img src=x onerror=window.__pwned=1>',
       '<iframe src="javascript:window.__pwned=10">', '&lt;iframe src=javascript:window.__pwned=11&gt;', 0, 9);`,
    `INSERT INTO raw_entries VALUES (2, 'ko-en', 'ko', 'en', '<img src=x onerror=window.__pwned=1>',
       'b', '&lt;object data=http://evil.invalid/&gt;', 0, 9);`,
    "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');",
  ].join('\n');
  execFileSync(process.env.SQLITE3 || 'sqlite3', ['-bail', db], { input: sql });
  return db;
}

test('dictionary text is shown as text, runs nothing and loads nothing', { timeout: 90000 }, async () => {
  const origin = await serve(hostileDictionary());
  const head = '<img src=x onerror=window.__pwned=1>';
  const foreignWords = '{"results":[{"headword":"javascript:window.__pwned=12"},{"headword":"<img src=x onerror=window.__pwned=13>"}]}';
  // Once with the page's CSP lifted, so that only the rendering stands
  // between the text and the browser, once with it in force.
  for (const bypassCSP of [true, false]) {
    const { page, seen } = await open(origin, {
      bypassCSP,
      routes: { '/suggest': (req) => req.respond({ status: 200, contentType: 'application/json', body: foreignWords }) },
    });
    await page.goto(`${origin}/ui/?${new URLSearchParams({ q: head, kind: 'exact', group: 'ko-en' })}`);
    await searched(page, head);
    const shown = await cards(page);
    assert.deepEqual(shown, expected(await api(origin, `/exact?term=${encodeURIComponent(head)}&group=ko-en`)));
    assert.ok(shown[0].definition.includes('<script>window.__pwned=3</script>'), shown[0].definition);
    assert.equal(shown[0].duplicates.length, 2);
    await page.click('.card details summary');

    await page.select('#kind', 'prefix');
    await page.$eval('#q', (e) => { e.value = ''; });
    await page.type('#q', '<img');
    assert.deepEqual(await suggestions(page, '<img'), [head, '<img src=x onerror=window.__pwned=6>2']);
    await page.keyboard.press('Enter');
    await searched(page, '<img');
    assert.equal((await cards(page)).length, 2);

    assert.ok((await page.$$eval('#group option', (o) => o.map((e) => e.textContent))).includes(
      '<img src=x onerror=window.__pwned=8>'));
    // Nothing of the prefix in that group: the suggested words as links.
    await page.select('#group', '<img src=x onerror=window.__pwned=8>');
    await searched(page, '<img');
    await page.waitForSelector('#did-you-mean:not([hidden]) a');
    const links = await page.$$eval('#did-you-mean a', (l) => l.map((a) => [a.textContent, a.href]));
    assert.deepEqual(links.map(([text]) => text), JSON.parse(foreignWords).results.map((r) => r.headword));
    assert.ok(links.every(([, h]) => h.startsWith(`${origin}/ui/?q=`)), links.join());
    await page.click('#did-you-mean a');
    await searched(page, 'javascript:window.__pwned=12');
    await page.select('#kind', 'meaning');
    await page.$eval('#q', (e) => { e.value = ''; });
    await page.type('#q', 'svg');
    await page.keyboard.press('Enter');
    await searched(page, 'svg');
    assert.deepEqual((await cards(page)).map((c) => c.definition), ['<svg onload=window.__pwned=9>']);

    // Read mode: the text and the entries of its words stay text.
    const hostileText = '사전을 <img src=x onerror=window.__pwned=16> "javascript:window.__pwned=17"';
    await page.goto(`${origin}/ui/?${new URLSearchParams({ kind: 'read', group: 'ko-en', text: hostileText })}`);
    await readDone(page, hostileText);
    assert.equal(await page.$eval('.read-line', (e) => e.textContent), hostileText);
    await page.click('.read-line a.word');
    await page.waitForSelector('.word-panel .card');
    assert.ok((await cards(page))[0].definition.includes('<script>window.__pwned=15</script>'));

    const dom = await page.evaluate(() => ({
      pwned: typeof window.__pwned,
      foreignElements: document.querySelectorAll('img, iframe, object, embed, svg, style, [onerror], [onload]').length,
      scripts: [...document.scripts].map((s) => s.src),
      links: [...document.querySelectorAll('a[href]')].map((a) => a.href),
    }));
    assert.equal(dom.pwned, 'undefined');
    assert.equal(dom.foreignElements, 0);
    assert.deepEqual(dom.scripts, [`${origin}/ui/app.js`]);
    assert.ok(dom.links.every((h) => h.startsWith(`${origin}/ui/?q=`)), dom.links.join());
    assert.deepEqual(seen.dialogs, []);
    assert.deepEqual(seen.errors, []);
    assert.deepEqual(seen.foreign, []);
    const allowed = ['/ui/', '/ui/app.js', '/ui/style.css', '/ui/icon.svg', '/groups', '/exact', '/prefix', '/meaning',
                     '/suggest', '/gloss'];
    assert.deepEqual(seen.paths.filter((p) => !allowed.includes(p)), []);
    assert.deepEqual(seen.console.filter((m) => /Content Security Policy|Refused/.test(m)), []);
    await page.close();
  }
});
