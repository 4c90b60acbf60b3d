// The app's CommonJS modules, resolved as Titanium resolves them: every
// file a module of its own (module, exports, require, __filename,
// __dirname), ids relative to the requiring file, '/' ids and bare ids
// under the app's root (Titanium's Resources/), packages under
// node_modules, .js and .json files, a folder's package.json "main" or its
// index.js; one cache by real path, and cycles answered with the exports
// so far, as Node does.
//
// What it is handed: the file system and the compiler (stat(path): 0 none,
// 1 a file, 2 a folder; readFile(path); realpath(path);
// compile(source, filename, parameters) yields the function of that body),
// embedded(name), the text of an embedded script of runtime/js or
// undefined, and `internal`, what the built-in modules may use of the
// runtime (util: the console's format and inspect).
(function (natives, internal) {
  'use strict';

  // Built-in module ids, each served by an embedded script of runtime/js/
  // (listed in ti_embed_js's FILES, runtime/CMakeLists.txt). Every id of
  // one script shares one module object. A script runs as a CommonJS module
  // with a fourth argument, `internal` (above).
  var builtins = {
    'util': 'util.js',
    'node:util': 'util.js',
    'node:test': 'test/test.js',
    'node:assert': 'test/assert.js',
    'assert': 'test/assert.js',
    'node:assert/strict': 'test/assert_strict.js',
    'assert/strict': 'test/assert_strict.js'
  };
  // What the built-in modules share among themselves (and the host's test
  // runner reaches through requireBuiltin); an app's require sees none.
  var internalBuiltins = {
    'internal/test/inspect': 'test/inspect.js',
    'internal/test/reporters': 'test/reporters.js'
  };

  var hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  var appRoot = '/';
  // Ids the host answers with objects of its own (the Titanium module's id).
  var provided = new Map();
  var builtinModules = new Map();  // by script name
  var cache = Object.create(null);  // by real path, as require.cache
  var mainModule;

  function Module(id, filename, parent) {
    this.id = id;
    this.path = dirname(filename);
    this.exports = {};
    this.filename = filename;
    this.loaded = false;
    this.children = [];
    this.paths = nodeModulePaths(this.path);
    Object.defineProperty(this, 'parent', {value: parent, writable: true, configurable: true});
  }

  // --- paths (absolute, '/'-separated) ---
  function normalize(path) {
    var parts = [];
    path.split('/').forEach(function (part) {
      if (part === '' || part === '.') return;
      if (part === '..') parts.pop();
      else parts.push(part);
    });
    return '/' + parts.join('/');
  }
  function dirname(path) {
    var slash = path.lastIndexOf('/');
    return slash <= 0 ? '/' : path.slice(0, slash);
  }
  function join(folder, rest) { return normalize(folder + '/' + rest); }
  function nodeModulePaths(folder) {
    var paths = [];
    for (var at = normalize(folder); ; at = dirname(at)) {
      if (at.slice(at.lastIndexOf('/') + 1) !== 'node_modules') paths.push(join(at, 'node_modules'));
      if (at === '/') return paths;
    }
  }

  function codedError(Type, code, message) {
    var error = new Type(message);
    error.code = code;
    return error;
  }

  // --- resolving: a file name, or null ---
  function file(path) { return natives.stat(path) === 1 ? path : null; }
  function asFile(base) { return file(base) || file(base + '.js') || file(base + '.json'); }
  function index(base) { return file(base + '/index.js') || file(base + '/index.json'); }
  function asFolder(base) {
    if (natives.stat(base) !== 2) return null;
    var manifest = base + '/package.json';
    if (natives.stat(manifest) === 1) {
      var main = readPackage(manifest).main;
      if (typeof main === 'string' && main !== '') {
        var found = asFile(join(base, main)) || index(join(base, main)) || index(base);
        if (found) return found;
        var error = codedError(Error, 'MODULE_NOT_FOUND',
                               "Cannot find module '" + join(base, main) + "': " + manifest +
                               ' has "main": ' + JSON.stringify(main) + ', which names no file' +
                               ' (tried it also with .js and .json, and as a folder with index.js)');
        error.path = manifest;
        throw error;
      }
    }
    return index(base);
  }
  function asFileOrFolder(base, trailingSlash) {
    return (trailingSlash ? null : asFile(base)) || asFolder(base);
  }

  function readPackage(manifest) {
    try {
      return JSON.parse(natives.readFile(manifest)) || {};
    } catch (error) {
      error.message = manifest + ': ' + error.message;
      throw error;
    }
  }

  function isRelative(request) {
    return request === '.' || request === '..' || request.startsWith('./') ||
           request.startsWith('../');
  }

  // What `request` names from `parent`: {builtin: script}, {provided: id}
  // or {filename}. Throws MODULE_NOT_FOUND naming each place tried.
  function resolve(request, parent) {
    if (typeof request !== 'string') {
      throw codedError(TypeError, 'ERR_INVALID_ARG_TYPE',
                       'The "id" argument must be of type string. Received ' +
                       internal.util.inspect(request));
    }
    if (request === '') {
      throw codedError(TypeError, 'ERR_INVALID_ARG_VALUE',
                       "The argument 'id' must be a non-empty string. Received ''");
    }
    if (provided.has(request)) return {provided: request};
    if (hasOwn(builtins, request)) return {builtin: builtins[request]};
    if (request.startsWith('node:')) {
      throw codedError(Error, 'ERR_UNKNOWN_BUILTIN_MODULE', 'No such built-in module: ' + request);
    }
    var trailingSlash = request.endsWith('/');
    var from = parent ? parent.path : appRoot;
    var bases = [];
    if (isRelative(request)) {
      bases.push(join(from, request));
    } else if (request.startsWith('/')) {
      // Titanium's: '/' is the app's root; a path of the file system as
      // such (Node's, e.g. __dirname + '/x') after it.
      bases.push(join(appRoot, request));
      if (normalize(request) !== bases[0]) bases.push(normalize(request));
    } else {
      nodeModulePaths(from).forEach(function (folder) { bases.push(join(folder, request)); });
      // Titanium's: a bare id is also a path under the app's root.
      bases.push(join(appRoot, request));
    }
    for (var i = 0; i < bases.length; i++) {
      var found = asFileOrFolder(bases[i], trailingSlash);
      if (found) return {filename: natives.realpath(found)};
    }
    throw notFound(request, parent, bases);
  }

  function notFound(request, parent, bases) {
    var stack = [];
    for (var at = parent; at; at = at.parent) stack.push(at.filename);
    var text = "Cannot find module '" + request + "'" +
               (parent ? ' required from ' + parent.filename : '') + '.';
    if (!isRelative(request) && !request.startsWith('/')) {
      text += ' It is none of the modules ti-host provides (' +
              Array.from(provided.keys()).concat(Object.keys(builtins)).join(', ') + ').';
    }
    text += ' Tried, each as a file (as named, .js, .json) and as a folder' +
            ' (package.json\'s "main", index.js, index.json):\n  ' + bases.join('\n  ');
    var error = codedError(Error, 'MODULE_NOT_FOUND', text);
    error.requireStack = stack;
    return error;
  }

  // --- loading ---
  var parameters = ['exports', 'require', 'module', '__filename', '__dirname'];

  function makeRequire(module) {
    var require = function require(id) { return load(id, module, require); };
    require.resolve = function resolve_(request) {
      var found = resolve(request, module);
      return found.filename || found.provided || request;
    };
    require.main = mainModule;
    require.cache = cache;
    return require;
  }

  function builtin(script) {
    var module = builtinModules.get(script);
    if (module) return module.exports;
    var source = natives.embedded(script);
    if (source === undefined) {
      throw new Error('The built-in module script ' + script + ' is not embedded ' +
                      "(it belongs in ti_embed_js's FILES, runtime/CMakeLists.txt)");
    }
    module = {exports: {}, id: script};
    builtinModules.set(script, module);
    var done = false;
    try {
      var body = natives.compile(source, 'ti-host:runtime/' + script,
                                 ['exports', 'require', 'module', 'internal']);
      var require = function require(id) {
        if (hasOwn(internalBuiltins, id)) return builtin(internalBuiltins[id]);
        return load(id, null, require);
      };
      body.call(module.exports, module.exports, require, module, internal);
      done = true;
    } finally {
      if (!done) builtinModules.delete(script);
    }
    return module.exports;
  }

  // `caller`: the require function called, where the stack of an id's
  // own error starts, as for an error of any function of the runtime's.
  function load(request, parent, caller) {
    var found;
    try {
      found = resolve(request, parent);
    } catch (error) {
      if (caller && error instanceof Error) Error.captureStackTrace(error, caller);
      throw error;
    }
    if (found.provided) return provided.get(found.provided);
    if (found.builtin) return builtin(found.builtin);
    var filename = found.filename;
    var cached = cache[filename];
    if (cached) {
      if (parent && parent.children.indexOf(cached) === -1) parent.children.push(cached);
      return cached.exports;
    }
    var module = new Module(filename, filename, parent);
    if (parent) parent.children.push(module);
    // In the cache before it runs, so that a cycle gets its exports so far.
    cache[filename] = module;
    var done = false;
    try {
      if (filename.endsWith('.json')) {
        try {
          module.exports = JSON.parse(stripBom(natives.readFile(filename)));
        } catch (error) {
          error.message = filename + ': ' + error.message;
          throw error;
        }
      } else {
        var body = natives.compile(stripShebang(stripBom(natives.readFile(filename))), filename,
                                   parameters);
        body.call(module.exports, module.exports, makeRequire(module), module, filename,
                  module.path);
      }
      done = true;
    } finally {
      if (!done) delete cache[filename];
    }
    module.loaded = true;
    return module.exports;
  }

  function stripBom(text) { return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text; }
  // A "#!" line stays a line, so that lines and columns hold.
  function stripShebang(text) { return text.startsWith('#!') ? '//' + text.slice(2) : text; }

  return {
    setAppRoot: function setAppRoot(folder) { appRoot = normalize(folder); },
    // A built-in module's exports by its id, the internal ones too.
    requireBuiltin: function requireBuiltin(id) {
      if (hasOwn(internalBuiltins, id)) return builtin(internalBuiltins[id]);
      if (hasOwn(builtins, id)) return builtin(builtins[id]);
      throw new Error('No such built-in module: ' + id);
    },
    provide: function provide(id, exports) { provided.set(id, exports); },
    // The main module's arguments, for the host to call its body with:
    // [exports, require, module, __filename, __dirname].
    prepareMain: function prepareMain(filename, folder) {
      folder = normalize(folder);
      mainModule = new Module('.', filename, null);
      mainModule.path = folder;
      mainModule.paths = nodeModulePaths(folder);
      if (filename.startsWith('/')) cache[natives.realpath(filename)] = mainModule;
      return [mainModule.exports, makeRequire(mainModule), mainModule, filename, folder];
    },
    parameters: parameters
  };
})
