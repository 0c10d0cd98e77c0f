// The official MCP TypeScript client drives `quillix mcp` on the sample
// dictionary: handshake, tool list, every tool, error results and the
// protocol error for an unknown tool.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { McpError } from '@modelcontextprotocol/sdk/types.js';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const bin = process.env.QUILLIX_BIN;
const sample = process.env.QUILLIX_SAMPLE_DIR;

async function connect(extra = []) {
  const client = new Client({ name: 'quillix-test', version: '1.0.0' });
  const transport = new StdioClientTransport({
    command: bin,
    args: ['--db', sample, '--group', 'ko-en', ...extra],
    stderr: 'pipe',
  });
  await client.connect(transport);
  return client;
}

let client;
before(async () => { client = await connect(['mcp']); });
after(async () => { await client?.close(); });

const call = (name, args) => client.callTool({ name, arguments: args });

// A successful result: one text item holding the structured content as JSON.
function payload(result) {
  assert.equal(result.isError, undefined);
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result.structuredContent;
}

function errorText(result) {
  assert.equal(result.isError, true);
  assert.equal(result.structuredContent, undefined);
  assert.equal(result.content.length, 1);
  return result.content[0].text;
}

test('handshake announces the server and its tools capability', async () => {
  assert.deepEqual(client.getServerVersion(), { name: 'quillix', version: '0.1.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: true } });
  const named = await connect(['mcp', '--name', 'qx', '-version=2.0']);
  try {
    assert.deepEqual(named.getServerVersion(), { name: 'qx', version: '2.0' });
    assert.deepEqual(await named.ping(), {});
  } finally {
    await named.close();
  }
});

test('tools/list gives the six read-only tools sorted by name, each with its title and result shape', async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), ['exact', 'gloss', 'groups', 'meaning', 'prefix', 'suggest']);
  for (const t of tools) {
    assert.deepEqual(t.annotations,
      { readOnlyHint: true, destructiveHint: false, idempotentHint: true, openWorldHint: false });
    assert.equal(t.outputSchema.type, 'object');
    assert.ok(t.title.length > 0);
  }
  const byName = Object.fromEntries(tools.map((t) => [t.name, t]));
  assert.deepEqual(byName.groups.inputSchema, { type: 'object', properties: {}, required: [] });
  assert.deepEqual(byName.exact.inputSchema.required, ['term']);
  assert.deepEqual(byName.meaning.inputSchema.required, ['query']);
  assert.deepEqual(byName.meaning.inputSchema.properties.ranking,
    { type: 'boolean', description: 'If true, use ranked mode (slower). Default false (fast mode).' });
  assert.deepEqual(Object.keys(byName.prefix.inputSchema.properties).sort(),
    ['group', 'limit', 'source_prefix', 'term', 'timeout']);
  assert.equal(byName.exact.inputSchema.properties.limit.type, 'number');
  assert.deepEqual(byName.suggest.inputSchema.required, ['term']);
  assert.deepEqual(Object.keys(byName.suggest.inputSchema.properties).sort(),
    ['group', 'limit', 'source_prefix', 'term', 'timeout']);
});

test('gloss gives the word records of the sentence table', async () => {
  const table = JSON.parse(readFileSync(
    `${process.env.QUILLIX_SOURCE_DIR}/tests/support/gloss_sentences.json`, 'utf8'));
  const summary = (w) => w.surface + (w.forms.length ? `[${w.forms.join(',')}]` : '') +
    ' → ' + (w.entries.length ? w.entries[0].headword : '—');
  // The dictionary forms load in the background: wait for them.
  for (let i = 0; i < 200; i++) {
    const { words } = payload(await call('gloss', { text: '사전을' }));
    if (words[0].forms.length) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  for (const c of table) {
    const { words } = payload(await call('gloss', { text: c.text, group: c.group }));
    assert.deepEqual(words.map(summary), c.words, c.name);
  }
  const { tools } = await client.listTools();
  const gloss = tools.find((t) => t.name === 'gloss');
  assert.deepEqual(gloss.inputSchema.required, ['text']);
  assert.match(gloss.description, /instead of one exact call per word/);
  assert.equal((await call('gloss', {})).isError, true);
  assert.equal((await call('gloss', { text: 'a'.repeat(65537) })).isError, true);
});

test('suggest names the headwords a term may have meant', async () => {
  const { results } = payload(await call('suggest', { term: '사잔', limit: 3 }));
  assert.ok(results.length > 0 && results.length <= 3);
  assert.deepEqual(Object.keys(results[0]), ['headword', 'distance', 'overlap_count', 'form']);
  assert.deepEqual(results[0], { distance: 1, form: false, headword: '사전', overlap_count: 3 });
  const missing = await call('suggest', {});
  assert.equal(missing.isError, true);
  // Its schema is enforced: a limit sent as a string is refused.
  const typed = await call('suggest', { term: '사잔', limit: '-1' });
  assert.equal(typed.isError, true);
  assert.equal(typed.content[0].text, 'Input validation error: argument "limit" must be a number, not a string');
  // A number no 64-bit integer holds is refused by every tool.
  const huge = await call('exact', { term: '사전', limit: 1e300 });
  assert.equal(huge.isError, true);
  assert.equal(huge.content[0].text, 'Input validation error: argument "limit" is out of range');
});

test('groups lists the dictionary groups', async () => {
  assert.deepEqual(payload(await call('groups', { ignored: true })), { groups: ['en-ko', 'ko-en'] });
});

// The members of a record, with and without duplicates, as the console's
// JSON output writes them: the one shape every front end answers with.
function consoleRecordKeys(term) {
  const out = execFileSync(bin, ['--db', sample, '--group', 'ko-en', '--output', 'json', 'exact', '--term', term]);
  return JSON.parse(out).results.map((r) => Object.keys(r));
}

test('exact returns records with their duplicate sources', async () => {
  const { results } = payload(await call('exact', { term: '사전' }));
  assert.equal(results.length, 5);
  assert.deepEqual(results.map((r) => Object.keys(r)), consoleRecordKeys('사전'));
  assert.ok('duplicates' in results[0]);
  assert.equal(results[0].overlap_count, 3);
  assert.equal(results[0].duplicates.length, 3);
  assert.ok(results.every((r) => r.headword === '사전' && r.group === 'ko-en'));
  assert.ok(results.filter((r) => r.overlap_count <= 1).every((r) => !('duplicates' in r)));
  const limited = payload(await call('exact', { term: '사전', limit: '2', source_prefix: 'OPENKOR' }));
  assert.deepEqual(limited.results.map((r) => r.source_dict), ['openkor_ko_en', 'openkor_ko_en']);
});

test('text content escapes <, > and & in the JSON it carries', async () => {
  const result = await call('exact', { term: '먹다', source_prefix: 'wiktionary' });
  const text = result.content[0].text;
  assert.match(text, /\\u003c구어\\u003e/);
  assert.doesNotMatch(text, /[<>&]/);
  assert.match(payload(result).results[0].definition, /<구어>/);
  // The same for the records inside a gloss.
  const gloss = await call('gloss', { text: '먹다', source_prefix: 'wiktionary' });
  assert.match(gloss.content[0].text, /\\u003c구어\\u003e/);
  assert.doesNotMatch(gloss.content[0].text, /[<>&]/);
});

test('prefix and meaning look up in the group asked for', async () => {
  const prefix = payload(await call('prefix', { term: 'dict', group: 'en-ko', limit: 2.9 }));
  assert.equal(prefix.results.length, 2);
  assert.ok(prefix.results.every((r) => r.headword.startsWith('dict') && r.group === 'en-ko'));
  for (const ranking of [true, 'false']) {
    const meaning = payload(await call('meaning', { query: 'dictionary', limit: 3, ranking }));
    assert.ok(meaning.results.length > 0 && meaning.results.length <= 3);
  }
});

test('nothing found is an empty list, not null', async () => {
  const result = await call('exact', { term: '사전', group: '' });
  assert.equal(result.content[0].text, '{"results":[]}');
  assert.deepEqual(payload(result), { results: [] });
});

test('bad arguments and failed lookups are error results', async () => {
  const cases = [
    ['exact', {}, 'exact requires term: required argument "term" not found'],
    ['exact', { term: 5 }, 'exact requires term: argument "term" is not a string'],
    ['prefix', { group: 'ko-en' }, 'prefix requires term: required argument "term" not found'],
    ['meaning', { query: null }, 'meaning requires query: argument "query" is not a string'],
  ];
  for (const [name, args, want] of cases) assert.equal(errorText(await call(name, args)), want, name);
  assert.match(errorText(await call('meaning', { query: '"unbalanced' })), /^meaning query failed: /);
});

test('an unknown tool is refused with a JSON-RPC error', async () => {
  await assert.rejects(call('define', { term: 'x' }), (e) => e instanceof McpError && e.code === -32602);
  assert.deepEqual(payload(await call('groups', {})), { groups: ['en-ko', 'ko-en'] });  // still serving
});
