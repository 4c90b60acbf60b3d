const scanner = require('../lib/scanner');
exports.title = () => 'home with ' + scanner.name;
