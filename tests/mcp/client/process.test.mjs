// `quillix mcp` as a process: raw protocol lines in, one JSON message per
// line out, the end of the input, termination signals and bad options.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';

const bin = process.env.QUILLIX_BIN;
const sample = process.env.QUILLIX_SAMPLE_DIR;

function start(args = ['mcp']) {
  const child = spawn(bin, ['--db', sample, '--group', 'ko-en', ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = once(child, 'exit').then(([code, signal]) => ({ code, signal, stderr }));
  return {
    child,
    exited,
    send: (...msgs) => child.stdin.write(msgs.map((m) => (typeof m === 'string' ? m : JSON.stringify(m)) + '\n').join('')),
    next: async () => JSON.parse((await lines.next()).value),
  };
}

const ping = (id) => ({ jsonrpc: '2.0', id, method: 'ping' });
const callExact = (id, term) =>
  ({ jsonrpc: '2.0', id, method: 'tools/call', params: { name: 'exact', arguments: { term } } });

test('malformed lines and batches are answered and the server carries on', async () => {
  const s = start();
  s.send('{"jsonrpc":', '[{"jsonrpc":"2.0","id":1,"method":"ping"}]', ping('p'), ping(7));
  assert.deepEqual(await s.next(), { jsonrpc: '2.0', id: null, error: { code: -32700, message: 'Parse error' } });
  assert.deepEqual(await s.next(), { jsonrpc: '2.0', id: null, error: { code: -32600, message: 'Invalid Request' } });
  assert.deepEqual(await s.next(), { jsonrpc: '2.0', id: 'p', result: {} });
  assert.deepEqual(await s.next(), { jsonrpc: '2.0', id: 7, result: {} });
  s.child.stdin.end();
  assert.deepEqual(await s.exited, { code: 0, signal: null, stderr: '' });
});

test('batches are answered in one array once 2025-03-26 is agreed', async () => {
  const s = start();
  const initialized = { jsonrpc: '2.0', method: 'notifications/initialized' };
  s.send({ jsonrpc: '2.0', id: 0, method: 'initialize',
    params: { protocolVersion: '2025-03-26', capabilities: {}, clientInfo: { name: 't', version: '1' } } });
  assert.equal((await s.next()).result.protocolVersion, '2025-03-26');
  s.send([ping(1), initialized, callExact(2, '사전')]);
  const answers = await s.next();
  assert.ok(Array.isArray(answers));
  assert.deepEqual(answers.map((a) => a.id).sort(), [1, 2]);
  assert.ok(answers.find((a) => a.id === 2).result.structuredContent.results.length > 0);
  s.send([initialized], ping(3));  // a batch of notifications only is not answered
  assert.equal((await s.next()).id, 3);
  s.child.stdin.end();
  assert.deepEqual(await s.exited, { code: 0, signal: null, stderr: '' });
});

test('concurrent calls are answered with their own ids', async () => {
  const s = start();
  const terms = ['사전', '가게', '먹다', '사랑', '없는말', '눈'];
  s.send(...terms.flatMap((t, i) => [callExact(i, t), callExact(`s${i}`, t)]));
  const answers = new Map();
  for (let i = 0; i < terms.length * 2; i++) {
    const a = await s.next();
    answers.set(a.id, a.result.structuredContent.results);
  }
  terms.forEach((t, i) => {
    assert.ok(answers.get(i).every((r) => r.headword === t), t);
    assert.deepEqual(answers.get(`s${i}`), answers.get(i));
  });
  s.child.stdin.end();
  assert.equal((await s.exited).code, 0);
});

test('end of input answers the calls in flight, then exits 0 quietly', async () => {
  const s = start();
  s.send(callExact(1, '사전'), callExact(2, '가게'));
  s.child.stdin.end();
  const ids = [(await s.next()).id, (await s.next()).id].sort();
  assert.deepEqual(ids, [1, 2]);
  assert.deepEqual(await s.exited, { code: 0, signal: null, stderr: '' });
});

for (const sig of ['SIGTERM', 'SIGINT']) {
  test(`${sig} ends the server with the cancellation error`, async () => {
    const s = start();
    s.send(ping(1));
    assert.equal((await s.next()).id, 1);  // serving, signal handlers in place
    s.child.kill(sig);
    assert.deepEqual(await s.exited, { code: 1, signal: null, stderr: 'error: context canceled\n' });
  });
}

test('option errors go to standard error, never to the protocol stream', async () => {
  const usage = 'Usage of mcp:\n  -name string\n    \tMCP server name (default "quillix")\n' +
    '  -version string\n    \tMCP server version (default "0.1.0")\n';
  const cases = [
    [['mcp', '--bogus'], 'flag provided but not defined: -bogus\n' + usage +
      'error: flag provided but not defined: -bogus\n'],
    [['mcp', '-h'], usage + 'error: flag: help requested\n'],
  ];
  for (const [args, stderr] of cases) {
    const s = start(args);
    let out = '';
    s.child.stdout.on('data', (d) => { out += d; });
    assert.deepEqual(await s.exited, { code: 1, signal: null, stderr }, args.join(' '));
    assert.equal(out, '');
  }
});
