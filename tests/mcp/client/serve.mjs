// `quillix serve` as a child process on a free port of 127.0.0.1, for the
// tests of its MCP endpoint.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

export const bin = process.env.QUILLIX_BIN;
export const sample = process.env.QUILLIX_SAMPLE_DIR;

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

// Resolves to { origin, url (of /mcp), child, stop } once /healthz answers.
export async function serve(args = ['--db', sample, '--group', 'ko-en']) {
  const port = await freePort();
  const child = spawn(bin, [...args, 'serve', '--port', String(port)], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const origin = `http://127.0.0.1:${port}`;
  const stop = () => child.kill();
  for (const deadline = Date.now() + 10000; Date.now() < deadline;) {
    try {
      if ((await fetch(`${origin}/healthz`)).ok) return { origin, url: `${origin}/mcp`, child, stop };
    } catch {
      // not listening yet
    }
    if (child.exitCode !== null) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  stop();
  throw new Error(`quillix serve did not come up on ${origin}: ${stderr}`);
}
