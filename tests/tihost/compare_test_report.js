// Runs `ti-host --test` on a test file of test-runner/ and compares what its
// reporter prints with the .out file beside it: Node 20's own output for the
// same file, with durations, stack frames and paths as wildcards (as Node's
// message tests take them). With --node, Node's output is compared with the
// .out file too, so that the file stays Node's.
//   node compare_test_report.js TI_HOST FOLDER FILE REPORTER EXIT OUT [--node] [-- OPTION...]
// Under an emulator, TI_HOST_EMULATOR (the emulator's command line) runs
// ti-host, and ti-host runs its files through it.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [tiHost, folder, file, reporter, exitText, outFile, ...rest] = process.argv.slice(2);
const node = rest[0] === '--node';
const extra = rest.indexOf('--') === -1 ? [] : rest.slice(rest.indexOf('--') + 1);
const expectedExit = Number(exitText);

// Under qemu with other pages than the machine's, HotSpot says while it
// starts that it cannot find the first thread's stack (a line of the
// emulator's making, which run_case.cmake leaves out too); the runner shows
// it among the file's output.
const emulatorLine = /OpenJDK [^\n]*VM warning: Can't detect primordial thread stack location - find_vma failed/;

function normalize(text) {
  let lines = text.replace(/\r\n/g, '\n').split('\n');
  if (process.env.TI_HOST_EMULATOR) lines = lines.filter((line) => !emulatorLine.test(line));
  const out = [];
  let stackIndent = -1;
  let inFailure = false;
  for (let line of lines) {
    if (stackIndent >= 0) {
      const indent = line.length - line.trimStart().length;
      if (indent > stackIndent && line.trim() !== '') continue;
      stackIndent = -1;
    }
    if (/^\s*stack: \|-$/.test(line)) {
      stackIndent = line.length - line.trimStart().length;
      out.push(line.replace(/\S.*$/, 'stack: *'));
      continue;
    }
    // JUnit: the runner's wrapped error is made by Node's internals.
    if (/^\s*<failure /.test(line)) {
      inFailure = true;
      out.push(line);
      out.push('*');
      continue;
    }
    if (inFailure) {
      if (!/^\s*<\/failure>/.test(line)) continue;
      inFailure = false;
    }
    if (/^\s+at /.test(line)) continue;
    line = line.split(folder + path.sep).join('*/')
      .replace(/duration_ms: [0-9.e-]+/, 'duration_ms: *')
      .replace(/duration_ms [0-9.e-]+/, 'duration_ms *')
      .replace(/\([0-9.e-]+ms\)/, '(*ms)')
      .replace(/time="[0-9.]+"/g, 'time="*"')
      .replace(/hostname="[^"]*"/g, 'hostname="*"');
    // The stack's last line carries on with the error's own properties.
    line = line.replace(/^(\s*)at .*\{$/, '$1... {');
    out.push(line);
  }
  return out.join('\n').replace(/\n+$/, '') + '\n';
}

function run(command, args) {
  const destination = path.join(os.tmpdir(), `ti-host-report-${process.pid}-${Math.random().toString(36).slice(2)}.xml`);
  const reporterArgs = ['--test-reporter=' + reporter];
  if (reporter === 'junit') reporterArgs.push('--test-reporter-destination=' + destination);
  const result = spawnSync(command[0], [...command.slice(1), ...args, '--test', ...reporterArgs, ...extra, file],
                           { cwd: folder, encoding: 'utf8', maxBuffer: 64 << 20 });
  let stdout = result.stdout;
  if (reporter === 'junit') {
    stdout = fs.existsSync(destination) ? fs.readFileSync(destination, 'utf8') : '<no report written>\n';
    fs.rmSync(destination, { force: true });
  }
  return { status: result.status, signal: result.signal, stdout, stderr: result.stderr, error: result.error };
}

function check(who, result, expected) {
  let failed = false;
  if (result.error) {
    console.error(`${who} could not run: ${result.error.message}`);
    return false;
  }
  if (result.status !== expectedExit) {
    console.error(`${who} exited with ${result.status} (signal ${result.signal}), not ${expectedExit}.`);
    failed = true;
  }
  const got = normalize(result.stdout);
  if (got !== expected) {
    const a = expected.split('\n');
    const b = got.split('\n');
    let at = 0;
    while (at < a.length && a[at] === b[at]) at++;
    console.error(`${who}'s ${reporter} report differs from ${path.basename(outFile)} at line ${at + 1}:`);
    console.error(`  expected: ${JSON.stringify(a[at])}`);
    console.error(`  got:      ${JSON.stringify(b[at])}`);
    console.error(`--- whole report, normalized ---\n${got}--- stderr ---\n${result.stderr}`);
    failed = true;
  }
  return !failed;
}

// TI_WRITE_OUT=1 writes the .out file from Node's output instead.
if (process.env.TI_WRITE_OUT === '1') {
  fs.writeFileSync(outFile, normalize(run([process.execPath], []).stdout));
  process.exit(0);
}
const expected = fs.readFileSync(outFile, 'utf8');
const emulator = (process.env.TI_HOST_EMULATOR || '').split(' ').filter(Boolean);
let ok = check('ti-host', run([...emulator, tiHost], []), expected);
// The .out files hold Node 20's output; another Node's runner words some
// lines otherwise (Debian 12's own Node is 18), so only Node 20 is held to them.
const recorded = process.versions.node.split('.')[0] === '20';
if (node && !recorded) {
  console.log(`Node ${process.versions.node} is not the Node 20 the .out file was written by: ` +
              "ti-host's report alone is compared");
}
if (node && recorded) ok = check('node', run([process.execPath], []), expected) && ok;
if (!ok) process.exit(1);
console.log(`${file}: the ${reporter} report is Node ${node && recorded ? process.versions.node : '20'}'s`);
