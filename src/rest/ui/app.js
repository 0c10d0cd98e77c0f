// The dictionary page: a search box over the server's JSON routes, and a
// Read mode in which a text's words (from /gloss) become links to their
// entries.
//
// Dictionary text is untrusted. It only ever becomes text nodes (textContent,
// append of strings); no markup is built from it, and the only links made are
// this page's own address with the text in its query string.
'use strict';

(() => {
  const KINDS = ['exact', 'prefix', 'meaning', 'ranked', 'read'];
  // A text up to this length stays in the address; a longer one only in the
  // page's history entry.
  const TEXT_IN_ADDRESS = 1500;
  const GROUP_KEY = 'quillix.group';
  const SUGGEST_LIMIT = 10;
  // Prefix requests while typing: one at once, four a second at most.
  const SUGGEST_INTERVAL_MS = 250;

  const $ = (id) => document.getElementById(id);
  const form = $('search');
  const input = $('q');
  const textBox = $('text');
  const kindSelect = $('kind');
  const groupSelect = $('group');
  const listbox = $('suggestions');
  const statusLine = $('status');
  const results = $('results');
  const didYouMean = $('did-you-mean');

  // An element with a class and children (strings become text nodes).
  function el(tag, className, ...children) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    e.append(...children);
    return e;
  }

  // --- The server's JSON routes ---------------------------------------------

  class ApiError extends Error {}

  // GET of a route beside /ui/ (relative, so the page works under a proxy's
  // path prefix too); empty parameters are left out. With `post`, a POST of
  // it as JSON.
  async function getJson(route, params, signal, post) {
    const url = new URL('../' + route, location.href);
    for (const [k, v] of Object.entries(params)) {
      if (v !== undefined && v !== '') url.searchParams.set(k, v);
    }
    let res;
    try {
      const init = { signal, headers: { Accept: 'application/json' } };
      if (post !== undefined) {
        init.method = 'POST';
        init.headers['Content-Type'] = 'application/json';
        init.body = JSON.stringify(post);
      }
      res = await fetch(url, init);
    } catch (e) {
      if (e.name === 'AbortError') throw e;
      throw new ApiError('The dictionary server could not be reached. Is quillix serve still running?');
    }
    let body = null;
    try {
      body = await res.json();
    } catch (e) {
      if (e.name === 'AbortError') throw e;
    }
    if (!res.ok) {
      const text = body && typeof body.error === 'string' ? body.error : `status ${res.status}`;
      const err = new ApiError(res.status === 400 ? `The server refused the search: ${text}.`
                                                  : `The dictionary could not answer: ${text}.`);
      err.status = res.status;
      throw err;
    }
    if (body === null || typeof body !== 'object') {
      throw new ApiError('The dictionary server sent an answer this page cannot read.');
    }
    return body;
  }

  const entries = (body) => (Array.isArray(body.results) ? body.results : []);

  // Headwords in answer order, each once.
  function headwords(body) {
    const seen = new Set();
    for (const r of entries(body)) {
      if (r && typeof r.headword === 'string' && r.headword !== '') seen.add(r.headword);
    }
    return [...seen];
  }

  // --- The query in the address -----------------------------------------------

  // A text read is in the address when short, else in the history entry.
  function readAddress() {
    const p = new URLSearchParams(location.search);
    const kind = p.get('kind');
    const state = history.state && typeof history.state.text === 'string' ? history.state.text : '';
    return {
      q: (p.get('q') || '').trim(),
      kind: KINDS.includes(kind) ? kind : 'exact',
      group: p.get('group') || '',
      text: p.get('text') || state,
    };
  }

  function addressOf(s) {
    const p = new URLSearchParams();
    if (s.kind === 'read') {
      p.set('kind', 'read');
      if (s.group) p.set('group', s.group);
      if (s.text.length <= TEXT_IN_ADDRESS) p.set('text', s.text);
      return '?' + p;
    }
    p.set('q', s.q);
    p.set('kind', s.kind);
    if (s.group) p.set('group', s.group);
    return '?' + p;
  }

  const current = () => ({ q: input.value.trim(), kind: kindSelect.value, group: groupSelect.value, text: textBox.value });

  function show(s) {
    input.value = s.q;
    textBox.value = s.text;
    kindSelect.value = s.kind;
    showMode();
    if (s.group) chooseGroup(s.group);
  }

  // The text box in Read mode, the search box otherwise.
  function showMode() {
    const reading = kindSelect.value === 'read';
    input.hidden = reading;
    textBox.hidden = !reading;
    if (reading) cancelSuggestions();
  }

  const box = () => (kindSelect.value === 'read' ? textBox : input);

  // --- Groups -------------------------------------------------------------------

  function chooseGroup(group) {
    if (![...groupSelect.options].some((o) => o.value === group)) groupSelect.append(new Option(group, group));
    groupSelect.value = group;
  }

  function remembered() {
    try {
      return localStorage.getItem(GROUP_KEY) || '';
    } catch {
      return '';
    }
  }

  function remember(group) {
    try {
      localStorage.setItem(GROUP_KEY, group);
    } catch {
      // Storage may be off; the choice then lasts for this page only.
    }
  }

  // The server's default group, or '' when it cannot tell.
  async function defaultGroup() {
    try {
      const body = await getJson('ui/settings.json', {});
      return typeof body.default_group === 'string' ? body.default_group : '';
    } catch {
      return '';
    }
  }

  // The group of the address, else the remembered one while the server
  // still has it, else the server's default while it has entries, else the
  // first.
  async function loadGroups(wanted) {
    let groups = [];
    try {
      const body = await getJson('groups', {});
      groups = Array.isArray(body.groups) ? body.groups.filter((g) => typeof g === 'string') : [];
      groupSelect.replaceChildren(...groups.map((g) => new Option(g, g)));
      if (groups.length === 0) setStatus('The server has no dictionary groups. Add dictionaries and restart it.', true);
    } catch (e) {
      setStatus(`The list of dictionary groups could not be loaded. ${e.message}`, true);
    }
    if (wanted) return chooseGroup(wanted);
    if (groups.includes(remembered())) {
      groupSelect.value = remembered();
      return;
    }
    const fallback = await defaultGroup();
    if (groups.includes(fallback)) groupSelect.value = fallback;
  }

  // The headword language of a group such as ko-en.
  function languageOf(group) {
    const m = /^([a-z]{2,3})-[a-z]{2,3}$/i.exec(group || '');
    return m ? m[1].toLowerCase() : '';
  }

  // --- Status -------------------------------------------------------------------

  function setStatus(text, isError = false) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', isError);
  }

  // --- Suggestions while typing -------------------------------------------------

  let suggestTimer = 0;
  let suggestSeq = 0;
  let suggestAbort = null;
  let lastSuggestAt = -Infinity;
  let active = -1;

  function cancelSuggestions() {
    clearTimeout(suggestTimer);
    suggestSeq++;
    if (suggestAbort) suggestAbort.abort();
    suggestAbort = null;
    closeSuggestions();
  }

  function closeSuggestions() {
    listbox.hidden = true;
    listbox.replaceChildren();
    delete listbox.dataset.term;
    input.setAttribute('aria-expanded', 'false');
    input.removeAttribute('aria-activedescendant');
    active = -1;
  }

  function scheduleSuggestions() {
    clearTimeout(suggestTimer);
    const wait = Math.max(0, lastSuggestAt + SUGGEST_INTERVAL_MS - performance.now());
    suggestTimer = setTimeout(fetchSuggestions, wait);
  }

  async function fetchSuggestions() {
    const term = input.value.trim();
    const group = groupSelect.value;
    const seq = ++suggestSeq;
    if (suggestAbort) suggestAbort.abort();
    suggestAbort = null;
    if (!term) return closeSuggestions();
    lastSuggestAt = performance.now();
    const abort = (suggestAbort = new AbortController());
    let words;
    try {
      words = headwords(await getJson('prefix', { term, group, limit: SUGGEST_LIMIT }, abort.signal));
    } catch {
      if (seq === suggestSeq) closeSuggestions();
      return;
    }
    // A newer keystroke or a lookup came meanwhile: this answer is stale.
    if (seq !== suggestSeq || input.value.trim() !== term) return;
    renderSuggestions(term, words);
  }

  function renderSuggestions(term, words) {
    active = -1;
    input.removeAttribute('aria-activedescendant');
    const lang = languageOf(groupSelect.value);
    listbox.replaceChildren(
      ...words.map((w, i) => {
        const li = el('li', 'suggestion', w);
        li.id = `suggestion-${i}`;
        li.setAttribute('role', 'option');
        li.setAttribute('aria-selected', 'false');
        if (lang) li.lang = lang;
        li.dataset.word = w;
        return li;
      }),
    );
    listbox.dataset.term = term;
    listbox.hidden = words.length === 0;
    input.setAttribute('aria-expanded', String(words.length > 0));
  }

  function moveActive(step) {
    const options = listbox.children;
    if (listbox.hidden || options.length === 0) return false;
    if (active >= 0) options[active].setAttribute('aria-selected', 'false');
    // -1 is the box itself, between the last option and the first.
    active = ((active + 1 + step + options.length + 1) % (options.length + 1)) - 1;
    if (active < 0) {
      input.removeAttribute('aria-activedescendant');
      return true;
    }
    options[active].setAttribute('aria-selected', 'true');
    options[active].scrollIntoView({ block: 'nearest' });
    input.setAttribute('aria-activedescendant', options[active].id);
    return true;
  }

  function pick(word) {
    input.value = word;
    lookup(current(), true);
  }

  // --- Lookups --------------------------------------------------------------------

  let lookupSeq = 0;
  let lookupAbort = null;

  function request(s) {
    if (s.kind === 'meaning' || s.kind === 'ranked') {
      return ['meaning', { query: s.q, group: s.group, ranking: s.kind === 'ranked' ? 'true' : '' }];
    }
    return [s.kind, { term: s.q, group: s.group }];
  }

  async function lookup(s, push) {
    cancelSuggestions();
    if (s.kind === 'read') return read(s, push);
    if (push && addressOf(s) !== location.search) history.pushState(null, '', addressOf(s));
    document.title = s.q ? `${s.q} · quillix` : 'quillix';
    const seq = ++lookupSeq;
    if (lookupAbort) lookupAbort.abort();
    lookupAbort = null;
    didYouMean.hidden = true;
    didYouMean.replaceChildren();
    if (!s.q) {
      results.replaceChildren();
      setStatus('');
      return;
    }
    const abort = (lookupAbort = new AbortController());
    results.setAttribute('aria-busy', 'true');
    setStatus(`Looking up “${s.q}”…`);
    const [route, params] = request(s);
    let found;
    try {
      found = entries(await getJson(route, params, abort.signal));
    } catch (e) {
      if (e.name === 'AbortError' || seq !== lookupSeq) return;
      results.replaceChildren();
      results.setAttribute('aria-busy', 'false');
      setStatus(e.message, true);
      return;
    }
    if (seq !== lookupSeq) return;
    const lang = languageOf(s.group);
    results.replaceChildren(...found.map((r) => card(r, lang)));
    results.setAttribute('aria-busy', 'false');
    if (found.length > 0) {
      setStatus(`${found.length} ${found.length === 1 ? 'entry' : 'entries'} for “${s.q}”${s.group ? ` in ${s.group}` : ''}.`);
      return;
    }
    setStatus(`No entries for “${s.q}”${s.group ? ` in ${s.group}` : ''}.`);
    offerSuggestions(s, seq);
  }

  // Words the suggestion route proposes for a search that found nothing.
  // Any failure, a 404 from a server without the route included, shows
  // nothing more.
  async function offerSuggestions(s, seq) {
    let words;
    try {
      words = headwords(await getJson('suggest', { term: s.q, group: s.group }));
    } catch {
      return;
    }
    if (seq !== lookupSeq || words.length === 0) return;
    const items = words.map((w) => {
      const a = el('a', '', w);
      a.href = addressOf({ ...s, q: w });
      a.dataset.word = w;
      const lang = languageOf(s.group);
      if (lang) a.lang = lang;
      return el('li', '', a);
    });
    didYouMean.replaceChildren(el('p', '', 'Did you mean:'), el('ul', '', ...items));
    didYouMean.hidden = false;
  }

  // --- Read mode --------------------------------------------------------------------

  // The words of the answer at their places in the text's lines: each
  // surface is found after the one before, in its line or a later one.
  function placeWords(lines, words) {
    const placed = lines.map(() => []);
    let line = 0;
    let pos = 0;
    for (const w of words) {
      if (!w || typeof w.surface !== 'string' || w.surface === '') continue;
      for (let l = line, from = pos; l < lines.length; l++, from = 0) {
        const at = lines[l].indexOf(w.surface, from);
        if (at < 0) continue;
        placed[l].push([at, w]);
        line = l;
        pos = at + w.surface.length;
        break;
      }
    }
    return placed;
  }

  let openWord = null;

  function closeWord() {
    if (!openWord) return;
    openWord.setAttribute('aria-expanded', 'false');
    document.getElementById(openWord.getAttribute('aria-controls'))?.remove();
    openWord = null;
  }

  // The best entry of a word, under its line, its dictionary form noted.
  function openWordPanel(a, w, s, lang) {
    const wasOpen = openWord === a;
    closeWord();
    if (wasOpen) return;
    const found = Array.isArray(w.entries) ? w.entries : [];
    const forms = Array.isArray(w.forms) ? w.forms.filter((f) => typeof f === 'string') : [];
    const head = found.length ? String(found[0].headword ?? '') : '';
    const note = el('p', 'form-note');
    if (!found.length) {
      note.append(`No entry for “${w.surface}” in ${s.group}.`);
    } else if (forms.length) {
      note.append(`“${w.surface}”: its dictionary form `, el('strong', '', forms.join(', ')), '.');
    } else {
      note.append(`“${w.surface}” is a headword.`);
    }
    const panel = el('div', 'word-panel', note, ...found.map((r) => card(r, lang)));
    if (found.length) {
      const more = el('a', '', `Every entry of ${head}`);
      more.href = addressOf({ q: head, kind: 'exact', group: s.group, text: '' });
      panel.append(el('p', 'form-note', more));
    }
    panel.id = `word-panel-${a.dataset.index}`;
    panel.setAttribute('role', 'region');
    panel.setAttribute('aria-label', `Entry of ${w.surface}`);
    a.setAttribute('aria-controls', panel.id);
    a.setAttribute('aria-expanded', 'true');
    a.closest('.read-line').after(panel);
    openWord = a;
  }

  function reading(text, words, s) {
    const lang = languageOf(s.group);
    const lines = text.split(/\r?\n/);
    const placed = placeWords(lines, words);
    const section = el('section', 'reading');
    section.setAttribute('aria-label', 'The text, its words as links');
    let index = 0;
    lines.forEach((line, i) => {
      if (!line.trim()) return;
      const p = el('p', 'read-line');
      if (lang) p.lang = lang;
      let at = 0;
      for (const [start, w] of placed[i]) {
        const a = el('a', 'word', w.surface);
        const found = Array.isArray(w.entries) && w.entries.length > 0;
        if (!found) a.classList.add('miss');
        const target = found ? String(w.entries[0].headword ?? w.surface) : w.surface;
        a.href = addressOf({ q: target, kind: 'exact', group: s.group, text: '' });
        a.dataset.index = String(index++);
        a.setAttribute('aria-expanded', 'false');
        a.addEventListener('click', (e) => {
          if (e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
          e.preventDefault();
          openWordPanel(a, w, s, lang);
        });
        p.append(line.slice(at, start), a);
        at = start + w.surface.length;
      }
      p.append(line.slice(at));
      section.append(p);
    });
    return section;
  }

  async function read(s, push) {
    if (push) {
      const same = addressOf(s) === location.search && history.state && history.state.text === s.text;
      if (!same) history.pushState({ text: s.text }, '', addressOf(s));
    }
    document.title = s.text.trim() ? `${s.text.trim().slice(0, 40)} · quillix` : 'quillix';
    const seq = ++lookupSeq;
    if (lookupAbort) lookupAbort.abort();
    lookupAbort = null;
    openWord = null;
    didYouMean.hidden = true;
    didYouMean.replaceChildren();
    if (!s.text.trim()) {
      results.replaceChildren();
      setStatus('');
      return;
    }
    const abort = (lookupAbort = new AbortController());
    results.setAttribute('aria-busy', 'true');
    setStatus('Reading the text…');
    let words;
    try {
      const body = await getJson('gloss', {}, abort.signal, { text: s.text, group: s.group });
      words = Array.isArray(body.words) ? body.words : [];
    } catch (e) {
      if (e.name === 'AbortError' || seq !== lookupSeq) return;
      results.replaceChildren();
      results.setAttribute('aria-busy', 'false');
      setStatus(e.status === 413 ? 'The text is too long to read at once (64 KiB at most).' : e.message, true);
      return;
    }
    if (seq !== lookupSeq) return;
    results.replaceChildren(reading(s.text, words, s));
    results.setAttribute('aria-busy', 'false');
    const found = words.filter((w) => Array.isArray(w?.entries) && w.entries.length > 0).length;
    setStatus(`${words.length} ${words.length === 1 ? 'word' : 'words'}, ${found} with an entry. ` +
              'Choose a word to see its entry.');
  }

  function card(r, lang) {
    const head = el('h2', 'headword', String(r.headword ?? ''));
    if (lang) head.lang = lang;
    const overlap = Number(r.overlap_count) || 0;
    const meta = el(
      'p',
      'meta',
      el('span', 'source', String(r.source_dict ?? '')),
      el('span', 'overlap', `overlap ${overlap}`),
    );
    meta.lastChild.title = `${overlap} source ${overlap === 1 ? 'dictionary has' : 'dictionaries have'} this entry`;
    const body = [el('header', 'card-head', head, meta), el('p', 'definition', String(r.definition ?? ''))];
    const dups = Array.isArray(r.duplicates) ? r.duplicates : [];
    if (dups.length > 0) {
      const details = el(
        'details',
        'duplicates',
        el('summary', '', `Each source’s definition (${dups.length})`),
        ...dups.map((d) =>
          el(
            'section',
            'duplicate',
            el('h3', 'source', String(d?.source_dict ?? '')),
            el('p', 'definition', String(d?.definition ?? '')),
          ),
        ),
      );
      body.push(details);
    }
    return el('article', 'card', ...body);
  }

  // --- Events -----------------------------------------------------------------------

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    if (kindSelect.value === 'read') return lookup(current(), true);
    if (active >= 0) return pick(listbox.children[active].dataset.word);
    if (input.value.trim()) lookup(current(), true);
  });

  // Enter makes a new line in the text; Ctrl+Enter (⌘+Enter) reads it.
  textBox.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      lookup(current(), true);
    }
  });

  // Escape closes a word's entry and brings the focus back to the word.
  results.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !openWord) return;
    const a = openWord;
    closeWord();
    a.focus();
  });

  input.addEventListener('input', scheduleSuggestions);

  input.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      if (moveActive(e.key === 'ArrowDown' ? 1 : -1)) e.preventDefault();
    } else if (e.key === 'Escape' && !listbox.hidden) {
      e.preventDefault();
      cancelSuggestions();
    }
  });

  input.addEventListener('blur', () => {
    // Later than a click on a suggestion, which has to land first.
    setTimeout(() => {
      if (document.activeElement !== input) cancelSuggestions();
    }, 150);
  });

  listbox.addEventListener('mousedown', (e) => e.preventDefault());  // keeps the focus in the box
  listbox.addEventListener('click', (e) => {
    const li = e.target.closest('li[data-word]');
    if (li) pick(li.dataset.word);
  });

  didYouMean.addEventListener('click', (e) => {
    const a = e.target.closest('a[data-word]');
    if (!a || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
    e.preventDefault();
    input.value = a.dataset.word;
    lookup(current(), true);
    input.focus();
  });

  kindSelect.addEventListener('change', () => {
    showMode();
    if (box().value.trim()) lookup(current(), true);
  });

  groupSelect.addEventListener('change', () => {
    remember(groupSelect.value);
    if (box().value.trim()) lookup(current(), true);
  });

  // "/" anywhere but in a text field brings the focus back to the box.
  document.addEventListener('keydown', (e) => {
    if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey) return;
    const t = e.target;
    if (t.isContentEditable || /^(INPUT|TEXTAREA)$/.test(t.tagName)) return;
    e.preventDefault();
    box().focus();
    box().select();
  });

  window.addEventListener('popstate', () => {
    const s = readAddress();
    show(s);
    lookup(current(), false);
  });

  // --- Start ----------------------------------------------------------------------------

  (async () => {
    const s = readAddress();
    input.value = s.q;
    textBox.value = s.text;
    kindSelect.value = s.kind;
    showMode();
    box().focus();
    await loadGroups(s.group);
    if (s.kind === 'read' ? s.text.trim() : s.q) lookup(current(), false);
  })();
})();
