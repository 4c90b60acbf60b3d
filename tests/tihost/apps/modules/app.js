// A multi-file app as a Titanium app lays one out under Resources/: its own
// files, a package under node_modules, a JSON file, a cycle. Every line it
// prints is free of the folder it runs from.
const scanner = require('./lib/scanner');
console.log('relative:', scanner.name, scanner.where());
console.log('one module by every id:',
            require('/lib/scanner') === scanner,         // '/': the app's root
            require('lib/scanner.js') === scanner,       // bare: under the app's root
            require(__dirname + '/lib/scanner') === scanner,  // a path of the file system
            require('./screens/../lib/scanner') === scanner);
console.log('json:', require('./settings.json'));
console.log('package main:', require('barcode-format').describe('ean13'));
console.log('folder index.js:', require('./lib/formats').names);
console.log('a file inside a package:', require('barcode-format/names.json').ean13,
            require.resolve('barcode-format') === __dirname + '/node_modules/barcode-format/src/describe.js');
const a = require('./lib/cycle-a');
console.log('cycle:', a.bSawOfA, a.done, require('./lib/cycle-b').aWasDone);
console.log('cached once:', require('./lib/counter').loads, require('./lib/counter.js').loads);
console.log('from a screen:', require('./screens/home').title());
console.log('main:', require.main === module, module.id, typeof exports, this === exports,
            __filename === __dirname + '/app.js');
console.log('the module by its id:',
            typeof require('com.velmora.ti.datacapture.core').selectZoomLevel);
console.log('util:', require('util').format('%s=%d', 'x', 4), require('node:util') === require('util'));
for (const id of ['./lib/missing', 'no-such-package', './lib/broken-main', 'node:nope', './lib/broken.json']) {
  try {
    require(id);
  } catch (e) {
    console.log((e.code || e.name) + ': ' + e.message.split(__dirname).join('<app>').split('\n')[0]);
  }
}
try {
  require('./lib/throws');
} catch (e) {
  console.log('a module that throws:', e.message, '/ retried:',
              (() => { try { require('./lib/throws'); } catch (again) { return again !== e; } })());
}
