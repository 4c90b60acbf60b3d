// Drives the real Chrome DevTools frontend (the one Debian's chromium
// bundles) against ti-host --inspect-brk through puppeteer-core, and reads
// what the frontend's own panels show, through their DOM: Sources paused on
// the script's first line, a breakpoint set by clicking a line number that
// pauses in a timer's function with the timer's async frame below it, the
// Console's lines with their source links and the uncaught error with its
// stack, and "Pause on uncaught exceptions" stopping in a timer and in a
// callback Java queued.
//   node inspect_devtools.js CLIENTS CHROMIUM SCRIPTS -- TI-HOST-COMMAND...
// Every step waits for what the panels show, within the test's one bound.
'use strict';
const path = require('path');
const { spawn } = require('child_process');

const [clientsDir, chromium, scriptsDir, separator, ...hostCommand] = process.argv.slice(2);
const slow = Number(process.env.TI_TEST_TIMEOUT_FACTOR || 1);
let host = null;
let browser = null;
let shown = '';

let failed = false;
function fail(message) {
  if (failed) return;
  failed = true;
  console.log('FAILED: ' + message);
  if (shown) console.log('--- the frontend showed:\n' + shown.slice(-6000));
  if (host) console.log(`--- ti-host stdout:\n${host.out}--- ti-host stderr:\n${host.err}`);
  end(1);
}
function end(status) {
  if (host && host.proc.exitCode === null) host.proc.kill('SIGKILL');
  const closed = browser ? browser.close().catch(() => {}) : Promise.resolve();
  closed.then(() => process.exit(status));
  setTimeout(() => process.exit(status), 5000).unref();
}
process.on('unhandledRejection', (error) => fail(error && error.stack ? error.stack : String(error)));
setTimeout(() => fail('the test did not end within its bound'), 150000 * slow);
if (separator !== '--') fail('usage: CLIENTS CHROMIUM SCRIPTS -- TI-HOST...');

let puppeteer;
try {
  puppeteer = require(path.resolve(clientsDir, 'node_modules', 'puppeteer-core'));
} catch (error) {
  fail(`no puppeteer-core in ${clientsDir}/node_modules (tools/setup installs it): ${error.message}`);
}

const script = path.resolve(scriptsDir, 'inspected-devtools.js');
const name = path.basename(script);

function startHost(which) {
  const proc = spawn(hostCommand[0], [...hostCommand.slice(1), '--inspect-brk=0', script, which],
                     { stdio: ['ignore', 'pipe', 'pipe'] });
  host = { proc, out: '', err: '' };
  host.exited = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
  proc.stdout.on('data', (data) => { host.out += data; });
  return new Promise((resolve) => {
    proc.stderr.on('data', (data) => {
      host.err += data;
      const listening = /Debugger listening on ws:\/\/(\S+)/.exec(host.err);
      if (listening && !host.ws) {
        host.ws = listening[1];
        resolve(host);
      }
    });
    host.exited.then((code) => { if (!host.ws) fail(`ti-host ended before it listened: ${code}`); });
  });
}

// The panels' text, shadow roots included, one line per element that holds
// text of its own; `within` narrows it to what matches a selector.
function panelText(within) {
  const lines = [];
  const roots = [];
  const walk = (node, inside) => {
    if (node.nodeName === 'STYLE' || node.nodeName === 'SCRIPT') return;
    if (node.nodeType === Node.ELEMENT_NODE && within && node.matches(within)) inside = true;
    if (node.nodeType === Node.TEXT_NODE) {
      const text = node.textContent.trim();
      if (text && inside) lines.push(text);
      return;
    }
    if (node.nodeType === Node.ELEMENT_NODE && node.offsetParent === null &&
        getComputedStyle(node).position !== 'fixed' && node !== document.body) {
      return;  // not shown
    }
    if (node.shadowRoot) walk(node.shadowRoot, inside);
    for (const child of node.childNodes) walk(child, inside);
  };
  walk(document.body, !within);
  return lines.join('\n');
}

// The first element shown that matches `selector` and whose text is
// `text` (or holds it, with `holds`), shadow roots included.
function findShown(selector, text, holds) {
  const search = (root) => {
    for (const element of root.querySelectorAll('*')) {
      if (element.matches(selector) && element.offsetParent !== null) {
        const own = element.textContent.trim();
        if (text === null || (holds ? own.includes(text) : own === text)) return element;
      }
      if (element.shadowRoot) {
        const found = search(element.shadowRoot);
        if (found) return found;
      }
    }
    return null;
  };
  return search(document);
}

async function until(page, what, test, within) {
  for (let i = 0; ; ++i) {
    shown = await page.evaluate(panelText, within || null);
    if (test(shown)) return shown;
    if (i > 300 * slow) fail(`the frontend never showed ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

async function click(page, what, selector, text, holds) {
  const handle = await page.evaluateHandle(findShown, selector, text, holds || false);
  const element = handle.asElement();
  if (!element) fail(`no ${what} to click`);
  await element.click();
}

// Lines in this order, each holding its text.
function inOrder(text, parts) {
  let at = 0;
  for (const part of parts) {
    at = text.indexOf(part, at);
    if (at < 0) return false;
    at += part.length;
  }
  return true;
}

// In a browser of its own: the frontend keeps its settings (breakpoints,
// the pause on exceptions) in the browser's profile.
async function openFrontend(ws) {
  if (browser) await browser.close();
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    // As root (the tests' user here) Chromium runs only without its sandbox.
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  await page.goto(`devtools://devtools/bundled/devtools_app.html?ws=${ws}`);
  return page;
}

async function pauseOnUncaught(page) {
  await click(page, 'Pause on uncaught exceptions', 'label, devtools-checkbox, [role="checkbox"]',
              'Pause on uncaught exceptions');
}

async function timerRun() {
  await startHost('timer');
  const page = await openFrontend(host.ws);
  // Sources, paused on the script's first line (line 3).
  await until(page, 'the script paused on its first line', (text) =>
    text.includes('Debugger paused') && inOrder(text, ['Call Stack', '(anonymous)', `${name}:3`]));
  const paused = await page.evaluate(() => {
    const line = (function search(root) {
      for (const element of root.querySelectorAll('*')) {
        if (element.matches('.cm-executionLine')) return element;
        if (element.shadowRoot) {
          const found = search(element.shadowRoot);
          if (found) return found;
        }
      }
      return null;
    })(document);
    return line ? line.textContent : null;
  });
  if (paused !== 'var which = ti.argv[0];') fail(`the paused line shows ${JSON.stringify(paused)}`);
  // A breakpoint by a click on line 10's number, in the timer's function.
  await click(page, "line 10's number", '.cm-lineNumbers .cm-gutterElement', '10');
  await until(page, 'the breakpoint listed', (text) =>
    inOrder(text, ['Breakpoints', name, 'console.log("timer ran");', '10', 'Scope']));
  await page.keyboard.press('F8');
  await until(page, 'the pause in the timer with its async frame', (text) =>
    inOrder(text, ['Call Stack', 'later', `${name}:10`, 'Timeout', 'setLater', `${name}:9`]));
  // "Pause on uncaught exceptions", then on: the throw in the timer.
  await pauseOnUncaught(page);
  await page.keyboard.press('F8');
  await until(page, 'the pause on the uncaught exception in the timer', (text) =>
    text.includes('Paused on exception') &&
    inOrder(text, ['Call Stack', 'openCamera', `${name}:6`, 'later', `${name}:11`]));
  await page.keyboard.press('F8');
  // The Console: the app's lines with their links, the error with its stack.
  await page.keyboard.press('Escape');
  await until(page, "the console's lines and the uncaught error", (text) =>
    // Each message's link comes before its text.
    inOrder(text, ['Console', `${name}:4`, 'app line', `${name}:10`, 'timer ran', `${name}:6`,
                   'Uncaught', 'Error: no camera at index 2', 'openCamera', `${name}:6:9`,
                   'later', `${name}:11:5`]),
  );
  await page.close();
  const status = await host.exited;
  if (status !== 1) fail(`ti-host's exit status ${status}, expected 1`);
}

async function callbackRun() {
  await startHost('callback');
  const page = await openFrontend(host.ws);
  await until(page, 'the script paused on its first line', (text) =>
    text.includes('Debugger paused') && inOrder(text, ['Call Stack', '(anonymous)', `${name}:3`]));
  await pauseOnUncaught(page);
  await page.keyboard.press('F8');
  await until(page, 'the pause on the uncaught exception in the callback', (text) =>
    text.includes('Paused on exception') &&
    inOrder(text, ['Call Stack', 'openCamera', `${name}:6`, 'answered', `${name}:16`,
                   'Java callback', 'handToJava', `${name}:15`]));
  await page.keyboard.press('F8');
  await page.keyboard.press('Escape');
  await until(page, 'the uncaught error of the callback', (text) =>
    inOrder(text, ['Console', `${name}:4`, 'app line', `${name}:6`, 'Uncaught',
                   'Error: no camera at index 4', 'openCamera', `${name}:6:9`,
                   'answered', `${name}:16:5`]),
  );
  await page.close();
  const status = await host.exited;
  if (status !== 1) fail(`ti-host's exit status ${status}, expected 1`);
}

(async () => {
  await timerRun();
  await callbackRun();
  console.log('passed: devtools');
  end(0);
})();
