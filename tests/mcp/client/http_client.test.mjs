// The official MCP TypeScript client over Streamable HTTP against the /mcp
// endpoint of `quillix serve`: the same tools, instructions and answers as
// `quillix mcp` over stdio, a call cancelled by its client, a session ended
// and then refused, and several clients at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { bin, sample, serve } from './serve.mjs';

const args = ['--db', sample, '--group', 'ko-en'];
let server;
let stdio;
const clients = [];

async function overHttp(url = server.url) {
  const client = new Client({ name: 'quillix-test', version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(new URL(url));
  await client.connect(transport);
  clients.push(client);
  return { client, transport };
}

before(async () => {
  server = await serve(args);
  stdio = new Client({ name: 'quillix-test', version: '1.0.0' });
  await stdio.connect(new StdioClientTransport({ command: bin, args: [...args, 'mcp'], stderr: 'pipe' }));
});
after(async () => {
  for (const c of [stdio, ...clients]) await c?.close();
  server?.stop();
});

// The result of a call, or the code of the JSON-RPC error that refused it.
const outcome = (client, name, args) =>
  client.callTool({ name, arguments: args }).catch((e) => ({ refused: e.code }));

const calls = [
  ['groups', {}],
  ['exact', { term: '사전' }],
  ['exact', { term: '가게', limit: '2', source_prefix: 'lingoes' }],
  ['exact', { term: '먹었어요', limit: 1 }],
  ['exact', { term: '사전', group: '' }],
  ['exact', {}],
  ['prefix', { term: 'dict', group: 'en-ko', limit: 2.9 }],
  ['meaning', { query: 'dictionary', limit: 3, ranking: true }],
  ['meaning', { query: '"unbalanced' }],
  ['suggest', { term: '사잔', limit: 3 }],
  ['gloss', { text: '사전을 찾다' }],
  ['exact', { term: '사전', limit: '-1' }],
  ['define', { term: 'x' }],
];

test('every tool answers over HTTP as over stdio, with the same instructions', async () => {
  const { client } = await overHttp();
  assert.deepEqual(client.getServerCapabilities(), stdio.getServerCapabilities());
  assert.deepEqual(await client.listTools(), await stdio.listTools());
  const instructions = client.getInstructions();
  assert.equal(instructions, stdio.getInstructions());
  for (const want of ['exact', 'meaning', 'suggest', '먹었어요', '"a cup of coffee"', 'en-ko, ko-en',
    'none: ko-en', '{"results":[]}'])
    assert.ok(instructions.includes(want), want);
  for (const [name, a] of calls) {
    const got = await outcome(client, name, a);
    assert.deepEqual(got, await outcome(stdio, name, a), `${name} ${JSON.stringify(a)}`);
  }
});

test('several clients at once each get their own session and answers', async () => {
  const sessions = await Promise.all(Array.from({ length: 6 }, () => overHttp()));
  assert.equal(new Set(sessions.map((s) => s.transport.sessionId)).size, 6);
  const want = await Promise.all(calls.map(([n, a]) => outcome(stdio, n, a)));
  await Promise.all(sessions.map(async ({ client }) => {
    const got = await Promise.all(calls.map(([n, a]) => outcome(client, n, a)));
    assert.deepEqual(got, want);
  }));
});

test('a session ended by its client is refused from then on', async () => {
  const { client, transport } = await overHttp();
  assert.deepEqual(await client.ping(), {});
  const id = transport.sessionId;
  await transport.terminateSession();
  const res = await fetch(server.url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'application/json, text/event-stream',
      'Mcp-Session-Id': id, 'MCP-Protocol-Version': '2025-11-25' },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'ping' }),
  });
  assert.equal(res.status, 404);
  assert.equal((await res.json()).error.code, -32001);
});

test('a call that waits for a locked dictionary is cancelled by its client', async () => {
  // A copy of the sample whose files another process holds locked.
  const dir = mkdtempSync(join(tmpdir(), 'quillix-mcp-lock-'));
  cpSync(sample, dir, { recursive: true });
  const holders = readdirSync(dir).filter((f) => f.endsWith('.db')).map((f) => {
    const h = spawn('sqlite3', [join(dir, f)], { stdio: ['pipe', 'pipe', 'inherit'] });
    h.stdin.write('BEGIN EXCLUSIVE;\nSELECT 1;\n');
    return h;
  });
  await Promise.all(holders.map((h) => new Promise((resolve) => h.stdout.once('data', resolve))));
  const locked = await serve(['--db', dir, '--group', 'ko-en']);
  try {
    const { client } = await overHttp(locked.url);
    const started = Date.now();
    await assert.rejects(
      client.callTool({ name: 'exact', arguments: { term: '사전', timeout: 30 } }, undefined,
        { signal: AbortSignal.timeout(300) }),
      (e) => e.name === 'AbortError' || /abort/i.test(String(e)));
    assert.ok(Date.now() - started < 5000);
    assert.deepEqual(await client.ping(), {});  // the session goes on
    for (const h of holders) h.stdin.end();
    await Promise.all(holders.map((h) => new Promise((resolve) => h.on('exit', resolve))));
    const result = await client.callTool({ name: 'exact', arguments: { term: '사전', limit: 1 } });
    assert.equal(result.structuredContent.results.length, 1);
  } finally {
    for (const h of holders) h.kill();
    locked.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
