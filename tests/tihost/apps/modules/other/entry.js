// Run with --app-root at the folder above: '/' and bare ids resolve there.
console.log(require('/lib/scanner').name, require('lib/formats').names.length);
