// Drives ti-host --inspect over the Chrome DevTools Protocol with npm's ws
// client, and Node's own `node --inspect-brk` the same way wherever the
// script means the same to both, and checks that both show the same.
//   node inspect_protocol.js MODE CLIENTS SCRIPTS -- TI-HOST-COMMAND...
// MODE: exceptions, pause-uncaught, async, sessions, slow-reader, signals,
// descriptors. CLIENTS is
// tools/inspector-clients (ws in its node_modules), SCRIPTS the scripts'
// folder. Every step waits for what it needs (an answer, an event, a line),
// never for a time; the one bound is the test's, scaled by
// TI_TEST_TIMEOUT_FACTOR.
'use strict';
const path = require('path');
const http = require('http');
const net = require('net');
const { spawn } = require('child_process');

const [mode, clientsDir, scriptsDir, separator, ...hostCommand] = process.argv.slice(2);
const slow = Number(process.env.TI_TEST_TIMEOUT_FACTOR || 1);
const children = [];

function fail(message) {
  console.log('FAILED: ' + message);
  for (const child of children) {
    const tail = (text) => (text.length > 4000 ? '...' + text.slice(-4000) : text);
    console.log(`--- ${child.kind} stdout:\n${tail(child.out)}--- ${child.kind} stderr:\n${tail(child.err)}`);
  }
  finish(1);
}
function finish(status) {
  for (const child of children) {
    if (child.proc.exitCode === null && child.proc.signalCode === null) child.proc.kill('SIGKILL');
  }
  process.exit(status);
}
process.on('unhandledRejection', (error) => fail(error && error.stack ? error.stack : String(error)));
setTimeout(() => fail('the test did not end within its bound'), 90000 * slow);

// npm's ws as tools/setup pins it, or Debian's (node-ws) where the npm
// registry could not be reached.
let WebSocket;
for (const where of [path.resolve(clientsDir, 'node_modules', 'ws'), '/usr/share/nodejs/ws']) {
  try {
    WebSocket = require(where);
    break;
  } catch (error) {
    if (error.code !== 'MODULE_NOT_FOUND') fail(`ws in ${where} cannot be loaded: ${error.message}`);
  }
}
if (!WebSocket) fail(`no ws in ${clientsDir}/node_modules nor Debian's node-ws (tools/setup installs them)`);
if (separator !== '--' || hostCommand.length === 0) fail('usage: MODE CLIENTS SCRIPTS -- TI-HOST...');

function fileUrl(file) {
  return 'file://' + file.split('/').map(encodeURIComponent).join('/');
}

// Starts `kind` ('node' or 'ti-host') on a script of SCRIPTS with `flag`;
// resolves once it says where it listens.
function start(kind, flag, script, args) {
  const file = path.resolve(scriptsDir, script);
  const command = kind === 'node' ? [process.execPath, flag, file, ...args]
                                  : [...hostCommand, flag, file, ...args];
  const proc = spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
  const child = { kind, proc, out: '', err: '', file, url: fileUrl(file), lineWaiters: [] };
  children.push(child);
  child.exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  const seen = () => {
    child.lineWaiters = child.lineWaiters.filter((w) => {
      if (!w.regex.test(child[w.stream])) return true;
      w.resolve();
      return false;
    });
  };
  // Only the last megabyte of each is kept: a chatty script prints far more.
  const keep = (text) => (text.length > 1 << 20 ? text.slice(-(1 << 19)) : text);
  proc.stdout.on('data', (data) => { child.out = keep(child.out + data); seen(); });
  proc.stderr.on('data', (data) => { child.err = keep(child.err + data); seen(); });
  child.output = (stream, regex) => new Promise((resolve) => {
    child.lineWaiters.push({ stream, regex, resolve });
    seen();
  });
  let listening = false;
  child.exited.then((end) => {
    if (!listening) fail(`${kind} ended before it listened: ${JSON.stringify(end)}`);
  });
  return child.output('err', /Debugger listening on ws:\/\/\S+/).then(() => {
    listening = true;
    child.ws = /Debugger listening on (ws:\/\/\S+)/.exec(child.err)[1];
    child.hostport = /ws:\/\/([^/]+)\//.exec(child.ws)[1];
    return child;
  });
}

// Ends once the process has, with its exit status.
async function exitStatus(child) {
  const end = await child.exited;
  return end.code === null ? 'signal ' + end.signal : end.code;
}

function httpGet(child, target, host) {
  return new Promise((resolve, reject) => {
    const [hostname, port] = child.hostport.split(':');
    const request = http.get({ hostname, port, path: target, headers: host ? { Host: host } : {} },
      (response) => {
        let body = '';
        response.on('data', (data) => { body += data; });
        response.on('end', () => resolve({ status: response.statusCode, body }));
      });
    request.on('error', reject);
  });
}

// One protocol session: send() resolves with the answer to its own id;
// next() with the next event of a method (and matching `test`) that this
// client has not taken yet.
class Client {
  constructor(url) {
    this.ws = new WebSocket(url, { perMessageDeflate: false });
    this.lastId = 0;
    this.answers = new Map();
    this.events = [];
    this.waiters = [];
    this.received = [];  // every message, as text
    this.scripts = new Map();  // scriptId -> url
    this.closed = new Promise((resolve) => this.ws.on('close', resolve));
    this.ws.on('message', (data) => {
      const text = data.toString();
      this.received.push(text);
      const message = JSON.parse(text);
      if (message.id !== undefined) {
        const waiter = this.answers.get(message.id);
        if (waiter) {
          this.answers.delete(message.id);
          if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
          else waiter.resolve(message.result);
        }
        return;
      }
      if (message.method === 'Debugger.scriptParsed') {
        this.scripts.set(message.params.scriptId, message.params.url);
      }
      this.events.push(message);
      this.wake();
    });
  }
  opened() {
    return new Promise((resolve, reject) => {
      this.ws.on('open', resolve);
      this.ws.on('error', reject);
    });
  }
  send(method, params = {}) {
    const id = ++this.lastId;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.answers.set(id, { resolve, reject }));
  }
  next(method, test = () => true) {
    return new Promise((resolve) => {
      this.waiters.push({ method, test, resolve });
      this.wake();
    });
  }
  wake() {
    this.waiters = this.waiters.filter((w) => {
      const at = this.events.findIndex((e) => e.method === w.method && w.test(e.params));
      if (at < 0) return true;
      const [event] = this.events.splice(at, 1);
      w.resolve(event.params);
      return false;
    });
  }
  close() {
    this.ws.close();
    return this.closed;
  }
}

async function connect(child) {
  const client = new Client(child.ws);
  await client.opened();
  return client;
}

// Runtime and Debugger on; the script may run; past the break on start.
async function attach(child, setUp) {
  const client = await connect(child);
  await client.send('Runtime.enable');
  await client.send('Debugger.enable');
  if (setUp) await setUp(client);
  await client.send('Runtime.runIfWaitingForDebugger');
  const paused = await client.next('Debugger.paused');
  if (paused.reason !== 'Break on start') fail(`${child.kind}: first pause ${paused.reason}`);
  await client.send('Debugger.resume');
  return client;
}

// The frames of the script's own, as [function, line] (Node's own frames
// around them are no part of the comparison).
function ownFrames(child, client, frames) {
  return frames
    .filter((f) => (f.url || client.scripts.get(f.location ? f.location.scriptId : f.scriptId)) === child.url)
    .map((f) => `${f.functionName || '(top)'}:${f.location ? f.location.lineNumber : f.lineNumber}`);
}

function same(what, nodeSide, hostSide) {
  if (process.env.TI_TEST_VERBOSE) console.log(what, JSON.stringify(nodeSide), JSON.stringify(hostSide));
  const a = JSON.stringify(nodeSide);
  const b = JSON.stringify(hostSide);
  if (a !== b) fail(`${what}: node shows ${a}, ti-host ${b}`);
}

function expect(what, got, wanted) {
  if (process.env.TI_TEST_VERBOSE) console.log(what, JSON.stringify(got));
  const a = JSON.stringify(got);
  const b = JSON.stringify(wanted);
  if (a !== b) fail(`${what}: ${a}, expected ${b}`);
}

// What the debugger is told of an uncaught exception, per place it is
// thrown: text, the Error's first line and the script's frames.
async function uncaughtShown(kind, where) {
  const child = await start(kind, '--inspect-brk=0', 'inspected-throws.js', [where]);
  const client = await attach(child);
  const thrown = await client.next('Runtime.exceptionThrown');
  const details = thrown.exceptionDetails;
  const shown = {
    text: details.text,
    error: (details.exception && details.exception.description || '').split('\n')[0],
    frames: ownFrames(child, client, details.stackTrace ? details.stackTrace.callFrames : []),
  };
  await client.close();
  shown.status = await exitStatus(child);
  return shown;
}

// Where "pause on uncaught exceptions" stops, per place: the reason, the
// Error and the script's frames; a caught throw before it does not stop.
async function uncaughtPause(kind, where) {
  const child = await start(kind, '--inspect-brk=0', 'inspected-throws.js', [where]);
  const client = await attach(child, (c) => c.send('Debugger.setPauseOnExceptions', { state: 'uncaught' }));
  const paused = await client.next('Debugger.paused');
  const shown = {
    reason: paused.reason,
    uncaught: paused.data && paused.data.uncaught,
    error: paused.data && (paused.data.description || '').split('\n')[0],
    frames: ownFrames(child, client, paused.callFrames),
  };
  await client.send('Debugger.resume');
  await client.next('Runtime.exceptionThrown');
  await client.close();
  shown.status = await exitStatus(child);
  return shown;
}

// A breakpoint by the URL /json/list names, in a timer's function and in a
// callback handed to Java: the async frame below it and where it was set.
async function asyncStack(kind, where) {
  const child = await start(kind, '--inspect-brk=0', 'inspected-async.js', [where]);
  const list = JSON.parse((await httpGet(child, '/json/list')).body);
  const client = await connect(child);
  await client.send('Runtime.enable');
  await client.send('Debugger.enable');
  await client.send('Debugger.setAsyncCallStackDepth', { maxDepth: 16 });
  const line = { timer: 5, callback: 10, chain: 21 }[where];
  await client.send('Debugger.setBreakpointByUrl', { url: list[0].url, lineNumber: line });
  await client.send('Runtime.runIfWaitingForDebugger');
  const start_ = await client.next('Debugger.paused');
  if (start_.reason !== 'Break on start') fail(`${kind}: first pause ${start_.reason}`);
  const scriptUrl = client.scripts.get(start_.callFrames[0].location.scriptId);
  await client.send('Debugger.resume');
  const paused = await client.next('Debugger.paused');
  const parent = paused.asyncStackTrace || { callFrames: [] };
  const shown = {
    listed: list[0].url,
    parsed: scriptUrl,
    frames: ownFrames(child, client, paused.callFrames),
    async: parent.description,
    asyncFrames: ownFrames(child, client, parent.callFrames),
  };
  await client.send('Debugger.resume');
  // The console's line, from the app's own frame on top.
  const logged = await client.next('Runtime.consoleAPICalled', (p) => p.args[0].value !== 'script done');
  const top = logged.stackTrace.callFrames[0];
  shown.console = `${logged.type} ${logged.args[0].value} at ${top.url === child.url ? 'the app' : top.url} ` +
                  `${top.functionName}:${top.lineNumber}:${top.columnNumber}`;
  await client.close();
  shown.status = await exitStatus(child);
  return shown;
}

// A handshake that fails, a client that leaves without letting the script
// run and with an answer owed, then two sessions at once: the script waits
// through it all, each answer reaches its own session, both see the break
// on start, and the run ends once both have gone.
async function sessions(kind) {
  const child = await start(kind, '--inspect-brk=0', 'inspected-async.js', ['none']);
  const protocol = await httpGet(child, '/json/protocol');
  const domains = protocol.status === 200 ? JSON.parse(protocol.body).domains.map((d) => d.domain) : [];
  const shown = { protocol: ['Debugger', 'Runtime'].every((d) => domains.includes(d)) };
  // No Sec-WebSocket-Key: refused, and nothing else.
  const [hostname, port] = child.hostport.split(':');
  const id = child.ws.slice(child.ws.lastIndexOf('/'));
  shown.badHandshake = await new Promise((resolve) => {
    const socket = net.connect(Number(port), hostname, () => {
      socket.write(`GET ${id} HTTP/1.1\r\nHost: ${child.hostport}\r\nUpgrade: websocket\r\n` +
                   'Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n');
    });
    let reply = '';
    socket.on('data', (data) => { reply += data; });
    socket.on('close', () => resolve(reply.split('\r\n')[0].split(' ')[1]));
    socket.on('error', () => resolve('error'));
  });
  // Leaves with an answer owed to it.
  const first = await connect(child);
  await first.send('Runtime.enable');
  first.ws.send(JSON.stringify({ id: 2, method: 'Runtime.evaluate', params: { expression: '"for the first"' } }));
  await first.close();
  const second = await connect(child);
  const third = await connect(child);
  const answers = await Promise.all([second, third].map(async (client, index) => {
    await client.send('Runtime.enable');
    const value = await client.send('Runtime.evaluate', { expression: `"for ${index ? 'the third' : 'the second'}"` });
    await client.send('Debugger.enable');
    return value.result.value;
  }));
  shown.answers = answers;
  shown.foreign = [second, third].some((c) => c.received.some((text) => text.includes('for the first')));
  // Nothing of the script has run while it waited.
  shown.ranEarly = child.out.includes('script done');
  await second.send('Runtime.runIfWaitingForDebugger');
  const pauses = await Promise.all([second, third].map((c) => c.next('Debugger.paused')));
  shown.pauses = pauses.map((p) => `${p.reason}:${p.callFrames[0].location.lineNumber}`);
  await third.send('Debugger.resume');
  await Promise.all([second, third].map((c) => c.next('Debugger.resumed')));
  await child.output('out', /script done/);
  await Promise.all([second.close(), third.close()]);
  shown.status = await exitStatus(child);
  return shown;
}

const cases = {
  async exceptions() {
    for (const where of ['top', 'timer', 'rejection']) {
      same(`the uncaught exception (${where})`, await uncaughtShown('node', where),
           await uncaughtShown('ti-host', where));
    }
    expect('the uncaught exception (a callback Java queued)', await uncaughtShown('ti-host', 'callback'), {
      text: 'Uncaught', error: 'Error: no camera at index 4',
      frames: ['openCamera:4', 'answered:18'], status: 1,
    });
  },
  async 'pause-uncaught'() {
    for (const where of ['top', 'timer']) {
      same(`the pause on the uncaught exception (${where})`, await uncaughtPause('node', where),
           await uncaughtPause('ti-host', where));
    }
    expect('the pause on the uncaught exception (a callback Java queued)',
      await uncaughtPause('ti-host', 'callback'), {
        reason: 'exception', uncaught: true, error: 'Error: no camera at index 4',
        frames: ['openCamera:4', 'answered:18'], status: 1,
      });
  },
  async async() {
    same('the breakpoint in a timer', await asyncStack('node', 'timer'), await asyncStack('ti-host', 'timer'));
    same('the breakpoint in a timer a timer set', await asyncStack('node', 'chain'), await asyncStack('ti-host', 'chain'));
    const child = { url: fileUrl(path.resolve(scriptsDir, 'inspected-async.js')) };
    expect('the breakpoint in a callback handed to Java', await asyncStack('ti-host', 'callback'), {
      listed: child.url, parsed: child.url, frames: ['answered:10'], async: 'Java callback',
      asyncFrames: ['handToJava:9', '(top):14'],
      console: 'log callback {"emitted":"beep","count":1} at the app answered:10:12', status: 0,
    });
  },
  async sessions() {
    same('the sessions', await sessions('node'), await sessions('ti-host'));
  },
};

// Only ti-host: a client that stops reading while the script prints much is
// dropped past the bound; the run goes on and ends as it would.
cases['slow-reader'] = async () => {
  const child = await start('ti-host', '--inspect-wait=0', 'inspected-chatty.js', []);
  const client = await connect(child);
  await client.send('Runtime.enable');
  client.ws._socket.pause();
  client.ws.send(JSON.stringify({ id: 100, method: 'Runtime.runIfWaitingForDebugger' }));
  await child.output('err', /a debugger client read nothing of [0-9]+ bytes; it is dropped/);
  await child.output('out', /script done/);
  expect('the exit status', await exitStatus(child), 0);
  client.ws.terminate();
};

// Only ti-host: a signal or the time limit ends the run while the debugger
// holds it: paused, and waiting for the debugger to disconnect (the wait
// for a debugger to attach has tests of its own).
async function heldRun(extra, hold) {
  const child = await start('ti-host', '--inspect-brk=0', 'inspected-async.js', ['timer', ...extra]);
  const client = await connect(child);
  await client.send('Runtime.enable');
  await client.send('Debugger.enable');
  await client.send('Runtime.runIfWaitingForDebugger');
  await client.next('Debugger.paused');
  await hold(child, client);
  const status = await exitStatus(child);
  const said = child.err.split('\n').filter((line) => /^ti-host: /.test(line));
  // Nothing about waiting for the debugger once the run was stopped.
  const waited = child.err.split('Waiting for the debugger to disconnect...').length - 1;
  return { status, said: said.map((line) => line.replace(/;.*/, '')), waited };
}
cases.signals = async () => {
  const stoppedBy = (signal) => async (child) => child.proc.kill(signal);
  expect('SIGTERM while paused', await heldRun([], stoppedBy('SIGTERM')),
         { status: 143, said: ['ti-host: ended by SIGTERM.'], waited: 0 });
  expect('SIGINT while paused', await heldRun([], stoppedBy('SIGINT')),
         { status: 130, said: ['ti-host: ended by SIGINT.'], waited: 0 });
  expect('SIGTERM while it waits for the disconnect', await heldRun([], async (child, client) => {
    await client.send('Debugger.resume');
    await child.output('err', /Waiting for the debugger to disconnect\.\.\./);
    child.proc.kill('SIGTERM');
  }), { status: 143, said: ['ti-host: ended by SIGTERM.'], waited: 1 });
};

// Only ti-host: with its descriptors used up by idle connections, the
// accept loop pauses instead of spinning (a spin would take a core: the
// process's CPU time over a second stays far below that, natively), and
// once they close, it serves again.
function cpuTicks(pid) {
  const fields = require('fs').readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime + stime
}
cases.descriptors = async () => {
  const limited = ['sh', '-c', 'ulimit -n 200 && exec "$@"', 'sh', ...hostCommand];
  hostCommand.splice(0, hostCommand.length, ...limited);
  const child = await start('ti-host', '--inspect-wait=0', 'inspected-async.js', ['none']);
  const [hostname, port] = child.hostport.split(':');
  const idle = await Promise.all(Array.from({ length: 400 }, () => new Promise((resolve) => {
    const socket = net.connect(Number(port), hostname, () => resolve(socket));
    socket.on('error', () => resolve(socket));
  })));
  const before = cpuTicks(child.proc.pid);
  const started = process.hrtime.bigint();
  await new Promise((resolve) => setTimeout(resolve, 1000 * slow));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const share = (cpuTicks(child.proc.pid) - before) / 100 / seconds;
  // Under an emulator the JVM's compiler threads may still be busy this
  // long after its start: there the check is the recovery alone.
  if (!process.env.TI_TEST_EMULATED && !(share < 0.5)) fail(`ti-host took ${Math.round(share * 100)} % of a core with its descriptors used up`);
  for (const socket of idle) socket.destroy();
  const client = await connect(child);
  await client.send('Runtime.runIfWaitingForDebugger');
  await child.output('out', /script done/);
  await client.close();
  expect('the exit status', await exitStatus(child), 0);
};

if (!cases[mode]) fail('no such mode: ' + mode);
cases[mode]().then(() => {
  console.log('passed: ' + mode);
  finish(0);
});
